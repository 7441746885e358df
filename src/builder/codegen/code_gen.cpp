/*
 * Drives the building of one proc through the node compilers and the code buffer. Code is added
 * first, from a definition or in pieces, and `Finish` then closes it and fills in `record`.
 */
#include "builder/codegen/code_gen.h"

#include "builder/codegen/expressions/constant_expressions.h"
#include "builder/codegen/node_compiler.h"
#include "builder/codegen/statements/local_declarations.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

/// Room for the code of a short proc, which most are.
constexpr uint32_t kProcWords = 64;

}  // namespace

void CodeGen::CompileProc(const SyntaxNode& definition) {
    code.Reserve(kProcWords);
    CompileBlock(*this, definition);
}

void CodeGen::CompileInitializer(const SyntaxNode& clause) {
    code.NoteSource(compile, clause);
    CompileOnlyArgument(*this, clause.FollowAlias());
}

void CodeGen::EmitConstantTree(Value value) {
    // The qualifier is needed because the member of the same name hides the free function.
    builder::EmitConstantTree(compile.database, code, value);
}

bool CodeGen::CompileListSizes(const SyntaxNode& declaration) {
    return CompileSizedList(*this, declaration);
}

void CodeGen::EmitStoreToGlobal(VarDefId var) {
    code.Emit(Opcode::kStore, VarCode::kGlobal, var);
    code.ForgetCache();
}

void CodeGen::EmitStoreToSrcVar(StringId name) {
    code.Emit(Opcode::kStore, VarCode::kChain, VarCode::kSrc);
    // Written as a text rather than a plain word, so that the name is marked as used when the code
    // is stored.
    code.EmitText(NameToWord(name));
    code.ForgetCache();
}

void CodeGen::Finish() {
    // Labels are resolved before `Store`, which enters the words as they stand.
    flow.labels.Resolve(compile.report, code);
    code.Emit(Opcode::kReturn);
    record.code = code.Store(compile);
    variables.Store(compile, record);
}

}  // namespace orvak::builder
