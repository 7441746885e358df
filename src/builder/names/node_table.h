#pragma once

#include <cstdint>
#include <utility>

#include "builder/database/id_index.h"
#include "builder/syntax/syntax_node.h"
#include "utils/containers/stores/stable_array.h"
#include "world_format/values/ids.h"

namespace orvak::builder {

/// What the compile keeps for some nodes of the tree, found by the node. A record never moves, and lasts as long
/// as the table.
template <typename Record>
class NodeTable {
public:
    /// Null when the node has none.
    Record* Find(const SyntaxNode& node) {
        const uint32_t found = index.Find(HashOf(node), [&](uint32_t at) { return entries[at].node == &node; });
        return found == kNoId ? nullptr : &entries[found].record;
    }

    /// For a node that has none yet.
    Record& Add(const SyntaxNode& node, Record record) {
        // The index takes `kNoId` for an empty slot, so no entry has that number.
        if (entries.size() == kNoId) entries.emplace_back();
        index.Insert(HashOf(node), static_cast<uint32_t>(entries.size()));
        return entries.emplace_back(Entry{&node, std::move(record)}).record;
    }

    Record& FindOrAdd(const SyntaxNode& node) {
        Record* found = Find(node);
        return found ? *found : Add(node, {});
    }

private:
    struct Entry {
        const SyntaxNode* node = nullptr;
        Record record;
    };

    static size_t HashOf(const SyntaxNode& node) { return MixHash(0, reinterpret_cast<uintptr_t>(&node)); }

    StableArray<Entry> entries;
    IdIndex index;
};

}  // namespace orvak::builder
