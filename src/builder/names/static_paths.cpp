#include "builder/names/access_paths.h"

#include "builder/names/name_lookup.h"

namespace orvak::builder {
namespace {

/// `type` and `parent_type` as members of `owner`; null for any other name.
SyntaxNode* TypeNamedByMember(SyntaxNode* owner, Symbol name) {
    if (!owner || owner->IsRoot() || owner->IsProcDefinition()) return nullptr;
    if (name == Symbol::kType) return owner;
    SyntaxNode* parent = name == Symbol::kParentType ? owner->GetParentType() : nullptr;
    return parent && !parent->IsRoot() ? parent : nullptr;
}

}  // namespace

SyntaxNode* ResolveStaticPath(const NameTables& names, const SyntaxNode& operand) {
    const SyntaxNode& node = operand.FollowAlias();
    if (node.Is(Symbol::kTypeMacro)) return TypeNamedByMember(&node.GetEnclosingType(), Symbol::kType);
    if (node.Is(Symbol::kScope) && node.children.size() == 2) {
        const TypePath* member = node.children[1]->GetPathLiteral();
        return member ? TypeNamedByMember(ResolveStaticPath(names, *node.children[0]), member->ids.back()) : nullptr;
    }

    const TypePath* path = node.IsAnonymous() ? node.GetPathLiteral() : nullptr;
    if (!path || path->ids.empty()) return nullptr;
    const Symbol first = path->ids.front();
    if (!IsPathOperator(first)) {
        const AccessPath* access = GetAccessPath(names, node);
        const bool isBuiltin = path->ids.size() == 1 && access && access->back().flags.Has(VarFlag::kBuiltin);
        return isBuiltin ? TypeNamedByMember(&node.GetEnclosingType(), first) : nullptr;
    }
    return first == Symbol::kPathLeftValue || path->ids.size() == 1 ? nullptr : node.GetValueType();
}

}  // namespace orvak::builder
