/*
 * Walks the syntax tree of a proc body and writes its code by passing each node to the handler of
 * its symbol. `CompileBlock` steps through statements, and expressions go down through
 * `CompileNode`, whose handlers call back into it for their operands. The `Result` that a handler
 * returns decides whether a value is pushed, popped or warned about. `gen.statement.hadEffect`
 * links the nodes of a statement: it is cleared at the start and set as parts with an effect are
 * compiled. The operand helpers mark the code buffer first, so that a constant can be recognised
 * in the code just written and cut out again.
 */
#include "builder/codegen/node_compiler.h"

#include <array>

#include "builder/codegen/builtin_hooks.h"
#include "builder/codegen/expressions/constant_expressions.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/names/constants.h"
#include "world_format/code/var_reference.h"

namespace orvak::builder {
namespace {

// Null pointers stand for a symbol without a handler of that kind. `CompileStatement` tries
// `statement` before it considers `node`.
struct Handlers {
    decltype(NodeHandler::compile) node = nullptr;
    decltype(StatementHandler::compile) statement = nullptr;
};

using HandlerTable = std::array<Handlers, kPredefinedSymbolCount + 1>;

// The member initialisers of `Handlers` start each entry as null, so a symbol that no group lists
// stays without a handler. If two node groups listed the same symbol, the later one would win.
HandlerTable MakeHandlerTable() {
    HandlerTable table;
    for (const auto group : {OperatorHandlers(), AssignmentHandlers(), MemberHandlers(), ProcCallHandlers(),
                             SimpleStatementHandlers(), BuiltinCallHandlers()}) {
        for (const NodeHandler& handler : group) table[ToUnderlying(handler.symbol)].node = handler.compile;
    }
    for (const auto group : {BlockStatementHandlers(), LoopHandlers()}) {
        for (const StatementHandler& handler : group) table[ToUnderlying(handler.symbol)].statement = handler.compile;
    }
    return table;
}

// The table is built once, on the first call. Symbols above the predefined ones are not looked up
// and get two null pointers, which is how a label name is told from a keyword.
Handlers HandlersOf(Symbol symbol) {
    static const HandlerTable table = MakeHandlerTable();
    return symbol <= kLastPredefinedSymbol ? table[ToUnderlying(symbol)] : Handlers{};
}

// The access path is tried before the constant, and an empty leaf counts as null. `kSelection`
// makes a lone variable or constant used as a statement get popped and warned about.
Result CompileLeaf(CodeGen& gen, SyntaxNode& leaf) {
    if (const AccessPath* path = GetAccessPath(gen.compile.names, leaf)) {
        EmitPathInstruction(gen, Opcode::kPushVar, leaf, *path);
    } else if (const std::optional<Value> constant = leaf.IsEmpty() ? kNullValue : CellConstant(leaf)) {
        gen.code.EmitConstant(*constant);
    } else {
        return Fail(gen.compile, leaf, "invalid expression");
    }
    return Result::kSelection;
}

Result RunHandler(CodeGen& gen, SyntaxNode& node, Use use) {
    if (node.IsAnonymous()) return CompileLeaf(gen, node);
    gen.code.NoteSource(gen.compile, node);
    const auto handler = HandlersOf(node.symbol).node;
    return handler ? handler(gen, node, use) : Fail(gen.compile, node, "invalid expression");
}

void WarnOfNoEffect(const Generation& compile, const SyntaxNode& node, const char* message) {
    compile.report.Diagnostic(&node, Warning::kNoEffect, "%s", message);
}

// Expects `hadEffect` to tell only what the operands did. For `a + b` it is false and the whole
// statement is reported; for `a + f()` the call has set it, so only the operation is reported. A
// test leaves its answer in the flag, so there is nothing to pop.
void DiscardResult(CodeGen& gen, const SyntaxNode& node, Result result) {
    const bool hadEffect = gen.statement.hadEffect;
    const bool isPure = result == Result::kOperation || result == Result::kSelection;
    if (isPure || result == Result::kCall) gen.code.Emit(Opcode::kPop);

    if (isPure && !hadEffect) WarnOfNoEffect(gen.compile, node, "statement has no effect");
    if (result == Result::kOperation && hadEffect) WarnOfNoEffect(gen.compile, node, "operation has no effect here");
    if (result == Result::kTest && !hadEffect) WarnOfNoEffect(gen.compile, node, "code has no effect");
}

void DeliverResult(CodeGen& gen, const SyntaxNode& node, Result result) {
    switch (result) {
        case Result::kTest:
        case Result::kFlagCall: return gen.code.EmitPushFlag();
        case Result::kModification:
            gen.compile.database.RequireServer(512);
            return gen.code.Emit(Opcode::kPushAssigned);
        case Result::kNothing: gen.compile.report.Error(&node, "missing expression"); [[fallthrough]];
        // Something that is no constant, so that nothing is folded or warned about on account of an error.
        case Result::kFailed: return gen.code.Emit(Opcode::kPushVar, VarCode::kDot);
        default: return;
    }
}

// Code that may have run any proc makes the cache stale, while a modification or `kAsUsed` leaves
// it alone. A failure counts as an effect too, which keeps an error from causing a second
// complaint about a statement without effect.
void NoteEffects(CodeGen& gen, Result result) {
    if (result == Result::kOperation || result == Result::kSelection || result == Result::kTest) return;
    gen.statement.hadEffect = true;
    if (result != Result::kModification && result != Result::kAsUsed) gen.code.ForgetCache();
}

// Reached by a named statement that has no handler and is no operator. A label with children also
// gets an end, defined after their code has been written.
void CompileLabel(CodeGen& gen, const SyntaxNode& label) {
    if (label.HasLiteral()) gen.compile.report.Error(&label, "bad instruction");
    gen.flow.labels.Define(label, gen.code.MarkJumpTarget());
    if (label.children.empty()) return;
    CompileBlock(gen, label);
    gen.flow.labels.DefineEnd(label, gen.code.MarkJumpTarget());
}

/// Answers with the last node of the statement.
SyntaxNode& CompileStatement(CodeGen& gen, SyntaxNode& node) {
    gen.statement.hadEffect = false;
    gen.code.NoteSource(gen.compile, node);
    const Handlers handlers = HandlersOf(node.symbol);
    // The node answered may be a later sibling, such as the block after the keyword, and
    // `CompileBlock` goes on behind it.
    if (handlers.statement) return handlers.statement(gen, node);

    // Must come before the test for anonymous nodes, since a block is anonymous as well and would
    // be compiled as a leaf.
    if (IsBlock(&node) || node.Is(Symbol::kScopeBlock)) {
        CompileBlock(gen, node);
    } else if (node.IsAnonymous() || handlers.node || IsOperator(node.symbol)) {
        CompileNode(gen, node, Use::kEffect);
    } else {
        CompileLabel(gen, node);
    }
    return node;
}

}  // namespace

void CompileBlock(CodeGen& gen, const SyntaxNode& block) {
    for (size_t index = 0; index < block.children.size() && !gen.compile.report.IsHalted();) {
        // If a statement at index 2 answers with the node at index 4, the walk goes on at 5. A
        // handler must answer with its own node or a later one of this block, or the loop would go
        // back.
        index = CompileStatement(gen, *block.children[index]).index + 1;
    }
}

void CompileNode(CodeGen& gen, SyntaxNode& operand, Use use) {
    SyntaxNode& node = operand.FollowAlias();
    const Result result = RunHandler(gen, node, use);
    if (use == Use::kValue) {
        DeliverResult(gen, node, result);
    } else {
        DiscardResult(gen, node, result);
    }
    // Has to follow `DiscardResult`, which would otherwise take this node's own effect for one of
    // its operands.
    NoteEffects(gen, result);
}

std::optional<Value> CompileOperand(CodeGen& gen, SyntaxNode* operand, Value fallback) {
    const CodeBuffer::Mark start = gen.code.SaveMark();
    if (operand && !operand->FollowAlias().IsEmpty()) {
        CompileNode(gen, *operand, Use::kValue);
    } else {
        gen.code.EmitConstant(fallback);
    }
    return EvaluatePlainConstant(gen.compile.database, gen.code.Since(start));
}

std::optional<Value> CompileArgument(CodeGen& gen, const SyntaxNode& call, size_t index, Value fallback) {
    return CompileOperand(gen, GetArgument(call, index), fallback);
}

// An empty argument is pushed as null and counted. With five children and `first` = 2, indices 2
// to 4 are pushed and the answer is 3. The count can fall short when the report is halted.
size_t CompileArguments(CodeGen& gen, const SyntaxNode& call, size_t first) {
    size_t count = 0;
    for (; first + count < call.children.size() && !gen.compile.report.IsHalted(); ++count)
        CompileArgument(gen, call, first + count);
    return count;
}

std::optional<Value> CompileOnlyArgument(CodeGen& gen, const SyntaxNode& node) {
    // After an error the operand is null, so a null constant is pushed and the stack stays
    // balanced.
    return CompileOperand(gen, OnlyArgument(gen.compile, node));
}

std::optional<Value> CompileConstantOf(CodeGen& gen, SyntaxNode* operand) {
    const CodeBuffer::Mark start = gen.code.SaveMark();
    const std::optional<Value> value = CompileOperand(gen, operand);
    // The code is cut back even when the operand is no constant. Errors reported on the way
    // remain.
    gen.code.RestoreMark(start);
    return value;
}

void ReplaceWithConstant(CodeGen& gen, CodeBuffer::Mark start, Value value) {
    gen.code.RestoreMark(start);
    gen.code.EmitConstant(value);
}

std::optional<bool> CompileCondition(CodeGen& gen, SyntaxNode* operand) {
    const CodeBuffer::Mark start = gen.code.SaveMark();
    const std::optional<Value> constant = CompileOperand(gen, operand);
    if (!constant) {
        gen.code.EmitTest();
        return std::nullopt;
    }
    gen.code.RestoreMark(start);
    return ValueIsTrue(*constant);
}

SyntaxNode* OnlyArgument(const Generation& compile, const SyntaxNode& node) {
    if (node.children.size() == 1) return node.children[0];
    compile.report.Error(&node, node.children.empty() ? "missing expression" : "extra args");
    return nullptr;
}

SyntaxNode* ArglistAt(Reporter& report, const SyntaxNode& call, size_t index) {
    if (index >= call.children.size()) return nullptr;
    SyntaxNode& argument = call.children[index]->FollowAlias();
    return argument.Is(Symbol::kArglist) && CheckArgumentCount(report, argument, 1, 1) ? argument.children[0] : nullptr;
}

// The node must have a parent, which is not checked. The last child has no next sibling and gives
// null.
SyntaxNode* NextSibling(const SyntaxNode& node) {
    const ChildList& siblings = node.parent->children;
    const size_t next = size_t{node.index} + 1;
    return next < siblings.size() ? siblings[next] : nullptr;
}

SyntaxNode* ExpectBlockAfter(const Generation& compile, const SyntaxNode& head, BlockErrors errors) {
    SyntaxNode* next = NextSibling(head);
    if (IsBlock(next)) return next;
    // The error points at the node found in place of the block, or at the head when nothing
    // follows.
    compile.report.Error(next ? next : &head, "%s", next ? errors.bad : errors.missing);
    return nullptr;
}

Result Fail(const Generation& compile, const SyntaxNode& node, const char* message) {
    compile.report.Error(&node, "%s", message);
    return Result::kFailed;
}

}  // namespace orvak::builder
