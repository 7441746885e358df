/*
 * Stores the paths by which code reaches vars and procs, and answers questions about them. Equal
 * paths are interned to one id, which a syntax node keeps in its cell, so later passes get from
 * the node back to the steps. The steps for declarations and for `src` are worked out once and
 * then found again by the node's address in small caches within the compile's name tables. The
 * last functions recognise paths made of built-ins alone, such as `usr.client.X`.
 */
#include "builder/names/access_paths.h"

#include <algorithm>
#include <initializer_list>

#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/syntax_tree.h"
#include "world_format/code/fixed_names.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

/// The id of the last step, when the node's path is all built-ins and the others are `prefix`.
uint32_t BuiltinAfter(const NameTables& names, const SyntaxNode& node, std::initializer_list<uint32_t> prefix) {
    const AccessPath* path = GetAccessPath(names, node);
    // The length is settled first, which makes `first` and `back` below valid.
    if (!path || path->size() != prefix.size() + 1) return kNoId;
    const auto isBuiltin = [](const AccessStep& step) { return step.flags.Has(VarFlag::kBuiltin); };
    // Each step must be a built-in, not just have the right id: the ids of the project's own vars
    // and procs are numbered apart and may equal that of a fixed name.
    const bool matches = std::ranges::all_of(*path, isBuiltin) &&
                         std::ranges::equal(std::span(*path).first(prefix.size()), prefix, {}, &AccessStep::id);
    return matches ? path->back().id : kNoId;
}

AccessStep WorkOutStep(SyntaxTree& tree, const SyntaxNode& declaration) {
    const DeclaredType declared =
        declaration.IsProcDefinition() ? ProcTypeFlags(tree, declaration) : VarTypeFlags(tree, declaration);
    return {declaration.cell.word, declared.flags, declared.type};
}

}  // namespace

AccessPathId AccessPathTable::Intern(std::span<const AccessStep> steps) {
    // This stands before any lookup, so a full table also refuses a path that it already holds.
    if (paths.size() >= kMaxTableSize) return kNoId;
    uint32_t hash = 0;
    for (const AccessStep& step : steps) {
        // Only the low half of a 64-bit pointer goes into the hash. That can cause a collision but
        // no wrong match, because `matches` compares whole steps.
        const auto type = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(step.type));
        for (const uint32_t word : {step.id, step.flags.Bits(), type}) hash = InternIndex::Mix(hash, word);
    }
    const auto matches = [&](AccessPathId id) { return std::ranges::equal(paths[id], steps); };
    // Each hash has one place here, and a newer path simply takes it over. The index still knows
    // the path that was pushed out.
    Recent& last = recent[hash % kRecentPaths];
    if (last.id != kNoId && last.hash == hash && matches(last.id)) return last.id;
    const auto add = [&] {
        // A blank entry takes up the place whose number is `kNoId`, so that no path is given that
        // id.
        if (paths.size() == kNoId) paths.emplace_back();
        // The steps are copied, so the caller's span need not outlive the call.
        auto* kept = static_cast<AccessStep*>(stepMemory->allocate(steps.size_bytes(), alignof(AccessStep)));
        paths.emplace_back(kept, std::ranges::copy(steps, kept).out);
        return static_cast<AccessPathId>(paths.size() - 1);
    };
    last = {hash, index.FindOrAdd(hash, matches, add)};
    return last.id;
}

const AccessPath* AccessPathTable::Get(AccessPathId id) const {
    return id == kNoId || id >= paths.size() ? nullptr : &paths[id];
}

const AccessPath* GetAccessPath(const NameTables& names, const SyntaxNode& node) {
    return node.cell.kind == ValueKind::kVarRef ? names.accessPaths.Get(node.cell.word) : nullptr;
}

AccessStep DeclarationStep(const Generation& compile, const SyntaxNode& declaration) {
    // An unresolved declaration is worked out anew each time and not stored, since resolving it
    // may still change the answer.
    if (!declaration.IsResolved()) return WorkOutStep(compile.tree, declaration);
    // The low four bits are dropped because alignment makes them much the same in all nodes.
    // Addresses 0x1000 and 0x1040 become 0x100 and 0x104 before the remainder is taken.
    const size_t slot = (reinterpret_cast<uintptr_t>(&declaration) >> 4) % NameTables::kRecentSteps;
    auto& [node, step] = compile.names.recentSteps[slot];
    if (node != &declaration) {
        node = &declaration;
        step = WorkOutStep(compile.tree, declaration);
    }
    return step;
}

// The step's type is the one that encloses the proc, and its flags follow from what kind of type
// that is. As in `DeclarationStep`, a cached entry counts only if it is for this very node.
AccessStep SrcStep(const Generation& compile, const SyntaxNode& proc) {
    const size_t slot = (reinterpret_cast<uintptr_t>(&proc) >> 4) % NameTables::kRecentProcs;
    auto& [node, step] = compile.names.recentSources[slot];
    if (node != &proc) {
        SyntaxNode& type = proc.GetEnclosingType();
        node = &proc;
        step = {ToUnderlying(VarCode::kSrc), TypeKindFlags(compile.tree, &type) | VarFlag::kBuiltin, &type};
    }
    return step;
}

uint32_t BuiltinVarOf(const NameTables& names, const SyntaxNode& node) {
    // A built-in var may be a node of its own kind or a path of one step, which is what the empty
    // prefix asks for.
    return node.cell.kind == ValueKind::kFixedVar ? uint32_t{node.cell.word} : BuiltinAfter(names, node, {});
}

uint32_t UsrFieldOf(const NameTables& names, const SyntaxNode& node) {
    return BuiltinAfter(names, node, {ToUnderlying(VarCode::kUsr)});
}

uint32_t SrcFieldOf(const NameTables& names, const SyntaxNode& node) {
    return BuiltinAfter(names, node, {ToUnderlying(VarCode::kSrc)});
}

uint32_t UsrClientFieldOf(const NameTables& names, const SyntaxNode& node) {
    // The prefix mixes a special variable code with a fixed name, as the steps of such a path do.
    return BuiltinAfter(names, node, {ToUnderlying(VarCode::kUsr), FixedName::kClient});
}

uint32_t WorldFieldOf(const NameTables& names, const SyntaxNode& node) {
    return BuiltinAfter(names, node, {ToUnderlying(VarCode::kWorld)});
}

}  // namespace orvak::builder
