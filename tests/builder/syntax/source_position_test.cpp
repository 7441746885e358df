#include <gtest/gtest.h>

#include <vector>

#include "builder/syntax/source_position.h"

namespace orvak::builder {
namespace {

TEST(NodePosition, GivesBackTheFileAndWarningLevelsOfEveryPlaceThatItKeeps) {
    EXPECT_EQ(SourcePosition(NodePosition()).file, kNoFile);
    std::vector<std::pair<SourcePosition, NodePosition>> kept;
    // Enough places to fill several of the table's chunks, from files and levels that take turns.
    for (uint32_t i = 0; i < 5000; ++i) {
        const SourcePosition position{i, i % 7 == 0 ? kNoFile : i / 3, WarningStateId{i % 5}};
        kept.emplace_back(position, position);
    }
    for (const auto& [position, node] : kept) {
        const SourcePosition back = node;
        EXPECT_EQ(back.line, position.line);
        EXPECT_EQ(back.file, position.file) << position.line;
        EXPECT_EQ(back.warnings, position.warnings) << position.line;
    }
}

}  // namespace
}  // namespace orvak::builder
