/*
 * Walks the object tree and settles each node once what it depends on is known. The visitors
 * choose a treatment by the kind of node, go through the children with `VisitChildren`, and then
 * either mark the node through `Resolve` or `Finish` or leave it as it is for the next walk. Both
 * marks record progress in `changed`, which `Walk` uses to tell whether another round can help.
 * When the walks stop, `ReportUnfinishedNodes` names what is stuck, and `ResetNodeStates` must
 * clear the tree before another pass can use it.
 */
#include "builder/definitions/definitions_pass.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "builder/database/compile_options.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/literals.h"
#include "builder/definitions/proc_definitions.h"
#include "builder/definitions/setting_checks.h"
#include "builder/definitions/type_definitions.h"
#include "builder/definitions/type_families.h"
#include "builder/definitions/var_definitions.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/declarations.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

bool IsSettled(const SyntaxNode* node) {
    return node->flags.Has(NodeFlag::kSubtreeFinished);
}

bool IsTypeLink(const SyntaxNode& node) {
    return node.Is(Symbol::kParentLink) || node.Is(Symbol::kChildTypeLink);
}

bool DeclaresSomething(const SyntaxNode& node) {
    return node.Is(Symbol::kVar) || node.IsProcBlock() || node.IsProcDefinition();
}

// Marks the node and all below it as having had their error, for use once one complaint has
// covered the whole subtree.
void SilenceSubtree(SyntaxNode& node) {
    node.flags.Set(NodeFlag::kReportedError);
    for (SyntaxNode* child : node.children) SilenceSubtree(*child);
}

/// Between `proc` and a proc's name there may stand modifiers and the path of the type that it returns.
bool CanLeadToProc(const Generation& compile, const SyntaxNode& node) {
    if (node.IsProcBlock()) return true;
    return !node.IsAnonymous() &&
           ResolveTypePath(compile.tree, compile.tree.root, DeclFlags(node, true).path) != nullptr;
}

}  // namespace

// True asks for another walk. False means either that every top-level node is settled or that a
// whole walk gained nothing, in which case the next would gain nothing either. The two cases are
// told apart by looking for unfinished nodes afterwards.
bool DefinitionsPass::Walk() {
    changed = false;
    SyntaxNode& root = compile.tree.root;
    if (VisitChildren(root, &DefinitionsPass::VisitTopLevel) && !root.IsFinished()) Finish(root);
    return changed && !std::ranges::all_of(root.children, IsSettled);
}

// Settled children are passed over without spoiling the result, since a finished node is also
// resolved. The result speaks of the direct children only: one of them may be resolved while
// something deeper is still waiting.
template <typename Visit>
bool DefinitionsPass::VisitChildren(SyntaxNode& node, Visit visit) {
    bool allResolved = true;
    // By index, because a name lookup may declare `vars` under the root meanwhile.
    for (size_t i = 0; i < node.children.size(); ++i) {
        SyntaxNode& child = *node.children[i];
        if (IsSettled(&child)) continue;
        // After a halt the answer is false, so that a caller relying on it does not finish a node
        // whose children were only partly visited.
        if (!child.children.empty() && compile.report.IsHalted()) return false;
        std::invoke(visit, this, child);
        // The subtree flags rise one level at a time, from the leaves up. A finished child with an
        // unsettled node below it keeps being visited until that node is done.
        if (child.IsFinished() && std::ranges::all_of(child.children, IsSettled)) {
            child.flags.Set({NodeFlag::kSubtreeResolved, NodeFlag::kSubtreeFinished});
        }
        allResolved = allResolved && child.IsResolved();
    }
    return allResolved;
}

void DefinitionsPass::VisitTopLevel(SyntaxNode& node) {
    const RootTypes& types = compile.tree.types;
    if (&node == types.world) {
        VisitWorld(node);
    } else if (&node == types.savefile) {
        VisitClosedType(node, ValueKind::kSavefileType, "file-derived types are not supported");
    } else if (&node == types.list) {
        VisitClosedType(node, ValueKind::kListType, "list-derived types are not supported");
    } else if (node.Is(Symbol::kAssign)) {
        VisitType(node);  // Which refuses it: there is no type here for it to belong to.
    } else {
        VisitMember(node);
    }
}

void DefinitionsPass::VisitMember(SyntaxNode& node) {
    if (IsTypeLink(node)) {
        FinishSubtree(node);
    } else if (node.IsProcBlock()) {
        VisitProcBlock(node);
    } else if (node.Is(Symbol::kAssign) || DeclaresSomething(node)) {
        VisitCode(node);
    } else {
        VisitType(node);
    }
}

void DefinitionsPass::VisitType(SyntaxNode& type) {
    // A malformed type is finished with everything in it, so that nothing goes on waiting for it.
    if (!CheckTypeNodeForm(compile, type)) return FinishSubtree(type);
    // The children come before the type has its id, so a reference from inside a type to that same
    // type waits for the second walk.
    const bool childrenResolved = VisitChildren(type, &DefinitionsPass::VisitMember);
    if (type.IsFinished()) return;

    // Asked only before the type is first resolved, so that later walks do not repeat the check.
    if (!type.IsResolved() && compile.tree.CountSameSymbolSiblings(type) > 1)
        compile.report.Error(&type, "duplicate definition");
    ValueKind family = type.IsResolved() ? type.cell.kind : FamilyOfType(compile, type);
    // What stands below `/list` or `/savefile` has been refused, but is still checked.
    if (family == ValueKind::kListType || family == ValueKind::kSavefileType) family = ValueKind::kDatumType;
    Resolve(type, ReserveType(compile, type, family));
    if (childrenResolved) FinishBody(type, DefineType(compile, type, mouseFlags));
}

void DefinitionsPass::VisitWorld(SyntaxNode& world) {
    const bool childrenResolved = VisitChildren(world, [](DefinitionsPass* pass, SyntaxNode& child) {
        if (child.Is(Symbol::kAssign) || DeclaresSomething(child)) return pass->VisitMember(child);
        pass->compile.report.Error(&child, "bad or misplaced statement");
        // The refused statement is finished all the same, or `/world` could never be finished
        // itself.
        pass->FinishSubtree(child);
    });
    Resolve(world, {});
    if (childrenResolved && !world.IsFinished()) FinishBody(world, DefineWorld(compile, world));
}

void DefinitionsPass::VisitClosedType(SyntaxNode& type, ValueKind kind, const char* complaint) {
    // The guard matters because `Finish` always counts as progress: finishing the type anew in
    // every walk would keep the walks going for as long as anything else is stuck.
    if (!type.IsFinished()) Finish(type, {0, kind});
    VisitChildren(type, [&](DefinitionsPass* pass, SyntaxNode& child) {
        const bool maySet = kind == ValueKind::kSavefileType && child.Is(Symbol::kAssign);
        if (!maySet) compile.report.Error(&child, "%s", complaint);
        pass->VisitMember(child);
        // The setting is applied only after the visit has finished the assignment, because its
        // operands have no values before that.
        if (maySet && child.IsFinished() && !ApplySavefileSetting(compile, child))
            compile.report.Error(&child, "%s", complaint);
    });
}

void DefinitionsPass::VisitVar(SyntaxNode& node) {
    VisitChildren(node, [](DefinitionsPass* pass, SyntaxNode& child) {
        if (child.Is(Symbol::kArg)) return pass->VisitArguments(child);
        child.IsAnonymous() ? pass->VisitCode(child) : pass->VisitVar(child);
    });
    // Looks below the direct children, because an argument is finished while its default value may
    // still be waiting.
    if (node.IsFinished() || HasUnresolvedDescendant(node)) return;
    // In `var/obj/item/x` the steps before `x` have named children. They are only parts of the
    // path and finish with an empty cell; `x` alone gets a definition.
    if (!HasNoNamedChildren(node)) return Finish(node);
    if (const std::optional<VarDefId> id = DefineVar(compile, node, globalInit))
        Finish(node, {*id, ValueKind::kVarDef});
}

/// An argument does not wait for its default value, which may name the arguments before it.
void DefinitionsPass::VisitArguments(SyntaxNode& node) {
    VisitChildren(node, [](DefinitionsPass* pass, SyntaxNode& child) {
        child.IsAnonymous() || child.Is(Symbol::kAs) ? pass->VisitCode(child) : pass->VisitArguments(child);
    });
    if (node.IsFinished()) return;
    // As with vars, only the last name of a path is the argument. The `kArg` node and the steps
    // between get empty cells.
    const bool isArgument = !node.Is(Symbol::kArg) && HasNoNamedChildren(node);
    Finish(node, isArgument ? ValueCell{DefineArgument(compile, node), ValueKind::kVarDef} : ValueCell{});
}

void DefinitionsPass::VisitProcBlock(SyntaxNode& node) {
    if (node.IsProcDefinition()) return VisitProc(node);
    if (!CanLeadToProc(compile, node) && compile.report.Error(&node, "invalid proc definition")) SilenceSubtree(node);
    if (VisitChildren(node, &DefinitionsPass::VisitProcBlock) && !node.IsFinished()) Finish(node);
}

void DefinitionsPass::VisitProc(SyntaxNode& proc) {
    const bool isWanted = !compile.options.updateMode;
    if (!proc.IsResolved()) {
        // The id is reserved before the body is visited, so that the body and other procs can
        // refer to the proc while its code is still unmade. An update reserves none and makes no
        // code, but still walks the body.
        const ProcId id = isWanted ? compile.database.procs.Reserve() : kNoId;
        if (isWanted && id == kNoId) ReportTableFull(compile.report, "procs");
        Resolve(proc, {id, ValueKind::kProc});
    }
    if (!VisitChildren(proc, &DefinitionsPass::VisitCode) || proc.IsFinished() || HasUnresolvedDescendant(proc)) return;
    if (!isWanted || DefineProc(compile, proc, publics)) Finish(proc, proc.cell);
}

void DefinitionsPass::VisitCode(SyntaxNode& node) {
    if (node.Is(Symbol::kVar)) return VisitVar(node);
    if (node.IsProcDefinition()) return VisitProc(node);
    // Most nodes are code: their walk calls itself directly, where a pointer to the member would go through a test
    // and an indirect call for every child.
    const auto visitCode = [](DefinitionsPass* pass, SyntaxNode& child) { pass->VisitCode(child); };
    // Operands come first: a node gets its value only when all its children are resolved. No value
    // from `ResolveLiteral` means not yet, and the node is tried again in the next walk.
    if (!VisitChildren(node, visitCode) || node.IsFinished()) return;
    if (const std::optional<ValueCell> cell = ResolveLiteral(compile, node)) Finish(node, *cell);
}

void DefinitionsPass::Resolve(SyntaxNode& node, ValueCell cell) {
    // Types are resolved again on each visit until they finish. Only the first time counts as
    // progress, or two types waiting for each other would keep the walks going forever.
    if (!node.IsResolved()) changed = true;
    node.cell = cell;
    node.flags.Set(NodeFlag::kResolved);
}

void DefinitionsPass::Finish(SyntaxNode& node, ValueCell cell) {
    node.cell = cell;
    node.flags.Set({NodeFlag::kResolved, NodeFlag::kFinished});
    changed = true;
}

void DefinitionsPass::FinishSubtree(SyntaxNode& node) {
    VisitChildren(node, &DefinitionsPass::FinishSubtree);
    Finish(node);
}

void DefinitionsPass::FinishBody(SyntaxNode& node, std::optional<TypeInitRecord> body) {
    // Without a body the node stays unfinished and is tried again.
    if (!body) return;
    bodies.push_back(std::move(*body));
    // The cell is passed on because `Finish` would otherwise replace it with an empty one and lose
    // the id.
    Finish(node, node.cell);
}

bool ReportUnfinishedNodes(const Generation& compile, const SyntaxNode& node) {
    if (IsSettled(&node)) return false;
    bool anyBelow = false;
    // `|=` does not stop at the first hit, so every stuck branch is reported. A node with a
    // reported one below it stays silent, as it was probably only waiting for that one.
    for (const SyntaxNode* child : node.children) anyBelow |= ReportUnfinishedNodes(compile, *child);
    if (anyBelow || node.IsFinished()) return anyBelow;
    compile.report.Error(&node, " compile failed (possible infinite cross-reference loop)");
    return true;
}

// The marks for reported errors and warnings go too, so the next pass can report on these nodes
// again.
void ResetNodeStates(SyntaxNode& node) {
    node.cell = {};
    node.flags.Clear({NodeFlag::kResolved, NodeFlag::kFinished, NodeFlag::kSubtreeResolved, NodeFlag::kSubtreeFinished,
                      NodeFlag::kReportedError, NodeFlag::kReportedWarning});
    for (SyntaxNode* child : node.children) ResetNodeStates(*child);
}

}  // namespace orvak::builder
