/*
 * Checks that the text hash reacts to each byte and spreads similar names well, and then uses it
 * to drive the intern index. The index works with record numbers and asks its caller to compare or
 * add a record, so the test keeps the texts in a vector of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "utils/containers/intern_index.h"

namespace orvak {
namespace {

TEST(HashText, EveryByteOfTextsOfEveryLengthCounts) {
    for (size_t length = 0; length <= 24; ++length) {
        const std::string text(length, 'a');
        // The copy lies elsewhere in memory, so the hash must depend on the text and not on its
        // address.
        EXPECT_EQ(HashText(text), HashText(std::string(text))) << length;
        EXPECT_NE(HashText(text), HashText(text + 'a')) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string changed = text;
            changed[at] = 'b';
            EXPECT_NE(HashText(changed), HashText(text)) << length << " at " << at;
        }
    }
}

TEST(HashText, NamesThatDifferOnlyInTheirNumberSpreadOverLowAndHighBits) {
    // Tables take a slot from either end of the hash, and programs are full of names like these.
    constexpr uint32_t kNames = 4096;
    std::set<uint64_t> low;
    std::set<uint64_t> high;
    for (uint32_t n = 0; n < kNames; ++n) {
        const uint64_t hash = HashText("item" + std::to_string(n));
        // 4096 is 2 to the 12th, so the mask keeps the low 12 bits and the shift by 52 below keeps
        // the high 12 of 64.
        low.insert(hash & (kNames - 1));
        high.insert(hash >> 52);
    }
    // Random slots would leave about 63% of them filled.
    EXPECT_GT(low.size(), kNames / 2);
    EXPECT_GT(high.size(), kNames / 2);
}

TEST(InternIndex, FindsEachRecordOnceAcrossGrowth) {
    std::vector<std::string> records;
    InternIndex index;
    const auto intern = [&](const std::string& text) {
        const auto matches = [&](uint32_t number) { return records[number] == text; };
        // The number returned must be the index of the record just pushed, because matches looks
        // it up by that number.
        const auto add = [&] {
            records.push_back(text);
            return static_cast<uint32_t>(records.size() - 1);
        };
        // The hash is cut to 32 bits, so different texts may share one; matches settles it by
        // comparing them in full.
        return index.FindOrAdd(static_cast<uint32_t>(HashText(text)), matches, add);
    };
    for (int round = 0; round < 2; ++round) {
        // The first round adds record n as number n. The second must find them all and add none.
        for (uint32_t n = 0; n < 5000; ++n) EXPECT_EQ(intern("name" + std::to_string(n)), n);
    }
    EXPECT_EQ(records.size(), 5000u);
}

}  // namespace
}  // namespace orvak
