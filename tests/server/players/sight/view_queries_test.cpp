/*
 * Checks which turfs BlockTurfs lists for a box between two corners, on a zero-based map 3 wide, 2
 * deep and 2 layers high. One table of boxes is run both padded and clipped, and a second test
 * takes boxes at the limits of size and of int.
 */
#include "server/players/sight/view_queries.h"

#include <gmock/gmock.h>

#include <climits>
#include <vector>

#include "server/model/hosting/server_log.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace orvak::server {
namespace {

using test::TestWorld;

// Expected turfs run with x fastest, then y, then z, whichever corner comes first: "half off"
// spans x 2 to 3, so each second padded place is null.
struct BlockCase {
    const char* name;
    TurfPoint first;
    TurfPoint second;
    std::vector<Value> padded;
    std::vector<Value> clipped;
};

TEST(BlockTurfs, PadsWithNullsWhereTheBoxLeavesTheMapOrElseClipsToIt) {
    const TestWorld map(3, 2, 2);
    const Value off = kNullValue;
    const auto turf = [](int x, int y, int z) { return TestWorld::Turf(x, y, z); };
    const BlockCase cases[] = {
        {"wholly on",
         {0, 1, 1},
         {1, 0, 1},
         {turf(0, 0, 1), turf(1, 0, 1), turf(0, 1, 1), turf(1, 1, 1)},
         {turf(0, 0, 1), turf(1, 0, 1), turf(0, 1, 1), turf(1, 1, 1)}},
        {"half off", {2, 0, 0}, {3, 1, 0}, {turf(2, 0, 0), off, turf(2, 1, 0), off}, {turf(2, 0, 0), turf(2, 1, 0)}},
        {"wholly off", {4, 1, 0}, {3, 2, 0}, {off, off, off, off}, {}},
        {"negative corners",
         {0, 0, 0},
         {-1, -1, -1},
         {off, off, off, off, off, off, off, turf(0, 0, 0)},
         {turf(0, 0, 0)}},
        {"past the last layer", {1, 1, 1}, {1, 1, 2}, {turf(1, 1, 1), off}, {turf(1, 1, 1)}},
    };
    for (const BlockCase& box : cases) {
        std::vector<Value> found;
        BlockTurfs(box.first, box.second, found, BlockPadding::kNullOffMap);
        EXPECT_EQ(found, box.padded) << box.name;

        found.clear();
        BlockTurfs(box.first, box.second, found);
        EXPECT_EQ(found, box.clipped) << box.name;
    }
}

TEST(BlockTurfs, RefusesAPaddedBoxTooLargeForAListAndStillReachesTheEndOfTheRange) {
    const TestWorld map(3, 2, 2);
    const test::TempFolder folder;
    ASSERT_TRUE(SetServerLogFile(folder.Path("log")));
    // The one element put in beforehand shows that a refused box leaves the list as it was.
    std::vector<Value> found{kNullValue};
    // Each side is 65536 long, so the count is 2 to the 48th, which 32-bit arithmetic would wrap
    // to 0.
    BlockTurfs({-32769, -32769, -32769}, {32766, 32766, 32766}, found, BlockPadding::kNullOffMap);
    EXPECT_EQ(found, std::vector<Value>{kNullValue});
    ASSERT_TRUE(SetServerLogFile(""));
    EXPECT_THAT(folder.Read("log"), testing::EndsWith("Out of memory!\n"));

    found.clear();
    // The larger x is INT_MAX itself, so an int counter stepped past it would overflow.
    BlockTurfs({INT_MAX, 0, 0}, {INT_MAX - 1, 0, 0}, found, BlockPadding::kNullOffMap);
    EXPECT_EQ(found, (std::vector<Value>{kNullValue, kNullValue}));
}

}  // namespace
}  // namespace orvak::server
