/*
 * Checks that RangeSet reads lists of numbers and ranges, prints them in its own form and narrows
 * them by intersection.
 */
#include "utils/numbers/range_set.h"

#include <gtest/gtest.h>

namespace orvak {
namespace {

RangeSet Parsed(std::string_view text) {
    RangeSet set;
    EXPECT_TRUE(set.Parse(text)) << text;
    return set;
}

TEST(RangeSet, ReadsAndPrints) {
    // The single number is printed first and in decimal, and the comma at the end is allowed.
    EXPECT_EQ(Parsed("10-20,0x20,").Print(), "32,10-20");
    EXPECT_EQ(Parsed("5,ANY").Print(), "any");
    EXPECT_EQ(Parsed("").Print(), "none");
    for (const char* text : {"20-10", "1;2", "1-x", "some"}) EXPECT_FALSE(RangeSet().Parse(text)) << text;
}

TEST(RangeSet, IntersectingOnlyNarrows) {
    RangeSet set = Parsed("10-20,30-40");
    // Intersecting with "any" has to leave the set as it was.
    set.Intersect(Parsed("any"));
    set.Intersect(Parsed("15-35"));
    EXPECT_EQ(set.Print(), "15-20,30-35");
    EXPECT_TRUE(set.Contains(35));
    EXPECT_FALSE(set.Contains(36));
    set.Intersect(Parsed("none"));
    EXPECT_FALSE(set.Contains(15));
}

}  // namespace
}  // namespace orvak
