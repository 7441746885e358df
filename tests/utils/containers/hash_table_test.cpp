/*
 * Runs the hash table beside std::map through random changes, and then pins down when it grows and
 * what a change does to a running walk. The last test covers a search helper for sorted sequences.
 */
#include "utils/containers/hash_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "utils/strings/qx_string.h"

namespace orvak {
namespace {

TEST(HashTable, RandomOperationsAgreeWithTheStandardMap) {
    std::mt19937 random(2);
    HashTable<QXString, int> table;
    std::map<std::string, int> reference;
    // Steps start at 1, so a stored value is never the 0 that FindOr gives for a missing key.
    for (int step = 1; step <= 20'000; ++step) {
        const std::string key = std::to_string(random() % 2000);
        ASSERT_EQ(table.FindOr(key), reference.contains(key) ? reference[key] : 0);
        if (random() % 3 == 0) {
            ASSERT_EQ(table.Erase(key), reference.erase(key) == 1);
        } else {
            table.Set(key, reference[key] = step);
        }
    }
    std::map<std::string, int> walked;
    for (const auto& [key, value] : table) walked.emplace(key, value);
    EXPECT_EQ(walked, reference);
    EXPECT_EQ(table.Count(), reference.size());
}

TEST(HashTable, GrowsAtItsLoadFactorOnceAndThenWhenFull) {
    HashTable<uint32_t, int> table(5, 0.75f);
    HashTable<uint32_t, int> fixed(8, 0);
    for (uint32_t count = 1; count <= 20; ++count) {
        table.Set(count, 0);
        fixed.Set(count, 0);
        // The 5 asked for becomes 8 buckets. The seventh entry passes 0.75 * 8 = 6 and doubles
        // them, but after that only a full table grows, at the seventeenth entry.
        EXPECT_EQ(table.BucketCount(), count <= 6 ? 8u : count <= 16 ? 16u : 32u);
    }
    EXPECT_EQ(fixed.BucketCount(), 8u);
}

TEST(HashTable, AnyChangeEndsAWalk) {
    HashTable<std::pair<uint32_t, uint32_t>, int> table;
    for (uint32_t i = 0; i < 5; ++i) table.Set({i, i}, 0);
    int visits = 0;
    // Overwriting the value of a key already present counts as a change too, so the loop ends
    // after one entry.
    for (const auto& entry : table) table.Set(entry.key, ++visits);
    EXPECT_EQ(visits, 1);
}

TEST(HashTable, FindNthCountsBackThroughARun) {
    const std::vector<uint32_t> keys = {1, 4, 4, 4, 9};
    // The 4s stand at 1 to 3 and are counted from the last: 0 gives index 3, 2 gives index 1, and
    // 3 runs out.
    EXPECT_EQ(FindNth(keys, 4, 0, std::identity()), 3);
    EXPECT_EQ(FindNth(keys, 4, 2, std::identity()), 1);
    EXPECT_EQ(FindNth(keys, 4, 3, std::identity()), -1);
}

}  // namespace
}  // namespace orvak
