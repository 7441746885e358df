/*
 * Compiles the looping statements and the `in` operator. A loop marks its start, writes its test
 * or its fetch of the next item, compiles its body through CompileBody, and then patches the jumps
 * that the body left in the Loop's `breaks` and `continues`. During the body the Loop stands on
 * `gen.flow.loops`, where `break` and `continue` find it. A `for` is sorted by its clauses into a
 * general loop, a loop over a source or a loop over the world; the last ends up in the same
 * container loop as a source that is a list. A handler returns the node that its statement ends
 * with, or its own node when the block or test is absent.
 */
#include "builder/codegen/statement_operators.h"

#include <algorithm>
#include <utility>

#include "builder/codegen/expressions/static_types.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/syntax_tree.h"
#include "utils/numbers/conversions.h"

namespace orvak::builder {
namespace {

/// Compiles the body as that of the innermost loop, and hands the loop back with the jumps that wait for it.
Loop CompileBody(CodeGen& gen, Loop loop) {
    const SyntaxNode& body = *loop.body;
    gen.flow.loops.push_back(std::move(loop));
    CompileBlock(gen, body);
    // Statements in the body add their jumps to the entry on the stack, so callers must go on with
    // the returned loop and not with the one they passed in.
    loop = std::move(gen.flow.loops.back());
    gen.flow.loops.pop_back();
    return loop;
}

/// Gives the labels that the loop stands under its continue point, for a `continue` from outside the loop.
void NoteContinuePoint(CodeGen& gen, const SyntaxNode& head, uint32_t position) {
    // Labels can be stacked on one loop, so the walk goes up through each parent that is a defined
    // label and stops at the first that is not.
    for (const SyntaxNode* label = head.parent; label && gen.flow.labels.IsDefined(*label); label = label->parent)
        gen.flow.labels.DefineContinue(*label, position);
}

// The order matters: the jump back comes first, then the point where the breaks land, then the
// cleanup. A failed loop test also waits in `breaks`, so both ways out pass through the cleanup.
void CloseLoop(CodeGen& gen, const Loop& loop, uint32_t start) {
    gen.code.Emit(Opcode::kLoopJump, start);
    gen.code.PatchHere(loop.breaks);
    EmitLoopCleanup(gen.code, loop);
}

SyntaxNode& CompileWhile(CodeGen& gen, SyntaxNode& node) {
    const uint32_t start = gen.code.MarkJumpTarget();
    const std::optional<bool> known = CompileCondition(gen, OnlyArgument(gen.compile, node));
    SyntaxNode* body = ExpectBlockAfter(gen.compile, node, kWhileBlockErrors);
    if (!body) return node;
    // `while(0)` is reported and its body is not compiled, but the body is still returned as the
    // end of the statement.
    if (known == false) {
        gen.compile.report.Diagnostic(&node, Warning::kNoEffect, "while statement has no effect");
        return *body;
    }

    Loop loop{&node, body};
    // A condition known to be true writes no test, so only a jump or a return within the body
    // leaves the loop.
    if (!known) loop.breaks.push_back(gen.code.EmitJump(Opcode::kJumpIfFalse));
    loop = CompileBody(gen, std::move(loop));
    gen.code.Patch(loop.continues, start);
    NoteContinuePoint(gen, node, start);
    CloseLoop(gen, loop, start);
    return *body;
}

// The node is both head and body here, because the test is in the `while` node that follows. The
// body is compiled before that node is looked for.
SyntaxNode& CompileDo(CodeGen& gen, SyntaxNode& node) {
    const uint32_t start = gen.code.MarkJumpTarget();
    const Loop loop = CompileBody(gen, {&node, &node});
    SyntaxNode* test = NextSibling(node);
    if (!test || !test->Is(Symbol::kWhile)) {
        gen.compile.report.Error(&node, "missing while condition\n");
        return node;
    }

    const uint32_t beforeTest = gen.code.MarkJumpTarget();
    gen.code.NoteSource(gen.compile, *test);
    const std::optional<bool> known = CompileCondition(gen, OnlyArgument(gen.compile, *test));
    // A condition known to be false writes no jump back, so the body of `do ... while(0)` runs
    // once. One known to be true needs no test, and then a `continue` goes straight to the start
    // and not to the test.
    if (known != false) gen.code.Emit(known ? Opcode::kLoopJump : Opcode::kLoopJumpIfTrue, start);
    gen.code.Patch(loop.continues, known == true ? start : beforeTest);
    NoteContinuePoint(gen, node, known == true ? start : beforeTest);
    gen.code.PatchHere(loop.breaks);
    return *test;
}

// The flag is cleared first so that what an earlier clause set does not count for this one. A null
// clause, as in `for(;;)`, writes nothing.
void CompileClause(CodeGen& gen, SyntaxNode* clause) {
    gen.statement.hadEffect = false;
    if (clause) CompileNode(gen, *clause, Use::kEffect);
}

/// `for(start; condition; step)`.
void CompileGeneralFor(CodeGen& gen, const SyntaxNode& node, const SyntaxNode& body) {
    // Of `for(var/i; ...)` only the name is left here.
    SyntaxNode* first = GetArgument(node, 0);
    // An unnamed node that resolves to an access path has no work to do, so it is skipped. An
    // assignment or a call is compiled.
    if (first && !(first->IsAnonymous() && GetAccessPath(gen.compile.names, *first))) CompileClause(gen, first);

    const uint32_t start = gen.code.MarkJumpTarget();
    Loop loop{&node, &body};
    if (SyntaxNode* condition = GetArgument(node, 1)) {
        const std::optional<bool> known = CompileCondition(gen, condition);
        // With `known` true no test is needed, so a `known` that holds a value here holds false.
        // That gives a plain jump past the body, which is compiled all the same, since the start
        // clause has to run.
        if (known != true) loop.breaks.push_back(gen.code.EmitJump(known ? Opcode::kJump : Opcode::kJumpIfFalse));
    }
    loop = CompileBody(gen, std::move(loop));
    // A `continue` lands on the step clause. If it went to `start`, the step would be skipped and
    // a counter would stand still.
    gen.code.PatchHere(loop.continues);
    CompileClause(gen, GetArgument(node, 2));
    CloseLoop(gen, loop, start);
}

/// The calls that a loop walks without making their lists.
struct ViewSource {
    Symbol call;
    LoopKind kind;
    // Passed to RequireServer when a loop walks this call.
    uint32_t serverVersion;
};

constexpr ViewSource kViewSources[] = {
    {Symbol::kView, LoopKind::kView, 0},         {Symbol::kOview, LoopKind::kOView, 0},
    {Symbol::kViewers, LoopKind::kViewers, 515}, {Symbol::kOviewers, LoopKind::kOViewers, 515},
    {Symbol::kHearers, LoopKind::kHearers, 515}, {Symbol::kOhearers, LoopKind::kOHearers, 515},
    {Symbol::kRange, LoopKind::kRange, 515},     {Symbol::kOrange, LoopKind::kORange, 515},
};

// How many values are pushed depends on the kind and not on how many the call was given, so places
// left empty are compiled too. A wrong count is reported, but compilation goes on.
LoopKind CompileSourceArguments(CodeGen& gen, SyntaxNode& source, size_t least, size_t most, LoopKind kind) {
    CheckArgumentCount(gen.compile.report, source, least, most, EmptyArguments::kAllowed);
    for (size_t index = 0; index < LoopSourceCount(kind, 0); ++index) CompileArgument(gen, source, index);
    return kind;
}

LoopKind CompileNumbers(CodeGen& gen, SyntaxNode& range) {
    CompileSourceArguments(gen, range, 2, 3, LoopKind::kNumbers);
    if (range.children.size() < 3) return LoopKind::kNumbers;
    // The step must be compiled before it is known to be constant. In `1 to 10 step 1` it turns
    // out to be 1, so its code is taken back and the simpler kind without a step is used.
    const CodeBuffer::Mark beforeStep = gen.code.SaveMark();
    if (CompileArgument(gen, range, 2) != MakeNumberValue(1)) return LoopKind::kNumbersWithStep;
    gen.code.RestoreMark(beforeStep);
    return LoopKind::kNumbers;
}

/// The sources that both a loop and the `in` operator know.
LoopKind CompileSearchableSource(CodeGen& gen, SyntaxNode& source) {
    if (source.Is(Symbol::kTo)) return CompileNumbers(gen, source);
    // A `block` with more than two arguments is not taken here. CompileLoopSource catches it first
    // for loops, while for the `in` operator it is compiled as an ordinary operand.
    if (source.Is(Symbol::kBlock) && source.children.size() <= 2) {
        return CompileSourceArguments(gen, source, 2, 6, LoopKind::kBlock);
    }
    CompileOperand(gen, &source);
    return LoopKind::kList;
}

LoopKind CompileLoopSource(CodeGen& gen, SyntaxNode& source) {
    const auto* view = std::ranges::find(kViewSources, source.symbol, &ViewSource::call);
    if (view != std::end(kViewSources)) {
        gen.compile.database.RequireServer(view->serverVersion);
        return CompileSourceArguments(gen, source, 0, 2, view->kind);
    }
    if (source.Is(Symbol::kBlock) && source.children.size() > 2) {
        gen.compile.database.RequireServer(515);
        return CompileSourceArguments(gen, source, 2, 6, LoopKind::kBlockXyz);
    }
    return CompileSearchableSource(gen, source);
}

/// The variable of a loop over a container, and which items it is given.
struct LoopVariable {
    SyntaxNode* node = nullptr;
    InputTypes filter;
    std::optional<Value> type;  ///< What items must be besides passing the filter.
    bool holdsAtoms = true;
};

// Nodes are compared by identity, so just the four root types match. A type derived from `/obj`
// does not, and needs a type test for each item.
bool IsNamedByFilter(const Generation& compile, const SyntaxNode* type) {
    const RootTypes& roots = compile.tree.types;
    return type == roots.mob || type == roots.obj || type == roots.turf || type == roots.area;
}

// Splits `x as filter` into its parts, and settles whether the filter alone can choose the items.
// For a variable declared `/obj` it can, so `type` is cleared. For a type below `/obj` the filter
// lets objs through and `type` stays, which makes the container loop test each item.
LoopVariable ReadLoopVariable(CodeGen& gen, SyntaxNode& operand) {
    SyntaxNode& clause = operand.FollowAlias();
    const bool hasFilter = clause.Is(Symbol::kAs) && clause.children.size() == 2;
    LoopVariable variable;
    variable.node = hasFilter ? clause.children[0] : &clause;

    const VarType declared = DeclaredTypeOf(gen.compile.names, *variable.node);
    const VarFlags otherKinds{VarFlag::kClient, VarFlag::kSavefile, VarFlag::kList, VarFlag::kWorld, VarFlag::kDatum};
    variable.type = declared.AsValue();
    // A variable without a declared type counts as one that holds atoms.
    variable.holdsAtoms = !variable.type || !declared.flags.Has(otherKinds);
    if (hasFilter) {
        const Value filter = CompileConstantOf(gen, clause.children[1]).value_or(kNullValue);
        if (!filter.IsNumber()) gen.compile.report.Error(&clause, "bad type");
        variable.filter = InputTypes::FromBits(FloatToU32Clamped(ValueToFloat(filter)));
    } else if (variable.holdsAtoms) {
        variable.filter = AtomInputTypesOf(declared.flags);
    }

    const bool filterSuffices = !hasFilter && variable.holdsAtoms && IsNamedByFilter(gen.compile, declared.type);
    // An explicit `as` filter keeps the type test, even for a root type, unless the filter accepts
    // anything.
    if (filterSuffices || variable.filter.Has(InputType::kAnything)) variable.type.reset();
    return variable;
}

void CompileCountingLoop(CodeGen& gen, Loop loop, const SyntaxNode& variable, LoopKind kind) {
    const bool hasStep = kind == LoopKind::kNumbersWithStep;
    // The range's two bounds, and the step if there is one, are recorded as values that the loop
    // keeps, for the cleanup at its exits.
    loop.keptValues = hasStep ? 3 : 2;
    gen.code.Emit(hasStep ? Opcode::kRangeStepLoopBegin : Opcode::kRangeLoopBegin);

    const uint32_t start = gen.code.MarkJumpTarget();
    Place place(gen, variable);
    // The jump and the variable's reference are both operands of the instruction, in this order,
    // so nothing may be emitted between them.
    loop.breaks.push_back(gen.code.EmitJump(hasStep ? Opcode::kRangeStepLoopNext : Opcode::kRangeLoopNext));
    place.EmitReference(Access::kReadWrite);

    loop = CompileBody(gen, std::move(loop));
    gen.code.Patch(loop.continues, start);
    CloseLoop(gen, loop, start);
}

void CompileContainerLoop(CodeGen& gen, Loop loop, const LoopVariable& variable, LoopKind kind) {
    loop.hasIterator = true;
    // This loop is not yet on the stack, so the search sees only the loops around it. It looks at
    // all of them, since a `while` may stand between two container loops.
    loop.savedIterator = std::ranges::any_of(gen.flow.loops, &Loop::hasIterator);
    if (loop.savedIterator) gen.code.Emit(Opcode::kIteratorSave);
    gen.code.Emit(Opcode::kListLoopBegin, kind, static_cast<uint16_t>(variable.filter.Bits()));

    const uint32_t start = gen.code.MarkJumpTarget();
    gen.code.Emit(Opcode::kListLoopNext);
    // The store comes before the test for the end, so the variable is also written in the round
    // that finds no more items.
    CompileStore(gen, *variable.node, Access::kReadWrite);
    loop.breaks.push_back(gen.code.EmitJump(Opcode::kJumpIfFalse));
    if (variable.type) {
        CompileOperand(gen, variable.node);
        gen.code.EmitConstant(*variable.type);
        // An item of the wrong type jumps back to `start`, where the next one is fetched, and the
        // body never sees it.
        gen.code.Emit(Opcode::kIsType, Opcode::kTest, Opcode::kLoopJumpIfFalse, start);
    }

    loop = CompileBody(gen, std::move(loop));
    gen.code.Patch(loop.continues, start);
    CloseLoop(gen, loop, start);
}

/// `for(x in source)` and `for(x = a to b)`.
void CompileLoopOverSource(CodeGen& gen, Loop loop, const SyntaxNode& clause) {
    const LoopKind kind = CompileLoopSource(gen, clause.children[1]->FollowAlias());
    const LoopVariable variable = ReadLoopVariable(gen, *clause.children[0]);
    // A range of numbers uses just the variable's node; its filter and type play no part.
    if (kind == LoopKind::kNumbers || kind == LoopKind::kNumbersWithStep) {
        CompileCountingLoop(gen, std::move(loop), *variable.node, kind);
    } else {
        CompileContainerLoop(gen, std::move(loop), variable, kind);
    }
}

/// `for(x)`: the world's atoms, or else all objects of the variable's type.
void CompileLoopOverWorld(CodeGen& gen, Loop loop, SyntaxNode& clause) {
    gen.code.Emit(Opcode::kPushVar, VarCode::kWorld);
    LoopVariable variable = ReadLoopVariable(gen, clause);
    if (!variable.holdsAtoms) {
        // The type is read again because an `as` filter that accepts anything has cleared
        // `variable.type`. It has a value here, since `holdsAtoms` is false only for a variable
        // with a declared type. The pushed type replaces the filter and the test of each item.
        gen.code.EmitConstant(*DeclaredTypeOf(gen.compile.names, *variable.node).AsValue());
        variable.filter = InputTypes::FromBits(kLoopFilterByType);
        variable.type.reset();
    }
    CompileContainerLoop(gen, std::move(loop), variable, LoopKind::kList);
}

// `x in list` and `i = 1 to 5` name a source, but `i = 5` does not.
bool NamesSource(const SyntaxNode& clause) {
    if (clause.children.size() != 2) return false;
    return clause.Is(Symbol::kIn) || (clause.Is(Symbol::kAssign) && clause.children[1]->FollowAlias().Is(Symbol::kTo));
}

SyntaxNode& CompileFor(CodeGen& gen, SyntaxNode& node) {
    const bool hasOneClause = node.children.size() == 1;
    if (node.children.size() > 3) gen.compile.report.Error(&node, "too many args");
    if (hasOneClause && !NextSibling(node)) gen.compile.report.Error(&node, "malformed for statement");
    SyntaxNode* body = ExpectBlockAfter(gen.compile, node, kForBlockErrors);
    if (!body) return node;

    // Only a single clause can name a source or a bare variable, so `for(i = 1; i < 5; i++)`
    // always becomes a general loop.
    SyntaxNode* clause = hasOneClause ? &node.children[0]->FollowAlias() : nullptr;
    if (clause && NamesSource(*clause)) {
        CompileLoopOverSource(gen, {&node, body}, *clause);
    } else if (clause && (clause->Is(Symbol::kAs) || (clause->IsAnonymous() && clause->HasLiteral()))) {
        CompileLoopOverWorld(gen, {&node, body}, *clause);
    } else {
        CompileGeneralFor(gen, node, *body);
    }
    return *body;
}

constexpr StatementHandler kHandlers[] = {
    {Symbol::kWhile, CompileWhile},
    {Symbol::kDo, CompileDo},
    {Symbol::kFor, CompileFor},
};

}  // namespace

Result CompileMembershipTest(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    SyntaxNode& source = node.children[1]->FollowAlias();
    const LoopKind kind = CompileSearchableSource(gen, source);
    // CompileNumbers has already dropped a constant step of 1, so `x in 1 to 10 step 1` passes and
    // a step of 2 is refused.
    if (kind == LoopKind::kNumbersWithStep) return Fail(gen.compile, source, "step not allowed here");
    CompileArgument(gen, node, 0);
    gen.code.Emit(Opcode::kInList, kind);
    return Result::kFlagCall;
}

std::span<const StatementHandler> LoopHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
