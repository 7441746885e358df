#pragma once

#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <vector>

#include "lexer/symbol.h"
#include "platform/memory/handle_space.h"
#include "utils/containers/intern_index.h"

namespace orvak {
class QXLexer;
}  // namespace orvak

namespace orvak::builder {

struct SyntaxNode;

/// Names mixed with the path operators: `kPathSlash` (a child; first, the root), `kPathDot` (search upward),
/// `kPathColon` (search downward), `kPathIndex` (the next element is no symbol but a child's index), `kPathLeftValue`
/// (first: a member of the value to the left of a member operator) and `kScope`. Two names in a row mean a child.
using SymbolPath = std::vector<Symbol>;
using SymbolSpan = std::span<const Symbol>;

/// Counts from 1 and skips `kNoPath`.
using PathId = uint32_t;
inline constexpr PathId kNoPath = 0xFFFF;

/// An interned path: equal paths are one record, which lives as long as the tree.
struct TypePath {
    SymbolSpan ids;  ///< In the table's own memory.
    PathId id = kNoPath;
    mutable SyntaxNode* target = nullptr;  ///< Remembers where an absolute path led.

    /// Whether the path is this one name.
    bool Is(Symbol name) const { return ids.size() == 1 && ids[0] == name; }
};

/// The paths of one tree. They live in the space of handles, so that a node can hold one in 32 bits.
class PathTable {
public:
    const TypePath& Intern(SymbolSpan ids);

    /// Null for `kNoPath` and for an id not given out.
    const TypePath* Get(PathId id) const;

    /// Every path is gone.
    void Clear();

private:
    const TypePath& InternByHash(SymbolSpan ids);

    std::pmr::monotonic_buffer_resource arena{&platform::Handles()};
    std::vector<TypePath*> paths;  ///< By id, from 1; null at `kNoPath`.
    InternIndex index;
    /// The paths of a single name, by the name: most paths in code are one name, which is found here without a hash.
    std::vector<const TypePath*> singleNames;
};

constexpr bool IsPathOperator(Symbol symbol) {
    return IsSymbolBetween(symbol, Symbol::kPathDot, Symbol::kPathLeftValue) || symbol == Symbol::kScope;
}

/// The path as a source would write it, in the names of the lexer's symbols. `context`, the node that holds the path,
/// lets a member path show the expression to its left.
std::string PathToText(const QXLexer& symbols, SymbolSpan ids, const SyntaxNode* context = nullptr);

/// Empty for an id that names no path of the table.
std::string PathIdToText(const QXLexer& symbols, const PathTable& paths, PathId id);

}  // namespace orvak::builder
