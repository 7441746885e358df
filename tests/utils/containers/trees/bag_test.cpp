/*
 * Checks the pooled search tree and two sorted maps, whose items can be walked in key order or in
 * slot order. Random changes are compared with std::map, and a counting probe measures how deep
 * searches go, to show that the tree stays balanced. The smaller tests fix which slot is reused,
 * how equal keys are ordered and that a walk survives the removal of its current item.
 */
#include "utils/containers/trees/bag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "utils/containers/trees/keyed_pool.h"
#include "utils/containers/trees/sorted_number_map.h"
#include "utils/containers/trees/sorted_string_map.h"

namespace orvak {
namespace {

using Pool = KeyedPool<int>;

template <typename Range>
std::vector<int> ValuesOf(Range range) {
    std::vector<int> values;
    for (const auto& node : range) values.push_back(node.value);
    return values;
}

/// The number of items that a search for `key` looks at.
int SearchDepth(const Pool& pool, uint32_t key) {
    const struct {
        int Compare(const Pool::Node& node) const {
            ++depth;
            return wanted.Compare(node);
        }
        Pool::Node wanted;
        // Compare is const, so the counter it raises has to be mutable.
        mutable int depth = 0;
    } probe{{key, 0}};
    pool.Find(probe);
    return probe.depth;
}

TEST(CacheKeys, OrderByTheFirstValueUnsignedAndCopyBoth) {
    // As a signed number 0x80000000 would be negative and sort before 1.
    const CacheKey low(1, 9), high(0x80000000u, 1);
    EXPECT_LT(CacheKeyCompare(low, high), 0);
    EXPECT_GT(CacheKeyCompare(high, low), 0);
    EXPECT_EQ(CacheKeyCompare(low, CacheKey(1, 2)), 0);
    CacheKey copy;
    CacheKeyCopy(copy, high);
    EXPECT_EQ(copy.key, high.key);
    EXPECT_EQ(copy.value, high.value);
}

TEST(Bag, RandomOperationsAgreeWithTheStandardMap) {
    std::mt19937 random(1);
    Pool pool;
    std::map<uint32_t, int> reference;
    for (int step = 0; step < 40'000; ++step) {
        const uint32_t key = random() % 1500;
        const bool growing = step / 5000 % 2 == 0;
        // For 5,000 steps about 80% of the operations insert, and for the next 5,000 about 10% do,
        // so the tree both grows and shrinks by a lot.
        if (random() % 10 < (growing ? 8u : 1u)) {
            ASSERT_EQ(pool.FindOrInsert({key, step}).second, reference.emplace(key, step).second);
        } else {
            // For an absent key the result of FindKey is passed on unchecked, and Remove must
            // answer false.
            ASSERT_EQ(pool.Remove(pool.FindKey(key)), reference.erase(key) == 1);
        }
        if (step % 500 != 0) continue;

        ASSERT_EQ(pool.Count(), reference.size());
        ASSERT_TRUE(std::ranges::equal(pool.InSortedOrder(), reference | std::views::values, {}, &Pool::Node::value));
        ASSERT_EQ(std::ranges::distance(pool.InPoolOrder()), std::ssize(reference));
        for (const Pool::Node* node = pool.Largest(); node; node = Pool::Before(node)) {
            // This is the height limit of a red-black tree with that many items.
            ASSERT_LE(SearchDepth(pool, node->key), 2 * std::log2(pool.Count() + 1));
        }
    }
}

TEST(Bag, StaysBalancedWhenUsedAsAQueue) {
    Pool pool;
    for (uint32_t key = 0; key < 20'000; ++key) {
        pool.Add(key);
        if (key >= 1023) pool.Remove(pool.Smallest());
    }
    // At most 1,023 items remain after each step, and 2 * log2(1024) is 20. Adding only at one end
    // and removing at the other would make an unbalanced tree a list.
    for (const Pool::Node& node : pool.InSortedOrder()) ASSERT_LE(SearchDepth(pool, node.key), 20);
}

TEST(Bag, ReusesTheSlotFreedLastAndSortsTheNewestOfEqualsFirst) {
    Pool pool;
    for (int value = 0; value < 4; ++value) pool.Add(7, value);
    EXPECT_TRUE(pool.RemovePosition(2) && pool.RemovePosition(0));
    EXPECT_FALSE(pool.RemovePosition(0) || pool.RemovePosition(9999));
    // The slot freed last is filled first: 4 goes to slot 0, 5 to slot 2, and 6 to the new slot 4.
    for (int value = 4; value < 7; ++value) pool.Add(7, value);
    EXPECT_EQ(ValuesOf(pool.InPoolOrder()), (std::vector{4, 1, 5, 3, 6}));
    EXPECT_EQ(ValuesOf(pool.InSortedOrder()), (std::vector{6, 5, 4, 3, 1}));

    Pool::Node copy = *pool.First();
    // An item is known by its place in the pool, so an equal node outside it is refused.
    EXPECT_FALSE(pool.Remove(&copy));
    // The copy takes the items in slot order, 4, 1, 5, 3, 6. With the newest of equals first, that
    // order comes out reversed.
    EXPECT_EQ(ValuesOf(Pool(pool).InSortedOrder()), (std::vector{6, 3, 5, 1, 4}));
}

TEST(Bag, ItemsMayBeRemovedDuringAWalkThatFreesChunks) {
    Pool pool;
    for (uint32_t key = 0; key < 1000; ++key) EXPECT_EQ(pool.Add(key)->Position(), key);
    // The search promises some item at or after 900 here, not the nearest one.
    EXPECT_GE(pool.SeekRight(Pool::Node(900, 0))->key, 900u);
    EXPECT_EQ(pool.SeekRight(Pool::Node(1000, 0)), nullptr);

    Pool copy = pool;
    // The current item is gone before the loop steps on, so the walk must not need it to find the
    // next.
    for (Pool::Node& node : pool.InPoolOrder()) pool.Remove(&node);
    for (Pool::Node& node : copy.InSortedOrder()) copy.Remove(&node);
    EXPECT_TRUE(pool.IsEmpty() && copy.IsEmpty());
    EXPECT_EQ(pool.Add(1)->Position(), 255u);
}

TEST(SortedStringMap, SortsByUnsignedBytesAndOverwrites) {
    SortedStringMap<int> map;
    // In UTF-8 "é" starts with 0xC3, which sorts after the ASCII letters only if bytes compare as
    // unsigned.
    EXPECT_TRUE(map.Set("é", 1) && map.Set("a", 2) && map.Set("B", 3) && map.Set("gone", 4));
    // False means that the key was already there; its value still changes to 5.
    EXPECT_FALSE(map.Set("a", 5));
    EXPECT_TRUE(map.Remove("gone"));
    EXPECT_EQ(map.Lookup("b"), nullptr);
    EXPECT_EQ(ValuesOf(map.InSortedOrder()), (std::vector{3, 5, 1}));
}

TEST(SortedNumberMap, WalksInInsertionOrderUntilASlotIsFreedAndThenFillsItFirst) {
    SortedNumberMap<int> map;
    for (const uint32_t key : {5u, 1u, 0xFFFFFFFFu, 3u}) EXPECT_TRUE(map.Set(key, static_cast<int>(key % 10)));
    EXPECT_FALSE(map.Set(3, 4));
    EXPECT_EQ(ValuesOf(map.InSortedOrder()), (std::vector{1, 4, 5, 5}));
    EXPECT_TRUE(map.Remove(0xFFFFFFFF) && map.Remove(1));
    EXPECT_FALSE(map.Remove(1));
    // Slot 2 was freed first and slot 1 after it, so 7 goes into slot 1, between 5 and 4.
    EXPECT_TRUE(map.Set(7, 7));
    EXPECT_EQ(ValuesOf(map.InPoolOrder()), (std::vector{5, 7, 4}));
    EXPECT_EQ(*map.Lookup(7), 7);
    EXPECT_EQ(map.Lookup(1), nullptr);
}

}  // namespace
}  // namespace orvak
