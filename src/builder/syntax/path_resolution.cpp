/*
 * Finds the node that a path leads to and, if the flags allow it, creates what is missing.
 * `Follow` reads the path from the left: operators move the node or set how the next name is
 * searched for, and a name is handed to `FollowName` with the rest of the path. Each candidate is
 * tried by following that rest from it, so a dead end falls back to the next match. The public
 * functions choose the starting node and keep the result of absolute paths.
 */
#include <algorithm>

#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

using PathFlags = Flags<PathFlag>;

// These two apply to the next name only and are dropped once it has been handled.
constexpr PathFlags kSearchFlags{PathFlag::kUpward, PathFlag::kDescendant};

bool HasName(SymbolSpan path) {
    return !std::ranges::all_of(path, IsPathOperator);
}

class PathWalk {
public:
    PathWalk(SyntaxTree& tree, SourcePosition position) : tree(tree), position(position) {}

    SyntaxNode* Follow(SyntaxNode* node, SymbolSpan path, PathFlags flags) {
        for (; node && !path.empty(); path = path.subspan(1)) {
            switch (path[0]) {
                case Symbol::kPathDot:
                    // The first dot only turns on the upward search; a second one in a row also
                    // moves to the parent. At the root the node stays where it is.
                    if (flags.Has(PathFlag::kUpward) && node->parent) node = node->parent;
                    flags = flags.Without({PathFlag::kDescendant, PathFlag::kAlwaysNew}) | PathFlag::kUpward;
                    break;
                case Symbol::kPathSlash: flags.Clear(kSearchFlags); break;
                case Symbol::kPathColon: flags = flags.Without(kSearchFlags) | PathFlag::kDescendant; break;
                case Symbol::kPathIndex:
                    if (path.size() < 2) return nullptr;
                    // The symbol after the index operator is a plain number, so it is consumed
                    // here and the operator's own step is left to the loop.
                    path = path.subspan(1);
                    node = ChildAt(*node, ToUnderlying(path[0]), flags);
                    flags.Clear(kSearchFlags);
                    break;
                case Symbol::kPathLeftValue:
                case Symbol::kScope: return nullptr;
                // The rest of the path is followed from each candidate in turn, so this loop ends
                // at the first name.
                default: return FollowName(*node, path[0], path.subspan(1), flags);
            }
        }
        return node;
    }

private:
    /// A path of many searches could otherwise try more combinations than there is time for.
    static constexpr size_t kMaxAttempts = 100000;

    SyntaxNode* ChildAt(SyntaxNode& node, size_t index, PathFlags flags) const {
        if (index < node.children.size()) return node.children[index];
        // Only the next free place can be filled: with three children, index 3 appends one and
        // index 4 gives null.
        const bool appends = index == node.children.size() && flags.Has(PathFlag::kCreate);
        return appends ? &tree.AddChild(node, Symbol::kNone, position) : nullptr;
    }

    SyntaxNode* FollowName(SyntaxNode& node, Symbol name, SymbolSpan rest, PathFlags flags) {
        const PathFlags restFlags = flags.Without(kSearchFlags);
        // With `kNewLast`, a name is the last one if nothing but operators follow it.
        const bool mustBeNew = flags.Has(PathFlag::kAlwaysNew) || (flags.Has(PathFlag::kNewLast) && !HasName(rest));
        if (!mustBeNew) {
            if (SyntaxNode* found = Search(node, name, rest, flags)) return found;
            if (!flags.Has(PathFlag::kCreate)) return nullptr;
        }
        // The new node goes under the node where the search began, even if the search went up or
        // down from there.
        return Follow(&tree.AddChild(node, name, position), rest, restFlags);
    }

    SyntaxNode* Search(SyntaxNode& node, Symbol name, SymbolSpan rest, PathFlags flags) {
        const PathFlags restFlags = flags.Without(kSearchFlags);
        if (flags.Has(PathFlag::kDescendant)) return TryDescendants(node, name, rest, restFlags);
        // The nearest scope wins. Without `kCreate`, a scope that has the name but not the rest of
        // the path is passed over for the next one up.
        for (SyntaxNode* scope = &node; scope; scope = flags.Has(PathFlag::kUpward) ? scope->parent : nullptr) {
            if (SyntaxNode* found = TryChildren(*scope, name, rest, restFlags)) return found;
        }
        return nullptr;
    }

    SyntaxNode* TryChildren(SyntaxNode& node, Symbol name, SymbolSpan rest, PathFlags flags) {
        const SyntaxTree::Namesakes matches = tree.FindChildren(node, name);
        // With no match, `first` is null and `Follow` hands that null back.
        if (matches.count <= 1) return Try(matches.first, rest, flags);
        // What one of several namesakes already has is not made again under the first.
        if (flags == PathFlag::kCreate) {
            // Empty flags make this a mere lookup, which also keeps it from recursing here again.
            // `kNewLast` rules it out, since the lookup could return an existing node where a new
            // one is wanted.
            if (SyntaxNode* found = TryChildren(node, name, rest, {})) return found;
        }
        for (SyntaxNode* child : node.children.subspan(matches.first->index)) {
            if (SyntaxNode* found = child->Is(name) ? Try(child, rest, flags) : nullptr) return found;
        }
        return nullptr;
    }

    // Searches depth first: a child is tried before what lies below it, and its whole subtree
    // before its next sibling.
    SyntaxNode* TryDescendants(SyntaxNode& node, Symbol name, SymbolSpan rest, PathFlags flags) {
        for (SyntaxNode* child : node.children) {
            // Once the attempts are used up no match can succeed, so walking the rest of the tree
            // would be wasted.
            if (attempts >= kMaxAttempts) break;
            if (SyntaxNode* found = child->Is(name) ? Try(child, rest, flags) : nullptr) return found;
            if (SyntaxNode* found = TryDescendants(*child, name, rest, flags)) return found;
        }
        return nullptr;
    }

    SyntaxNode* Try(SyntaxNode* match, SymbolSpan rest, PathFlags flags) {
        return ++attempts <= kMaxAttempts ? Follow(match, rest, flags) : nullptr;
    }

    SyntaxTree& tree;
    SourcePosition position;
    // Counts over all branches of one walk; each call of `ResolveTypePath` that walks starts again
    // from zero.
    size_t attempts = 0;
};

bool IsAbsolute(SymbolSpan path) {
    return !path.empty() && path[0] == Symbol::kPathSlash;
}

}  // namespace

SyntaxNode* ResolveTypePath(SyntaxTree& tree, const SyntaxNode& start, SymbolSpan path, PathFlags flags,
                            SourcePosition position) {
    if (IsAbsolute(path)) {
        // An absolute path reuses existing nodes from the root down, even where the caller asked
        // for new ones.
        return PathWalk(tree, position).Follow(&tree.root, path, flags.Without(PathFlag::kAlwaysNew));
    }
    return PathWalk(tree, position).Follow(const_cast<SyntaxNode*>(&start), path, flags);
}

SyntaxNode* ResolveTypePath(SyntaxTree& tree, const SyntaxNode& start, const TypePath& path) {
    if (path.target) return path.target;
    SyntaxNode* node = ResolveTypePath(tree, start, path.ids);
    // A relative path depends on its start, so only an absolute result is kept. A null result is
    // looked up again next time, which lets a type declared later be found.
    if (IsAbsolute(path.ids)) path.target = node;
    return node;
}

SyntaxNode* ResolveTypePathId(SyntaxTree& tree, const SyntaxNode& start, PathId id) {
    const TypePath* path = tree.paths.Get(id);
    return path ? ResolveTypePath(tree, start, *path) : nullptr;
}

SyntaxNode* ResolvePathValue(SyntaxTree& tree, const SyntaxNode& node) {
    const TypePath* path = node.GetPathLiteral();
    // A relative path is looked for in the node and then in its ancestors; an absolute one drops
    // the flag at its leading slash.
    return path ? ResolveTypePath(tree, node, path->ids, PathFlag::kUpward) : nullptr;
}

}  // namespace orvak::builder
