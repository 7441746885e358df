/*
 * Checks the parser of screen locations, which returns the number of points it read: 0 for text it
 * refuses, 1 for a single point and 2 for a range. A single point fills both ends of the location.
 * The rules give the highest tile in each direction, which is what the edge names stand for.
 */
#include "world_format/values/screen_loc.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

using enum ScreenPointFlag;

constexpr ScreenLocRules kRules{.highX = 15, .highY = 11, .extended = true};

int Parse(std::string_view text, ScreenLoc& location, const ScreenLocRules& rules = kRules) {
    return ParseScreenLoc(rules, text, location);
}

TEST(ScreenLoc, ReadsPoints) {
    const std::pair<const char*, ScreenPoint> cases[] = {
        {" ( 3 , 4 ) ", {3, 4}},
        {"NORTH,EAST", {15, 11}},
        {"EAST,NORTH", {15, 11}},
        {"NORTHWEST", {1, 11}},
        {"2.5,1", {2, 1, 16, 0}},
        {"3:16,2:-4", {3, 2, 16, -4}},
        {"NORTH:4,EAST-1.25", {14, 11, -8, 4}},
        {"CENTER", {.flags = {kCenterX, kCenterY}}},
        {"CENTER,NORTH", {.y = 11, .flags = kCenterX}},
        {"CENTER+1,CENTER", {.x = 1, .flags = {kCenterX, kCenterY}}},
        {"50%,25%+25%", {1, 1, 0, 0, 0.5f, 0.5f}},
        {"TOPLEFT", {1, 1, 0, 0, 0, 1, {kFractionX, kFractionY}}},
        {"1e30,1", {INT16_MAX, 1}},
    };
    for (const auto& [text, expected] : cases) {
        ScreenLoc location;
        EXPECT_EQ(Parse(text, location), 1) << text;
        EXPECT_EQ(location.first, expected) << text;
        EXPECT_EQ(location.second, expected) << text;
        EXPECT_EQ(location.element, "") << text;
    }
}

TEST(ScreenLoc, ReadsAnElementAndARange) {
    ScreenLoc location;
    EXPECT_EQ(Parse("map1 : 1:2,1 to 5,5", location), 2);
    EXPECT_EQ(location.element, "map1");
    EXPECT_EQ(location.first, (ScreenPoint{1, 1, 2}));
    // The second point gives no pixel offset and takes over the 2 of the first.
    EXPECT_EQ(location.second, (ScreenPoint{5, 5, 2}));
}

TEST(ScreenLoc, RefusesWhatItCannotRead) {
    ScreenLoc location;
    for (const char* text : {"", "1", "UP,1", "nan,1", "1+,1", "(1,1", "1,1 to 5"}) {
        EXPECT_EQ(Parse(text, location), 0) << text;
    }
    // The same texts are read under kRules, so it is the default rules that refuse them.
    for (const char* text : {"CENTER", "50%,50%"}) EXPECT_EQ(Parse(text, location, {}), 0) << text;
}

}  // namespace
}  // namespace orvak
