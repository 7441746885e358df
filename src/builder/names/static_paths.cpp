/*
 * Works out which type an operand such as `type`, `type::parent_type` or a written type path names
 * at compile time, with null for anything that has no such fixed type.
 */
#include "builder/names/access_paths.h"

#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"

namespace orvak::builder {
namespace {

/// `type` and `parent_type` as members of `owner`; null for any other name.
SyntaxNode* TypeNamedByMember(SyntaxTree& tree, SyntaxNode* owner, Symbol name) {
    // Accepting a null owner lets a chain of `::` pass a failure on without checks at each level.
    if (!owner || owner->IsRoot() || owner->IsProcDefinition()) return nullptr;
    if (name == Symbol::kType) return owner;
    SyntaxNode* parent = name == Symbol::kParentType ? tree.GetParentType(*owner) : nullptr;
    return parent && !parent->IsRoot() ? parent : nullptr;
}

}  // namespace

SyntaxNode* ResolveStaticPath(const Generation& compile, const SyntaxNode& operand) {
    SyntaxTree& tree = compile.tree;
    const SyntaxNode& node = operand.FollowAlias();
    if (node.Is(Symbol::kTypeMacro)) return TypeNamedByMember(tree, &node.GetEnclosingType(), Symbol::kType);
    // The left side is resolved first, by recursion, and becomes the owner: `type::parent_type`
    // finds the enclosing type, then its parent.
    if (node.Is(Symbol::kScope) && node.children.size() == 2) {
        const TypePath* member = node.children[1]->GetPathLiteral();
        return member ? TypeNamedByMember(tree, ResolveStaticPath(compile, *node.children[0]), member->ids.back())
                      : nullptr;
    }

    const TypePath* path = node.IsAnonymous() ? node.GetPathLiteral() : nullptr;
    if (!path || path->ids.empty()) return nullptr;
    const Symbol first = path->ids.front();
    if (!IsPathOperator(first)) {
        const AccessPath* access = GetAccessPath(compile.names, node);
        // The name must already be bound to a built-in; a declared var that happens to be called
        // `type` names no type here.
        const bool isBuiltin = path->ids.size() == 1 && access && access->back().flags.Has(VarFlag::kBuiltin);
        return isBuiltin ? TypeNamedByMember(tree, &node.GetEnclosingType(), first) : nullptr;
    }
    return first == Symbol::kPathLeftValue || path->ids.size() == 1 ? nullptr : tree.GetValueType(node);
}

}  // namespace orvak::builder
