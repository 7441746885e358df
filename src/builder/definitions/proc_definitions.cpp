/*
 * Takes one proc through checking, compiling and storing under its reserved id. DefineProc passes
 * a single CodeGen through the steps: the override check may fill its record from the overridden
 * proc, compiling builds on that, and the finished record goes into the database. A false result
 * comes from the override check, before anything is compiled or stored, so the caller can try
 * again later. An error found by the checks does not keep the proc from being compiled.
 */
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

void ReportConflict(const Generation& compile, const SyntaxNode& proc, const SyntaxNode* earlier, const char* here,
                    const char* there, const char* builtin) {
    // The second message depends on Error returning true for the first, and a built-in proc has no
    // node to point at.
    if (compile.report.Error(&proc, "%s", earlier ? here : builtin) && earlier)
        compile.report.Error(earlier, "%s", there);
}

/// False while the overridden proc is not compiled.
bool InheritSettings(const Generation& compile, const SyntaxNode& proc, const SyntaxNode& overridden, CodeGen& code) {
    const ProcRecord* record = compile.database.GetProc(overridden.cell.word);
    if (!record) return false;
    // The whole record is copied before compiling, so what the override leaves alone, such as the
    // name, carries over.
    code.record = *record;

    // An override has no block of its own, so whether it is a verb is read from the block of the
    // proc it overrides.
    const SyntaxNode* block = BlockOf(overridden);
    code.isVerb = block && block->Is(Symbol::kVerb);
    // Indexes can be compared between siblings only: an override at index 2 precedes a block at
    // index 5 under the same parent.
    if (block && block->parent == proc.parent && block->index > proc.index &&
        compile.report.Diagnostic(&proc, Warning::kOverrideBeforeDef, "procedure override precedes definition")) {
        compile.report.Diagnostic(&overridden, Warning::kOverrideBeforeDef, "definition is here");
    }
    return true;
}

/// False while it has to wait.
bool CheckProcOverride(const Generation& compile, const SyntaxNode& proc, CodeGen& code) {
    const EarlierDefinition earlier = ResolveProcDeclaration(compile, proc);
    if (earlier.notReady) return false;

    if (const SyntaxNode* block = BlockOf(proc)) {
        code.isVerb = block->Is(Symbol::kVerb);
        if (earlier.found) {
            ReportConflict(compile, proc, earlier.node, "duplicate definition", "previous definition",
                           "duplicate definition (conflicts with built-in proc)");
        }
    } else if (!earlier.found) {
        compile.report.Error(&proc, "undefined proc");
    } else if (earlier.flags.Has(VarFlag::kFinal)) {
        ReportConflict(compile, proc, earlier.node, "override not allowed", "final definition",
                       "override of final definition (conflicts with built-in proc)");
    } else if (earlier.node) {
        return InheritSettings(compile, proc, *earlier.node, code);
    }
    return true;
}

void CheckPlacement(const Generation& compile, const SyntaxNode& proc) {
    // Starts at the proc itself and climbs to the root. One enclosing block is normal and an
    // override has none; a verb block nested in a proc block makes two, which is an error.
    int blocks = 0;
    for (const SyntaxNode* node = &proc; node; node = node->parent) {
        if (node->IsProcBlock() || node->Is(Symbol::kVar)) ++blocks;
    }
    if (blocks > 1) compile.report.Error(&proc, "definition out of place (bad indentation?)");
    if (!IsValidProcName(proc.symbol)) compile.report.Error(&proc, "invalid proc name: reserved word");
}

}  // namespace

bool DefineProc(const Generation& compile, const SyntaxNode& proc, PublicSymbols& publics) {
    CodeGen code(compile);
    if (!CheckProcOverride(compile, proc, code)) return false;
    CheckPlacement(compile, proc);
    code.CompileProc(proc);
    code.Finish();

    code.record.path = EnterText(compile.database, compile.report, GetPathString(compile.lexer, proc), Keep::kAlways);
    // A name inherited from the overridden proc is kept, while the path set above is this
    // definition's own.
    if (code.record.name == kNoId && !proc.IsAnonymous()) {
        code.record.name =
            EnterProcName(compile.database, compile.report, compile.lexer.GetSymbolName(proc.symbol), Keep::kAlways);
    }
    if (proc.cell.word != kNoId) compile.database.AddProcAt(proc.cell.word, code.record);
    if (code.isPublic) publics.Add(proc);
    return true;
}

}  // namespace orvak::builder
