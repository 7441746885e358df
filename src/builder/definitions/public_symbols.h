#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/names/generation.h"
#include "builder/syntax/syntax_node.h"

namespace orvak::builder {

/// The types and procs that a project marks `public` keep their ids from one compile to the next. A text file beside
/// the world lists them, one section for each kind:
///
///     //public objs
///     {
///     /obj/sword 12
///     }
class PublicSymbols {
public:
    /// Reserves the ids of an earlier compile, and resolves their nodes with them. Due once the parent types are
    /// assigned, and before any other id is handed out. A missing file is an empty one.
    void Read(const Generation& compile, const std::string& path);

    /// Enters a public type or proc that has just been defined.
    void Add(const SyntaxNode& node);

    /// Warns of listed symbols that are no longer public, and rewrites the file if there are new ones.
    void Write(const Generation& compile, const std::string& path) const;

private:
    class FileReader;

    struct Entry {
        const SyntaxNode* node;
        bool isDefined;
    };

    void Reserve(const Generation& compile, SyntaxNode& node, ValueKind kind, uint32_t id);

    std::vector<Entry> entries;
    std::unordered_map<const SyntaxNode*, size_t> entryOfNode;
    uint32_t newCount = 0;
};

}  // namespace orvak::builder
