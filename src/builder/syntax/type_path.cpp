/*
 * Interns symbol paths, so that equal paths share one record, and writes paths back as text.
 * Intern finds single names in a table indexed by the name and sends the rest through the hash
 * index, which adds a record when none matches. Records and their symbols live in the arena, so
 * references stay good until Clear. PathToText and LeftValueText call each other to write chained
 * member expressions.
 */
#include "builder/syntax/type_path.h"

#include <algorithm>
#include <new>

#include "builder/syntax/syntax_node.h"
#include "lexer/lexer.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

/// The text of what stands to the left of the member path that `member` holds.
std::string LeftValueText(const QXLexer& symbols, const SyntaxNode* member) {
    const SyntaxNode* left = member ? FindLeftValue(*member) : nullptr;
    const char* suffix = "";
    if (left && (left->Is(Symbol::kInvoke) || left->Is(Symbol::kIndex))) {
        suffix = left->Is(Symbol::kInvoke) ? "()" : "[]";
        // The suffix is chosen before this step, because the first child no longer tells whether
        // it was called or indexed.
        if (!left->HasLiteral()) left = left->children[0];
    }
    const TypePath* path = left ? left->GetPathLiteral() : nullptr;
    return path ? PathToText(symbols, path->ids, left) + suffix : "<expression>";
}

}  // namespace

const TypePath& PathTable::Intern(SymbolSpan ids) {
    if (ids.size() != 1) return InternByHash(ids);
    const size_t name = ToUnderlying(ids[0]);
    if (name < singleNames.size() && singleNames[name]) return *singleNames[name];
    const TypePath& path = InternByHash(ids);
    if (name >= singleNames.size()) singleNames.resize(name + 1);
    singleNames[name] = &path;
    return path;
}

const TypePath& PathTable::InternByHash(SymbolSpan ids) {
    uint32_t hash = 0;
    for (const Symbol id : ids) hash = InternIndex::Mix(hash, ToUnderlying(id));
    const auto matches = [&](PathId id) { return std::ranges::equal(paths[id - 1]->ids, ids); };
    const auto add = [&] {
        // An id is the position plus one. With 65534 entries the next id would be 0xFFFF, so a
        // null takes that place and the new path gets 65536.
        if (paths.size() + 1 == kNoPath) paths.push_back(nullptr);
        auto* names = static_cast<Symbol*>(arena.allocate(ids.size_bytes(), alignof(Symbol)));
        std::ranges::copy(ids, names);
        void* room = arena.allocate(sizeof(TypePath), alignof(TypePath));
        paths.push_back(new (room) TypePath{{names, ids.size()}, static_cast<PathId>(paths.size() + 1)});
        return paths.back()->id;
    };
    return *paths[index.FindOrAdd(hash, matches, add) - 1];
}

const TypePath* PathTable::Get(PathId id) const {
    return id == 0 || id > paths.size() ? nullptr : paths[id - 1];
}

void PathTable::Clear() {
    paths.clear();
    index = {};
    // These pointers lead into the arena: left in place, they would make Intern return a record
    // from released memory.
    singleNames.clear();
    arena.release();
}

std::string PathToText(const QXLexer& symbols, SymbolSpan ids, const SyntaxNode* context) {
    std::string text;
    bool afterName = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool isName = !IsPathOperator(ids[i]);
        if (ids[i] == Symbol::kPathSlash || (isName && afterName)) text += '/';
        if (ids[i] == Symbol::kPathLeftValue) {
            text += LeftValueText(symbols, context);
        } else if (ids[i] == Symbol::kPathIndex && i + 1 < ids.size()) {
            // The element after kPathIndex is a number, so it is consumed here before the loop
            // could look it up as a symbol.
            text += std::to_string(ToUnderlying(ids[++i]));
        } else if (ids[i] != Symbol::kPathSlash) {
            text += ViewOf(symbols.GetSymbolName(ids[i]));
        }
        afterName = isName;
    }
    return text;
}

std::string PathIdToText(const QXLexer& symbols, const PathTable& paths, PathId id) {
    const TypePath* path = paths.Get(id);
    return path ? PathToText(symbols, path->ids) : "";
}

}  // namespace orvak::builder
