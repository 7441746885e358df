// Which procs and verbs a type has.

#include <algorithm>

#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/name_lookup.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

constexpr uint32_t kOperatorProcVersion = 512;

/// False when one of them is not resolved.
bool CollectProcDefinitions(const SyntaxNode& node, std::vector<ProcId>& ids) {
    if (!node.IsProcDefinition()) {
        if (node.children.empty()) BuilderError(&node, "expected proc definition");
        return std::ranges::all_of(node.children,
                                   [&](const SyntaxNode* child) { return CollectProcDefinitions(*child, ids); });
    }
    if (!node.IsResolved()) return false;
    ids.push_back(node.cell.word);
    if (ViewOf(Lexer().GetSymbolName(node.symbol)).starts_with("operator"))
        Database().RequireServer(kOperatorProcVersion);
    return true;
}

bool CollectBlock(const SyntaxNode& block, std::vector<ProcId>* ids) {
    if (ids) return CollectProcDefinitions(block, *ids);
    BuilderError(&block, block.Is(Symbol::kProc) ? "procs not allowed here" : "verbs not allowed here");
    return true;
}

bool CollectOverride(const SyntaxNode& proc, std::vector<ProcId>* procs, std::vector<ProcId>* verbs) {
    if (!proc.IsResolved()) return false;
    const EarlierDefinition overridden = ResolveProcDeclaration(proc);
    if (!overridden.found) return !overridden.notReady;

    if ((proc.Is(Symbol::kNewProc) || proc.Is(Symbol::kDelProc)) && MayBeTurfType(*proc.parent)) {
        BuilderDiagnostic(&proc, Warning::kFrequentCall, "this proc will be called very frequently");
    }
    if (std::vector<ProcId>* ids = overridden.flags.Has(VarFlag::kVerb) ? verbs : procs) {
        ids->push_back(proc.cell.word);
    } else {
        BuilderError(&proc, "undefined proc");
    }
    return true;
}

}  // namespace

bool CollectTypeProcs(const SyntaxNode& type, std::vector<ProcId>* procs, std::vector<ProcId>* verbs) {
    for (const SyntaxNode* child : type.children) {
        if (child->IsProcBlock()) {
            if (!CollectBlock(*child, child->Is(Symbol::kProc) ? procs : verbs)) return true;
        } else if (child->IsProcDefinition() && !CollectOverride(*child, procs, verbs)) {
            return true;
        }
    }
    if (procs) std::ranges::reverse(*procs);
    if (verbs) std::ranges::reverse(*verbs);
    return false;
}

}  // namespace orvak::builder
