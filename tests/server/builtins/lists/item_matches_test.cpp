#include "server/builtins/lists/item_matches.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace orvak::server {
namespace {

using testing::ElementsAre;

constexpr auto Number = MakeNumberValue;

Value Text(uint32_t id) {
    return {ValueTag::kString, id};
}

/// One value at a time: each takes the last equal item that is still there, or with `kEvery` all equal items.
std::vector<uint8_t> MatchedOneByOne(std::span<const Value> items, std::span<const Value> values, Matching matching) {
    std::vector<uint8_t> matches(items.size(), 0);
    for (const Value value : values) {
        for (size_t index = items.size(); index-- > 0;) {
            if (items[index] != value || (matching == Matching::kOneEach && matches[index])) continue;
            matches[index] = 1;
            if (matching == Matching::kOneEach) break;
        }
    }
    return matches;
}

/// Values drawn from a few kinds, with repeats, that take each way of counting.
struct Draw {
    const char* name;
    Value (*make)(std::mt19937& random, uint32_t pick);
};

constexpr Draw kDraws[] = {
    {"texts that lie close together", [](std::mt19937&, uint32_t pick) { return Text(1000 + pick); }},
    {"numbers", [](std::mt19937&, uint32_t pick) { return Number(static_cast<float>(pick) * 0.25f); }},
    {"texts far apart", [](std::mt19937&, uint32_t pick) { return Text(pick * 65537u); }},
    {"kinds with equal datums",
     [](std::mt19937& random, uint32_t pick) {
         constexpr ValueTag kTags[] = {ValueTag::kString, ValueTag::kObj, ValueTag::kList, ValueTag::kNull};
         return Value{kTags[random() % 4], pick};
     }},
    {"signed zeros and NaN",
     [](std::mt19937&, uint32_t pick) {
         const float kNumbers[] = {0.0f, -0.0f, std::bit_cast<float>(0x7FC00000u), 1.0f};
         return Number(kNumbers[pick % 4]);
     }},
    {"a tag beyond a byte",
     [](std::mt19937&, uint32_t pick) {
         return Value{static_cast<ValueTag>(300 + pick % 2), pick};
     }},
};

TEST(MatchItems, AgreesWithTakingOneValueAtATime) {
    std::mt19937 random(7);
    for (const Draw& draw : kDraws) {
        for (const uint32_t spread : {3u, 40u, 2000u}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<Value> items(random() % 300);
                std::vector<Value> values(random() % 300);
                for (Value& item : items) item = draw.make(random, random() % spread);
                for (Value& value : values) value = draw.make(random, random() % spread);
                for (const Matching matching : {Matching::kOneEach, Matching::kEvery}) {
                    ASSERT_EQ(MatchItems(items, values, matching), MatchedOneByOne(items, values, matching))
                        << draw.name << ", spread " << spread << ", round " << round;
                }
            }
        }
    }
}

TEST(MatchItems, CountsMoreCopiesOfAValueThanAByteHolds) {
    for (const Value value : {Text(5), Number(2.5f)}) {
        std::vector<Value> items(700, value);
        std::vector<Value> values(600, value);
        items.push_back(Text(6));
        values.push_back(Text(6));
        const std::vector<uint8_t> matches = MatchItems(items, values, Matching::kOneEach);
        EXPECT_EQ(std::count(matches.begin(), matches.end(), 1), 601);
        EXPECT_EQ(std::count(matches.begin(), matches.begin() + 100, 1), 0) << "the first copies stay";
    }
}

TEST(MatchItems, TellsItemsOutsideTheValuesApart) {
    const std::vector<Value> values = {Text(10), Text(12)};
    const std::vector<Value> items = {Text(9),  Text(10),        Text(11), Text(13), {ValueTag::kObj, 10},
                                      Text(12), Text(0xFFFFFFFF)};
    EXPECT_THAT(MatchItems(items, values, Matching::kEvery), ElementsAre(0, 1, 0, 0, 0, 1, 0));
    EXPECT_THAT(MatchItems(items, {}, Matching::kEvery), ElementsAre(0, 0, 0, 0, 0, 0, 0));
}

// Each would take tens of seconds if the copies of a value, or values that differ in a few high bits, crowded one run
// of slots.
TEST(MatchItems, StaysLinearWithManyEqualOrCloseValues) {
    constexpr uint32_t kCount = 200'000;
    std::vector<Value> same(kCount, Number(1.5f));
    std::vector<Value> powers;
    std::vector<Value> spaced;
    for (uint32_t index = 0; index < kCount; ++index) {
        powers.push_back(
            Number(std::ldexp(1.0f + static_cast<float>(index % 4096) / 4096, static_cast<int>(index / 4096) - 24)));
        spaced.push_back({ValueTag::kObj, index << 12});
    }
    for (const auto* values : {&same, &powers, &spaced}) {
        const std::vector<uint8_t> matches = MatchItems(*values, *values, Matching::kOneEach);
        EXPECT_EQ(std::count(matches.begin(), matches.end(), 1), kCount);
    }
}

}  // namespace
}  // namespace orvak::server
