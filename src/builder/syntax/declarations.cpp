/*
 * Works out what a var or proc declaration means from the place of its node in the tree.
 * `CollectDeclFlags` climbs to the nearest declaring block or the root, and the words on the way
 * become either modifier flags or names of a type path. For a full answer that path is then
 * resolved to a type node, and the kind of that type adds more flags. The questions of scope are
 * answered by similar climbs through the parents.
 */
#include "builder/syntax/declarations.h"

#include <algorithm>

#include "builder/syntax/syntax_tree.h"
#include "world_format/values/input_type.h"

namespace orvak::builder {
namespace {

constexpr Symbol kAtomPath[] = {Symbol::kPathSlash, Symbol::kAtom};

// An empty result tells `CollectDeclFlags` that the name belongs to the type path, so a modifier
// has to give at least one flag here.
VarFlags ModifierFlags(Symbol name) {
    switch (name) {
        case Symbol::kList: return VarFlag::kList;
        case Symbol::kProc:
        case Symbol::kVerb: return VarFlag::kUnderProcBlock;
        case Symbol::kArg: return VarFlag::kArgument;
        case Symbol::kFinal: return VarFlag::kFinal;
        case Symbol::kStatic:
        case Symbol::kGlobal: return VarFlag::kGlobal;
        case Symbol::kTmp: return VarFlag::kTmp;
        case Symbol::kConst: return {VarFlag::kConst, VarFlag::kGlobal};
        default: return {};
    }
}

bool IsUnderRoot(const SyntaxNode& node) {
    return node.parent && node.parent->IsRoot();
}

/// Appends the names of the type to `path`, if there is one.
VarFlags CollectDeclFlags(const SyntaxNode& node, bool isProc, DeclaredPath* path) {
    if (isProc && node.Is(Symbol::kVerb)) return VarFlag::kVerb;
    if (isProc && node.Is(Symbol::kProc)) return IsUnderRoot(node) ? VarFlag::kGlobalProc : VarFlag::kProc;
    // The climb ends here, and the block itself adds no name to the path. The root has to stop it
    // because the next step follows the parent pointer.
    if (node.Is(Symbol::kVar) || node.IsRoot()) return IsUnderRoot(node) ? VarFlag::kGlobal : VarFlags();

    // The outer nodes come first so that names are pushed in source order. For
    // `var/tmp/obj/item/x`, starting at `item`, the path becomes `/`, `obj`, `item` and the flags
    // `kTmp`.
    const VarFlags outer = CollectDeclFlags(*node.parent, isProc, path);
    const VarFlags own = ModifierFlags(node.symbol);
    if (own.IsEmpty() && path) path->Push(node.symbol);
    return outer | own;
}

// A declaration that names no type has the path `/`, which resolves to the root and so gives
// `kDatum`. A path that leads nowhere leaves the type null and adds no flag.
void ResolveType(SyntaxTree& tree, DeclaredType& declared) {
    declared.type = ResolveTypePath(tree, tree.root, declared.path);
    declared.flags |= TypeKindFlags(tree, declared.type);
}

void ApplyReturnType(const SyntaxNode& proc, DeclaredType& declared) {
    if (proc.children.size() < 2 || !proc.children[1]->Is(Symbol::kReturnType)) return;
    const Literal& returned = proc.children[1]->literal;
    if (returned.Kind() == LiteralKind::kPath) {
        declared.path.Assign(returned.Path()->ids);
        // In an absolute path, entry 1 is the first name. `/list/obj` thus becomes the flag
        // `kList` and a path to `obj`, in the same form as a list var.
        if (declared.path.Count() > 1 && declared.path[1] == Symbol::kList) {
            declared.flags.Set(VarFlag::kList);
            declared.path.RemoveAt(1);
        }
        return;
    }
    // A return type that is no path is read as a mask of input types. Null is left out first, so
    // it does not stand in the way of `/atom`; a mask of null alone leaves the path as it was.
    const auto types = InputTypes::FromBits(static_cast<uint32_t>(returned.Number())).Without(InputType::kNull);
    if (!types.IsEmpty() && kAtomInputTypes.HasAll(types)) declared.path.Assign(kAtomPath);
}

bool IsReservedWord(Symbol name) {
    return name == Symbol::kNone || IsInstructionKeyword(name) || IsStatementKeyword(name) || IsContextMacro(name);
}

}  // namespace

DeclaredType DeclFlags(const SyntaxNode& node, bool isProc) {
    DeclaredType declared;
    // The leading slash makes the path absolute, so that it is resolved from the root and not from
    // the place of the declaration.
    declared.path.Push(Symbol::kPathSlash);
    declared.flags = CollectDeclFlags(node, isProc, &declared.path);
    return declared;
}

VarFlags VarModifiers(const SyntaxNode& var) {
    if (var.IsRoot()) return {};
    const auto isSize = [](const SyntaxNode* child) { return child->FollowAlias().Is(Symbol::kIndex); };
    // The climb starts at the parent, so the var's own name is never taken for a modifier or a
    // type.
    VarFlags flags = CollectDeclFlags(*var.parent, false, nullptr);
    if (std::ranges::any_of(var.children, isSize)) flags.Set(VarFlag::kList);
    return flags;
}

DeclaredType VarTypeFlags(SyntaxTree& tree, const SyntaxNode& var) {
    if (var.IsRoot()) return {};
    DeclaredType declared = DeclFlags(*var.parent, false);
    declared.flags |= VarModifiers(var);
    ResolveType(tree, declared);
    return declared;
}

DeclaredType ProcTypeFlags(SyntaxTree& tree, const SyntaxNode& proc) {
    if (proc.IsRoot()) return {};
    DeclaredType declared = DeclFlags(*proc.parent, true);
    // This must come before the type is resolved, as it may replace the path.
    ApplyReturnType(proc, declared);
    ResolveType(tree, declared);
    return declared;
}

VarFlags TypeKindFlags(SyntaxTree& tree, const SyntaxNode* type) {
    const RootTypes& types = tree.types;
    // The nearest known type decides: `/obj/item` is no root type itself, but its parent `/obj`
    // gives `kObj`. A root type that is not set is null and matches nothing.
    for (; type; type = tree.GetParentType(*type)) {
        if (type->IsRoot()) return VarFlag::kDatum;
        if (type == types.atom) return kAtomFlags;
        if (type == types.movable) return kMovableFlags;
        if (type == types.area) return VarFlag::kArea;
        if (type == types.turf) return VarFlag::kTurf;
        if (type == types.obj) return VarFlag::kObj;
        if (type == types.mob) return VarFlag::kMob;
        if (type == types.savefile) return VarFlag::kSavefile;
        if (type == types.client) return VarFlag::kClient;
        if (type == types.world) return VarFlag::kWorld;
        if (type == types.list) return VarFlag::kList;
    }
    return {};
}

DeclarationScope VarScopeKind(const SyntaxNode& node) {
    // The search begins with the node itself, so a `var` block is its own scope.
    const SyntaxNode* block = node.FindAncestorWithSymbol(Symbol::kVar);
    if (!block) return DeclarationScope::kNone;
    if (IsUnderRoot(*block)) return DeclarationScope::kGlobal;
    return FindEnclosingProc(*block) ? DeclarationScope::kProc : DeclarationScope::kType;
}

SyntaxNode* FindEnclosingProc(const SyntaxNode& node) {
    const SyntaxNode* proc = &node;
    while (proc && !proc->IsProcDefinition()) proc = proc->parent;
    return const_cast<SyntaxNode*>(proc);
}

DeclarationScope ProcKind(const SyntaxNode& node) {
    const SyntaxNode* block = &node;
    while (block && !block->IsProcBlock()) block = block->parent;
    // A proc defined without a block is judged by its own place: `/mob/foo` counts as `kType`,
    // `/foo` as `kGlobal`.
    if (!block) block = &node;
    if (block->IsRoot()) return DeclarationScope::kNone;
    return IsUnderRoot(*block) ? DeclarationScope::kGlobal : DeclarationScope::kType;
}

bool HasNoNamedChildren(const SyntaxNode& node) {
    // A childless `arg` is a modifier with no name after it yet, not a var.
    if (node.children.empty()) return !node.Is(Symbol::kArg);
    return std::ranges::all_of(node.children, &SyntaxNode::IsAnonymous);
}

bool IsVarLeaf(const SyntaxNode& node) {
    const SyntaxNode* block = &node;
    while (!block->IsAnonymous() && !block->Is(Symbol::kVar)) block = block->parent;
    // Climbing stops at an anonymous node as well, so a name inside a value or a list size is not
    // taken for a var.
    return block != &node && block->Is(Symbol::kVar) && HasNoNamedChildren(node);
}

bool InProcBody(const SyntaxNode& node) {
    for (const SyntaxNode* scope = &node; scope; scope = scope->parent) {
        // For the value in `var/static/x = 5`, the climb meets `static` before the proc around it,
        // which settles the answer.
        if (scope->Is(Symbol::kStatic) || scope->Is(Symbol::kGlobal)) return false;
        if (scope->IsProcDefinition()) return true;
    }
    return false;
}

bool MayBeTurfType(SyntaxTree& tree, const SyntaxNode& type) {
    const RootTypes& types = tree.types;
    return &type == types.atom || &type == types.datum || (types.turf && tree.DerivesFrom(type, *types.turf));
}

// Unlike a var, a proc may not take the name of a built-in proc.
bool IsValidProcName(Symbol name) {
    return !IsReservedWord(name) && !IsBuiltinProc(name);
}

bool IsValidVarName(Symbol name) {
    return !IsReservedWord(name);
}

}  // namespace orvak::builder
