#include "builder/definitions/proc_definitions.h"

#include "builder/codegen/code_gen.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/definitions/public_symbols.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/name_lookup.h"
#include "builder/syntax/declarations.h"

namespace orvak::builder {
namespace {

/// The nearest `proc` or `verb` above the definition. An override has none.
const SyntaxNode* BlockOf(const SyntaxNode& proc) {
    const SyntaxNode* node = proc.parent;
    while (node && !node->IsProcBlock()) node = node->parent;
    return node;
}

void ReportConflict(const SyntaxNode& proc, const SyntaxNode* earlier, const char* here, const char* there,
                    const char* builtin) {
    if (BuilderError(&proc, "%s", earlier ? here : builtin) && earlier) BuilderError(earlier, "%s", there);
}

/// False while the overridden proc is not compiled.
bool InheritSettings(const SyntaxNode& proc, const SyntaxNode& overridden, CodeGen& code) {
    const ProcRecord* record = Database().GetProc(overridden.cell.word);
    if (!record) return false;
    code.record = *record;

    const SyntaxNode* block = BlockOf(overridden);
    code.isVerb = block && block->Is(Symbol::kVerb);
    if (block && block->parent == proc.parent && block->index > proc.index &&
        BuilderDiagnostic(&proc, Warning::kOverrideBeforeDef, "procedure override precedes definition")) {
        BuilderDiagnostic(&overridden, Warning::kOverrideBeforeDef, "definition is here");
    }
    return true;
}

/// False while it has to wait.
bool CheckProcOverride(const SyntaxNode& proc, CodeGen& code) {
    const EarlierDefinition earlier = ResolveProcDeclaration(proc);
    if (earlier.notReady) return false;

    if (const SyntaxNode* block = BlockOf(proc)) {
        code.isVerb = block->Is(Symbol::kVerb);
        if (earlier.found) {
            ReportConflict(proc, earlier.node, "duplicate definition", "previous definition",
                           "duplicate definition (conflicts with built-in proc)");
        }
    } else if (!earlier.found) {
        BuilderError(&proc, "undefined proc");
    } else if (earlier.flags.Has(VarFlag::kFinal)) {
        ReportConflict(proc, earlier.node, "override not allowed", "final definition",
                       "override of final definition (conflicts with built-in proc)");
    } else if (earlier.node) {
        return InheritSettings(proc, *earlier.node, code);
    }
    return true;
}

void CheckPlacement(const SyntaxNode& proc) {
    int blocks = 0;
    for (const SyntaxNode* node = &proc; node; node = node->parent) {
        if (node->IsProcBlock() || node->Is(Symbol::kVar)) ++blocks;
    }
    if (blocks > 1) BuilderError(&proc, "definition out of place (bad indentation?)");
    if (!IsValidProcName(proc.symbol)) BuilderError(&proc, "invalid proc name: reserved word");
}

}  // namespace

bool DefineProc(const SyntaxNode& proc, PublicSymbols& publics) {
    CodeGen code;
    if (!CheckProcOverride(proc, code)) return false;
    CheckPlacement(proc);
    code.CompileProc(proc);
    code.Finish();

    code.record.path = EnterText(proc.GetPathString(), Keep::kAlways);
    if (code.record.name == kNoId && !proc.IsAnonymous()) {
        code.record.name = EnterProcName(Lexer().GetSymbolName(proc.symbol), Keep::kAlways);
    }
    if (proc.cell.word != kNoId) Database().AddProcAt(proc.cell.word, code.record);
    if (code.isPublic) publics.Add(proc);
    return true;
}

}  // namespace orvak::builder
