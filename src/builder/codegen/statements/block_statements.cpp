/*
 * Compiles `if`, `spawn` and `try`, and lists them with the handlers of `switch` and the `rand`
 * statement. Blocks and further clauses are often siblings of the statement's node, so a handler
 * looks ahead with NextSibling and answers with the last node it has dealt with. Forward jumps are
 * written with an open operand, which is patched once the code reaches their target.
 */
#include "builder/codegen/builtin_hooks.h"
#include "builder/codegen/expressions/call_expressions.h"
#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/node_compiler.h"
#include "builder/codegen/statements/branches.h"
#include "builder/codegen/statements/local_declarations.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"

namespace orvak::builder {
namespace {

// A false test jumps to the else block, or past the first block if there is no other. With an else
// block, the first one ends in a jump over it.
void CompileBothBranches(CodeGen& gen, const SyntaxNode& block, const SyntaxNode* otherwise) {
    const std::span<const AccessStep> cachedAtTest = gen.code.CachedOwner();
    const uint32_t ifFalse = gen.code.EmitJump(Opcode::kJumpIfFalse);
    CompileBlock(gen, block);
    if (!otherwise) return gen.code.PatchHere(ifFalse);

    const uint32_t done = gen.code.EmitJump(Opcode::kJump);
    gen.code.PatchHere(ifFalse);
    // The else block is entered straight from the test, so an owner cached inside the first block
    // was never loaded on this path.
    gen.code.SetCachedOwner(cachedAtTest);
    CompileBlock(gen, *otherwise);
    gen.code.PatchHere(done);
}

SyntaxNode& CompileIf(CodeGen& gen, SyntaxNode& node) {
    const std::optional<bool> known = CompileCondition(gen, OnlyArgument(gen.compile, node));
    SyntaxNode* block = ExpectBlockAfter(gen.compile, node, kIfBlockErrors);
    if (!block) return node;
    SyntaxNode* otherwise = NextSibling(*block);
    if (otherwise && !otherwise->Is(Symbol::kElse)) otherwise = nullptr;

    if (otherwise && otherwise->HasLiteral()) gen.compile.report.Error(otherwise, "bad else block");
    if (!otherwise && block->children.empty())
        gen.compile.report.Diagnostic(&node, Warning::kNoEffect, "if statement has no effect");
    // A condition known at compile time leaves at most one branch to compile. If it is false and
    // there is no `else`, no block is written.
    if (!known) {
        CompileBothBranches(gen, *block, otherwise);
    } else if (const SyntaxNode* taken = *known ? block : otherwise) {
        CompileBlock(gen, *taken);
    }
    // The `else` counts as dealt with even if its code was left out.
    return otherwise ? *otherwise : *block;
}

/// The proc, the delay and then the arguments.
void CompileSpawnedCall(CodeGen& gen, const SyntaxNode& node) {
    if (node.children.empty()) gen.compile.report.BadValueError(&node, ValueKind::kProc);
    CompileArgument(gen, node, 0);
    CompileArgument(gen, node, 1);
    CompileArgumentsAndCall(gen, node, 2, Opcode::kSpawnCall);
}

// Without a block after it, `spawn` is a delayed call whose proc is its first argument. With a
// block, a missing delay becomes 0.
SyntaxNode& CompileSpawn(CodeGen& gen, SyntaxNode& node) {
    SyntaxNode* block = NextSibling(node);
    if (!IsBlock(block)) {
        CompileSpawnedCall(gen, node);
        return node;
    }
    CompileOperand(gen, node.children.empty() ? nullptr : OnlyArgument(gen.compile, node), MakeNumberValue(0));
    // The spawning run goes on at afterBlock, while the spawned one passes through the block. It
    // must end at kReturn, or it would run on into the code that follows.
    const uint32_t afterBlock = gen.code.EmitJump(Opcode::kSpawn);
    gen.code.ForgetCache();
    CompileBlock(gen, *block);
    gen.code.Emit(Opcode::kReturn);
    gen.code.PatchHere(afterBlock);
    return *block;
}

/// Takes the exception off the stack.
void CompileCatchVariable(CodeGen& gen, const SyntaxNode& clause) {
    // A bare `catch` must still drop the exception, or it would stay on the stack.
    if (clause.children.empty()) return gen.code.Emit(Opcode::kPop);
    if (clause.children.size() == 1 && IsAssignable(gen.compile.names, *clause.children[0]))
        return CompileStore(gen, *clause.children[0]);
    gen.compile.report.Error(&clause, "bad catch");
}

SyntaxNode& CompileTry(CodeGen& gen, SyntaxNode& node) {
    gen.compile.database.RequireServer(508);
    // Variable declarations may stand between the `try` and its `catch`. They are passed over here
    // and declared in the handler.
    SyntaxNode* clause = NextSibling(node);
    while (clause && clause->Is(Symbol::kVar)) clause = NextSibling(*clause);
    if (!clause || !clause->Is(Symbol::kCatch)) {
        gen.compile.report.Error(&node, "missing catch\n");
        return node;
    }

    const uint32_t handler = gen.code.EmitJump(Opcode::kTry);
    // The depth covers the protected block alone; the catch block is compiled at the outer depth.
    ++gen.flow.tryDepth;
    CompileBlock(gen, node);
    --gen.flow.tryDepth;
    const uint32_t done = gen.code.EmitJump(Opcode::kTryLeave);

    gen.code.PatchHere(handler);
    // These come before the exception is stored, since the catch clause may name one of them.
    for (SyntaxNode* var = NextSibling(node); var != clause; var = NextSibling(*var)) DeclareLocals(gen, *var);
    CompileCatchVariable(gen, *clause);
    SyntaxNode* block = NextSibling(*clause);
    if (IsBlock(block)) {
        CompileBlock(gen, *block);
    } else {
        gen.compile.report.Error(clause, "bad catch block");
    }
    gen.code.PatchHere(done);
    return IsBlock(block) ? *block : *clause;
}

constexpr StatementHandler kHandlers[] = {
    {Symbol::kIf, CompileIf},   {Symbol::kSwitch, CompileSwitch},      {Symbol::kSpawn, CompileSpawn},
    {Symbol::kTry, CompileTry}, {Symbol::kRand, CompileRandStatement},
};

}  // namespace

std::span<const StatementHandler> BlockStatementHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
