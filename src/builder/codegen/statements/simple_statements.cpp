/*
 * Compiles the statements that return, delete, throw, jump or declare, picked from a table by the
 * symbol of their node. A jump does not know its target yet, so it is left with the loop it
 * belongs to, in `breaks` or `continues`, or with the labels. The handlers read the open loops and
 * the try depth from `gen.flow`, so they must run while the loops around them are on that stack.
 * Jumps to labels must also clean up after the loops that they leave.
 */
#include <algorithm>
#include <ranges>

#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/node_compiler.h"
#include "builder/codegen/proc_settings.h"
#include "builder/codegen/statements/local_declarations.h"
#include "builder/database/definition_ops.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/syntax_tree.h"

namespace orvak::builder {
namespace {

Result CompileReturn(CodeGen& gen, SyntaxNode& node, Use) {
    if (node.children.size() > 1) return Fail(gen.compile, node, "invalid expression");
    SyntaxNode* value = GetArgument(node, 0);
    // `return .` gives back what a bare `return` does, so both use the shorter instruction.
    if (!value || IsSingleVar(gen.compile.names, *value, VarCode::kDot)) {
        gen.code.Emit(Opcode::kReturn);
    } else {
        CompileOperand(gen, value);
        gen.code.Emit(Opcode::kReturnValue);
    }
    return Result::kNothing;
}

/// Pushes the variable's value and sets the variable to null.
void CompileTakeValue(CodeGen& gen, SyntaxNode& variable) {
    // A null-safe access such as `a?.b` is compiled twice, once to read and once to store.
    if (IsNullSafeOperator(variable.symbol)) {
        CompileOperand(gen, &variable);
        gen.code.EmitConstant(kNullValue);
        return CompileStore(gen, variable);
    }
    // One place serves both the read and the write, so the path to the variable is compiled once.
    // The old value stays on the stack beneath the null, for the caller's instruction to use.
    Place place(gen, variable);
    place.EmitInstruction(Opcode::kPushVar, Access::kRead);
    gen.code.EmitConstant(kNullValue);
    place.EmitInstruction(Opcode::kStore, Access::kWrite);
}

Result CompileDel(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 1, 1, EmptyArguments::kAllowed)) return Result::kFailed;
    SyntaxNode& operand = node.children[0]->FollowAlias();
    // A variable is emptied before its object is deleted. `args` is kept out of this and compiled
    // as a plain operand, as are expressions that cannot be assigned to.
    if (IsAssignable(gen.compile.names, operand) && !IsSingleVar(gen.compile.names, operand, VarCode::kArgs)) {
        CompileTakeValue(gen, operand);
    } else {
        CompileOperand(gen, &operand);
    }
    gen.code.Emit(Opcode::kDel);
    // Once `src` is deleted the proc ends, so `del src` also writes a return.
    if (IsSingleVar(gen.compile.names, operand, VarCode::kSrc)) gen.code.Emit(Opcode::kReturn);
    return Result::kNothing;
}

Result CompileThrow(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 1, 1)) return Result::kFailed;
    CompileArgument(gen, node, 0);
    gen.code.Emit(Opcode::kThrow);
    return Result::kNothing;
}

uint32_t EmitBreakJump(CodeGen& gen) {
    return gen.code.EmitJump(gen.flow.tryDepth > 0 ? Opcode::kTryLeave : Opcode::kJump);
}

/// A jump that may go backwards, and so counts towards the check for endless loops.
uint32_t EmitRepeatJump(CodeGen& gen) {
    return gen.code.EmitJump(gen.flow.tryDepth > 0 ? Opcode::kTryLeaveLoop : Opcode::kLoopJump);
}

/// Cleans up after every loop that a jump to `destination` leaves.
void EmitJumpOutCleanup(CodeGen& gen, const SyntaxNode& destination) {
    // Goes from the innermost loop outwards and stops at the first whose body is or contains the
    // destination, because that loop keeps running. With three nested loops and a destination in
    // the body of the outermost, the inner two are cleaned up. The loops stay on the stack, as the
    // code after the jump still belongs to them.
    for (const Loop& loop : gen.flow.loops | std::views::reverse) {
        if (loop.body == &destination || loop.body->IsInSubtree(destination)) return;
        EmitLoopCleanup(gen.code, loop);
    }
}

bool NamesLabel(const SyntaxNode& jump) {
    return jump.HasLiteral() || !jump.children.empty();
}

// Null means that the error has been reported already, so callers just give up.
const SyntaxNode* FindLabel(const Generation& compile, const SyntaxNode& jump) {
    const SyntaxNode* label = ResolvePathValue(compile.tree, jump);
    if (!label) compile.report.BadValueError(&jump, ValueKind::kLink);
    return label;
}

/// A path can name a label within a `for` that is not running, and so has nothing on the stack.
bool EntersLoop(const SyntaxNode& jump, const SyntaxNode& label) {
    const SyntaxNode* loopScope = label.FindAncestorWithSymbol(Symbol::kScopeBlock);
    return loopScope && !loopScope->IsInSubtree(jump);
}

Result CompileJumpToLabel(CodeGen& gen, const SyntaxNode& jump, Labels::Point point) {
    const SyntaxNode* label = FindLabel(gen.compile, jump);
    if (!label) return Result::kFailed;
    if (EntersLoop(jump, *label)) gen.compile.report.Error(&jump, "jump failed");
    // The cleanup must come before the jump, since code after it would not run.
    EmitJumpOutCleanup(gen, *label);
    gen.flow.labels.AddJump(jump, *label, point,
                            point == Labels::Point::kEnd ? EmitBreakJump(gen) : EmitRepeatJump(gen));
    return Result::kNothing;
}

Result CompileGoto(CodeGen& gen, SyntaxNode& node, Use) {
    return CompileJumpToLabel(gen, node, Labels::Point::kStart);
}

Result CompileBreak(CodeGen& gen, SyntaxNode& node, Use) {
    if (NamesLabel(node)) return CompileJumpToLabel(gen, node, Labels::Point::kEnd);
    if (gen.flow.loops.empty()) return Fail(gen.compile, node, "not in a loop");
    // No cleanup is written here: the breaks of a loop land just before its own cleanup.
    gen.flow.loops.back().breaks.push_back(EmitBreakJump(gen));
    return Result::kNothing;
}

/// Between a label and its loop may stand the scope of a `for`, or a second label.
bool StandsUnder(const Loop& loop, const SyntaxNode& label) {
    const SyntaxNode& parent = *loop.head->parent;
    return &parent == &label || (!parent.IsAnonymous() && parent.parent == &label);
}

Result CompileContinueOfLabel(CodeGen& gen, const SyntaxNode& node) {
    const SyntaxNode* label = FindLabel(gen.compile, node);
    if (!label) return Result::kFailed;
    // A jump added to an open loop's list below is not passed to the labels, so the use is noted
    // here for both ways.
    gen.flow.labels.MarkUsed(*label);
    if (label->children.empty()) return Fail(gen.compile, node, "label must be associated with a loop");
    const auto loop = std::ranges::find_if(gen.flow.loops, [&](const Loop& open) { return StandsUnder(open, *label); });
    if (loop != gen.flow.loops.end()) {
        // Given the loop's own body, the cleanup covers only the loops within it. This loop's
        // iterator and kept values must survive for its next round.
        EmitJumpOutCleanup(gen, *loop->body);
        loop->continues.push_back(EmitRepeatJump(gen));
        return Result::kNothing;
    }
    // A loop that is not running is entered at its next round, as a `goto` would enter it.
    if (EntersLoop(node, *label)) return Fail(gen.compile, node, "continue failed");
    EmitJumpOutCleanup(gen, *label);
    // The target is the point that `while` and `do` loops give to the labels above them.
    gen.flow.labels.AddJump(node, *label, Labels::Point::kContinue, EmitRepeatJump(gen));
    return Result::kNothing;
}

Result CompileContinue(CodeGen& gen, SyntaxNode& node, Use) {
    if (NamesLabel(node)) return CompileContinueOfLabel(gen, node);
    if (gen.flow.loops.empty()) return Fail(gen.compile, node, "not in a loop");
    // Where this leads is up to the loop: to the step clause in a general `for`, to the test in a
    // `do`, and to the start in the others.
    gen.flow.loops.back().continues.push_back(EmitRepeatJump(gen));
    return Result::kNothing;
}

Result CompileWaitfor(CodeGen& gen, SyntaxNode& node, Use) {
    gen.compile.report.Diagnostic(&node, Warning::kRedundantWaitfor,
                                  "waitfor is now obsolete, since it is the default behavior");
    // The statement is reported as obsolete but still compiled, with its block between the two
    // instructions.
    gen.code.Emit(Opcode::kWaitforBegin);
    CompileBlock(gen, node);
    gen.code.Emit(Opcode::kWaitforEnd);
    return Result::kNothing;
}

Result CompileVar(CodeGen& gen, SyntaxNode& node, Use) {
    DeclareLocals(gen, node);
    return Result::kNothing;
}

Result CompileSet(CodeGen& gen, SyntaxNode& node, Use) {
    CompileSetStatement(gen, node);
    return Result::kNothing;
}

Result CompileStrayElse(CodeGen& gen, SyntaxNode& node, Use) {
    return Fail(gen.compile, node, "'else' clause without preceding 'if' statement");
}

// For nodes that may stand among statements but write no code.
Result CompileNothing(CodeGen&, SyntaxNode&, Use) {
    return Result::kNothing;
}

constexpr NodeHandler kHandlers[] = {
    {Symbol::kReturn, CompileReturn},   {Symbol::kDel, CompileDel},          {Symbol::kThrow, CompileThrow},
    {Symbol::kGoto, CompileGoto},       {Symbol::kBreak, CompileBreak},      {Symbol::kContinue, CompileContinue},
    {Symbol::kWaitfor, CompileWaitfor}, {Symbol::kVar, CompileVar},          {Symbol::kSet, CompileSet},
    {Symbol::kElse, CompileStrayElse},  {Symbol::kShowCode, CompileNothing}, {Symbol::kReturnType, CompileNothing},
};

}  // namespace

std::span<const NodeHandler> SimpleStatementHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
