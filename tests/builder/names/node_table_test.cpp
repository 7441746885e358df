/*
 * Fills a `NodeTable` past `kNoId` records, then checks that nodes are found by identity, since
 * the strangers are equally blank nodes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "builder/names/node_table.h"

namespace orvak::builder {
namespace {

TEST(NodeTable, FindsTheRecordOfEachNodeBeyondTheNumberThatMeansNone) {
    // More records than `kNoId`, which the index keeps for its empty slots.
    std::vector<SyntaxNode> nodes(kNoId + 100);
    const std::vector<SyntaxNode> strangers(100);
    NodeTable<uint32_t> table;
    for (uint32_t at = 0; at < nodes.size(); ++at) table.Add(nodes[at], at);

    for (uint32_t at = 0; at < nodes.size(); ++at) {
        const uint32_t* record = table.Find(nodes[at]);
        ASSERT_NE(record, nullptr) << at;
        EXPECT_EQ(*record, at);
    }
    for (const SyntaxNode& stranger : strangers) EXPECT_EQ(table.Find(stranger), nullptr);
    EXPECT_EQ(&table.FindOrAdd(nodes[2]), table.Find(nodes[2]));
    // The loop above found no record for this stranger, so the 0 comes from a record that
    // `FindOrAdd` has just made.
    EXPECT_EQ(table.FindOrAdd(strangers[0]), 0u);
}

}  // namespace
}  // namespace orvak::builder
