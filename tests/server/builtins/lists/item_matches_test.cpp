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

/// So many numbers whose slots, in a table of `slots` for values far apart, lie below `below`: where the table counts
/// numbers, the datum and a byte for the tag times the golden ratio, with the high half of the product folded in.
std::vector<Value> NumbersSlottedBelow(size_t count, uint32_t slots, uint32_t below, uint32_t firstDatum = 1) {
    std::vector<Value> numbers;
    for (uint32_t datum = firstDatum; numbers.size() < count; ++datum) {
        const uint64_t packed = uint64_t{TagToByte(ValueTag::kNumber)} | uint64_t{datum} << 8;
        const unsigned __int128 product = static_cast<unsigned __int128>(packed) * 0x9E3779B97F4A7C15;
        const uint64_t folded = static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
        if ((folded & (slots - 1)) < below) numbers.push_back({ValueTag::kNumber, datum});
    }
    return numbers;
}

// A script may fill its lists with numbers that a player chose to crowd the table's slots. The matches must come out
// the same when the table gives up while it counts the values, and when it gives up halfway through the items.
TEST(MatchItems, AgreesWhenTheValuesCrowdOneRunOfSlots) {
    constexpr uint32_t kSlots = 256;  // The table's size for 150 values.
    const std::vector<Value> crowded = NumbersSlottedBelow(150, kSlots, 4);
    const std::vector<Value> others = NumbersSlottedBelow(400, kSlots, 4, crowded.back().datum + 1);
    std::mt19937 random(11);
    for (const size_t itemCount : {50u, 1000u}) {
        std::vector<Value> items(itemCount);
        for (Value& item : items) item = random() % 3 ? others[random() % others.size()] : crowded[random() % 40];
        for (const Matching matching : {Matching::kOneEach, Matching::kEvery}) {
            EXPECT_EQ(MatchItems(items, crowded, matching), MatchedOneByOne(items, crowded, matching))
                << itemCount << " items";
        }
    }
}

// Each would take tens of seconds if the copies of a value, values that differ in a few high bits, or values chosen
// for their slots crowded one run of slots.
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
    std::vector<Value> crowded = NumbersSlottedBelow(kCount, std::bit_ceil(kCount + kCount / 2 + 1), 1024);
    for (const auto* values : {&same, &powers, &spaced, &crowded}) {
        const std::vector<uint8_t> matches = MatchItems(*values, *values, Matching::kOneEach);
        EXPECT_EQ(std::count(matches.begin(), matches.end(), 1), kCount);
    }
}

}  // namespace
}  // namespace orvak::server
