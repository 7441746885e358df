// Which procs and verbs a type has.

#include <algorithm>

#include "builder/names/generation.h"
#include "builder/names/name_lookup.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kOperatorProcVersion = 512;

/// False when one of them is not resolved.
bool CollectProcDefinitions(const Generation& compile, const SyntaxNode& node, std::vector<ProcId>& ids) {
    // Nodes that only group definitions are searched in turn. An empty one is reported but counts
    // as done, since trying again would not fill it.
    if (!node.IsProcDefinition()) {
        if (node.children.empty()) compile.report.Error(&node, "expected proc definition");
        return std::ranges::all_of(
            node.children, [&](const SyntaxNode* child) { return CollectProcDefinitions(compile, *child, ids); });
    }
    // The search stops here, with the ids found so far already in the list.
    if (!node.IsResolved()) return false;
    ids.push_back(node.cell.word);
    if (ViewOf(compile.lexer.GetSymbolName(node.symbol)).starts_with("operator"))
        compile.database.RequireServer(kOperatorProcVersion);
    return true;
}

// A null list is an error of the source and not a reason to wait, hence true.
bool CollectBlock(const Generation& compile, const SyntaxNode& block, std::vector<ProcId>* ids) {
    if (ids) return CollectProcDefinitions(compile, block, *ids);
    compile.report.Error(&block, block.Is(Symbol::kProc) ? "procs not allowed here" : "verbs not allowed here");
    return true;
}

// Handles a proc that stands directly in the type. Whether it is a verb is not written there, so
// the flags of the definition it overrides decide which list gets it.
bool CollectOverride(const Generation& compile, const SyntaxNode& proc, std::vector<ProcId>* procs,
                     std::vector<ProcId>* verbs) {
    if (!proc.IsResolved()) return false;
    const EarlierDefinition overridden = ResolveProcDeclaration(compile, proc);
    // With no earlier definition the proc is skipped as done, unless there is one that is not
    // resolved yet.
    if (!overridden.found) return !overridden.notReady;

    if ((proc.Is(Symbol::kNewProc) || proc.Is(Symbol::kDelProc)) && MayBeTurfType(compile.tree, *proc.parent)) {
        compile.report.Diagnostic(&proc, Warning::kFrequentCall, "this proc will be called very frequently");
    }
    if (std::vector<ProcId>* ids = overridden.flags.Has(VarFlag::kVerb) ? verbs : procs) {
        ids->push_back(proc.cell.word);
    } else {
        compile.report.Error(&proc, "undefined proc");
    }
    return true;
}

}  // namespace

// The helpers return true for done, while this returns true for try again. In that case the lists
// may be partly filled and still in source order.
bool CollectTypeProcs(const Generation& compile, const SyntaxNode& type, std::vector<ProcId>* procs,
                      std::vector<ProcId>* verbs) {
    for (const SyntaxNode* child : type.children) {
        if (child->IsProcBlock()) {
            if (!CollectBlock(compile, *child, child->Is(Symbol::kProc) ? procs : verbs)) return true;
        } else if (child->IsProcDefinition() && !CollectOverride(compile, *child, procs, verbs)) {
            return true;
        }
    }
    // Turns the whole list round, ids that were in it before the call included: definitions A, B,
    // C come out as C, B, A.
    if (procs) std::ranges::reverse(*procs);
    if (verbs) std::ranges::reverse(*verbs);
    return false;
}

}  // namespace orvak::builder
