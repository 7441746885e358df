/*
 * Holds the code generators for built-in calls that need more than a fixed instruction, and the
 * table that maps each call's symbol to its handler. A typical handler checks the argument count,
 * pushes the operands in the order that the instruction takes them, and emits the opcode. The
 * `Result` it returns tells the caller what kind of outcome the code leaves, such as a value, a
 * test or nothing. After a wrong count it reports an error and returns the failure from there.
 */
#include "builder/builtin_calls/special_calls.h"

#include <algorithm>

#include "builder/builtin_calls/call_forms.h"
#include "builder/codegen/expressions/call_expressions.h"
#include "builder/codegen/expressions/operator_expressions.h"
#include "builder/codegen/expressions/static_types.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/proc_settings.h"
#include "builder/codegen/statements/output_statements.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

// Raw text needs no formatting, so its argument is compiled as it stands; other text goes through
// a format instruction.
Result CompileText(CodeGen& gen, SyntaxNode& call, Use) {
    if (IsRawText(call)) {
        CompileArgument(gen, call, 0);
    } else {
        EmitFormatString(gen, call, Opcode::kFormat);
    }
    return Result::kOperation;
}

// The type goes onto the stack before the arguments. After `kNew` the buffer no longer assumes
// that the chain register holds the owner it held before.
void CompileNewOf(CodeGen& gen, const SyntaxNode& call, Value type) {
    gen.code.EmitConstant(type);
    CompileArgumentsAndCall(gen, call, 0, Opcode::kNew);
    gen.code.ForgetCache();
}

/// `sound` and `icon`.
template <StringId kTypePath>
Result CompileNewByPath(CodeGen& gen, SyntaxNode& call, Use) {
    CompileNewOf(gen, call, {ValueTag::kString, kTypePath});
    return Result::kOperation;
}

Result CompileFile(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 1, 1)) return Result::kFailed;
    CompileNewOf(gen, call, {ValueTag::kFile, 0});
    return Result::kOperation;
}

Result CompileGenerator(CodeGen& gen, SyntaxNode& call, Use) {
    gen.compile.database.RequireServer(514);
    if (!HasArguments(gen.compile.report, call, 1, kNoMaximum)) return Result::kFailed;
    CompileNewOf(gen, call, {ValueTag::kString, FixedName::kGeneratorPath});
    return Result::kCall;
}

// Each argument is a type, and its new object takes its place on the stack, so `kList` finds as
// many values as there were arguments. The cache is dropped inside the loop because the next type
// is compiled after a `kNew`.
Result CompileNewList(CodeGen& gen, SyntaxNode& call, Use) {
    for (SyntaxNode* type : call.children) {
        CompileOperand(gen, type);
        gen.code.Emit(Opcode::kNew, 0);
        gen.code.ForgetCache();
    }
    gen.code.Emit(Opcode::kList, call.children.size());
    return Result::kCall;
}

bool IsAssociation(const SyntaxNode* item) {
    return item->FollowAlias().Is(Symbol::kAssign);
}

/// In a list with associations, an item without a key is given its position as one.
void CompileListPair(CodeGen& gen, SyntaxNode& item) {
    if (!IsAssociation(&item)) {
        // `index` counts from 0 and list positions from 1, so the first item gets key 1 and the
        // third gets key 3.
        gen.code.EmitConstant(MakeNumberValue(static_cast<float>(item.index + 1)));
        CompileOperand(gen, &item);
    } else if (HasArguments(gen.compile.report, item.FollowAlias(), 2, 2)) {
        CompileArguments(gen, item.FollowAlias());
    }
}

Result CompileList(CodeGen& gen, SyntaxNode& call, Use) {
    // One association makes the whole list associative: each item then pushes a key and a value,
    // and the count is that of pairs, not of pushed values.
    if (std::ranges::any_of(call.children, IsAssociation)) {
        for (SyntaxNode* item : call.children) CompileListPair(gen, *item);
        gen.code.Emit(Opcode::kAssocList, call.children.size());
    } else {
        const size_t count = CompileArguments(gen, call);
        // Only the very call noted in the statement state may use the scratch list. An associative
        // list is built anew even then.
        gen.code.Emit(gen.statement.scratchListCall == &call ? Opcode::kListTemp : Opcode::kList, count);
    }
    return Result::kOperation;
}

/// The last argument is the value, and a name before it may be left out.
void CompileStatLine(CodeGen& gen, const SyntaxNode& call, size_t first) {
    // Keeps the operand count fixed: a lone value is pushed as null and value, so the instruction
    // finds a name slot either way.
    if (call.children.size() == first + 1) gen.code.EmitConstant(kNullValue);
    CompileArguments(gen, call, first);
}

Result CompileStat(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 1, 2)) return Result::kFailed;
    CompileStatLine(gen, call, 0);
    gen.code.Emit(Opcode::kStat);
    return Result::kNothing;
}

// With one argument only the panel is named, and the call has a result. With two or three, the
// panel is followed by a name, or null, and a value, and the call gives nothing.
Result CompileStatPanel(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 1, 3)) return Result::kFailed;
    CompileArgument(gen, call, 0);
    if (call.children.size() == 1) {
        gen.code.Emit(Opcode::kStatPanel);
        return Result::kFlagCall;
    }
    CompileStatLine(gen, call, 1);
    gen.code.Emit(Opcode::kStatPanelLine);
    return Result::kNothing;
}

Result CompileLocate(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 0, 3)) return Result::kFailed;
    if (call.children.size() == 3) {
        CompileFixedCall(gen, call, Opcode::kLocateXyz);
        return Result::kOperation;
    }
    SyntaxNode* wanted = GetArgument(call, 0);
    // Without a first argument, the type implied by the place where the call stands is used, or
    // null if there is none.
    CompileOperand(gen, wanted, wanted ? kNullValue : ImpliedType(gen.compile, call).value_or(kNullValue));
    // Starts at argument 1 because the first operand has already been pushed.
    CompileFixedCall(gen, call, call.children.size() == 2 ? Opcode::kLocateIn : Opcode::kLocate, 1);
    return Result::kCall;
}

Result CompileIsType(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 1, 2)) return Result::kFailed;
    CompileArguments(gen, call);
    // With no type given, the declared type of the first argument is pushed as the second operand.
    if (call.children.size() == 1) CompileDeclaredType(gen, *call.children[0]);
    gen.code.Emit(Opcode::kIsType);
    return Result::kOperation;
}

/// `ismob` and its kin, which hold when they hold for every argument.
template <Opcode kTest>
Result CompileTestChain(CodeGen& gen, SyntaxNode& call, Use) {
    if (!HasArguments(gen.compile.report, call, 1, kNoMaximum)) return Result::kFailed;
    PatchList failures;
    for (SyntaxNode* argument : call.children) {
        CompileOperand(gen, argument);
        gen.code.Emit(kTest);
        // The first failed test skips the remaining arguments with the flag still false. For two
        // arguments this gives test, jump, test, jump, with both jumps landing after the last. A
        // single argument needs no jump.
        if (call.children.size() > 1) failures.push_back(gen.code.EmitJump(Opcode::kJumpIfFalse));
    }
    if (!failures.empty()) gen.code.PatchHere(failures);
    return Result::kTest;
}

template <Opcode kComparison>
Result CompileTextComparison(CodeGen& gen, SyntaxNode& call, Use) {
    return CompileEqualityChain(gen, call, kComparison);
}

Result CompileMissile(CodeGen& gen, SyntaxNode& call, Use) {
    if (call.children.size() != 3) return Fail(gen.compile, call, "bad args");
    CompileFixedCall(gen, call, Opcode::kMissile);
    return Result::kNothing;
}

Result CompileSleep(CodeGen& gen, SyntaxNode& call, Use) {
    if (call.children.size() > 1) return Fail(gen.compile, call, "invalid expression");
    // A call without an argument compiles like `sleep(0)`.
    CompileArgument(gen, call, 0, MakeNumberValue(0));
    gen.code.Emit(Opcode::kSleep);
    return Result::kNothing;
}

Result CompileIconTurnOrFlip(CodeGen& gen, SyntaxNode& call, Use) {
    const bool flips = call.Is(Symbol::kQxFlipIcon);
    if (!HasArguments(gen.compile.report, call, 2, flips ? 2 : 3)) return Result::kFailed;
    // The presence of a third argument selects the smooth mode; the argument itself is not
    // compiled.
    const IconTurnMode turn = call.children.size() == 3 ? IconTurnMode::kTurnSmooth : IconTurnMode::kTurn;
    CompileArgument(gen, call, 1);
    Place icon(gen, *call.children[0]);
    gen.code.Emit(Opcode::kIconTurnOrFlip, flips ? IconTurnMode::kFlip : turn);
    // The reference is the trailing operand of the instruction, so nothing may be emitted between
    // the opcode and this.
    icon.EmitReference(Access::kReadWrite);
    return Result::kNothing;
}

/// The parser has put the `as` and `in` clauses behind the four arguments.
Result CompilePrompt(CodeGen& gen, SyntaxNode& call, Use) {
    constexpr size_t kTypesAt = 4;
    constexpr size_t kChoicesAt = 5;
    if (!HasArguments(gen.compile.report, call, 1, kChoicesAt + 1)) return Result::kFailed;

    ProcArgument prompt{.types = {}, .source = SourceKind::kNone, .range = 0};
    SyntaxNode* types = GetArgument(call, kTypesAt);
    // Types known at compile time travel as bits inside the instruction. Otherwise they are pushed
    // first, below the choices and the four arguments, and `kPromptDynamic` is used with the bits
    // left empty.
    const bool typesOnStack = types && types->cell.kind != ValueKind::kInteger;
    if (typesOnStack) CompileOperand(gen, types);
    if (types && !typesOnStack) prompt.types = InputTypes::FromBits(types->cell.word);

    SyntaxNode* choices = GetArgument(call, kChoicesAt);
    // `ClassifyInClause` may describe the clause in `prompt` itself; only if it declines is the
    // clause compiled as a list on the stack.
    if (choices && !ClassifyInClause(gen, choices->FollowAlias(), prompt)) {
        CompileOperand(gen, choices);
        prompt.source = SourceKind::kList;
    }

    for (size_t index = 0; index < kTypesAt; ++index) CompileArgument(gen, call, index);
    // The range is read as a signed byte and widened with its sign: 5 stays 5, while 255 becomes
    // -1 and then 65535.
    const auto range = static_cast<uint16_t>(static_cast<int8_t>(prompt.range));
    gen.code.Emit(typesOnStack ? Opcode::kPromptDynamic : Opcode::kPrompt, prompt.types.Bits(), range, prompt.source);
    gen.code.Emit(Opcode::kPromptCheck);
    return Result::kCall;
}

Result RefuseOutputMethod(CodeGen& gen, SyntaxNode& call, Use) {
    return Fail(gen.compile, call, "output method has no effect here");
}

Result RefuseArglist(CodeGen& gen, SyntaxNode& call, Use) {
    return Fail(gen.compile, call, "arglist() or named arguments cannot be used here");
}

Result RefuseReservedName(CodeGen& gen, SyntaxNode& call, Use) {
    return Fail(gen.compile, call, "undefined proc");
}

// Two symbols may share a handler, which then tells them apart by the call's own symbol, as the
// icon turn and flip do.
constexpr NodeHandler kHandlers[] = {
    {Symbol::kText, CompileText},
    {Symbol::kSound, CompileNewByPath<FixedName::kSoundPath>},
    {Symbol::kIcon, CompileNewByPath<FixedName::kIconPath>},
    {Symbol::kFile, CompileFile},
    {Symbol::kGenerator, CompileGenerator},
    {Symbol::kNewlist, CompileNewList},
    {Symbol::kList, CompileList},
    {Symbol::kStat, CompileStat},
    {Symbol::kStatpanel, CompileStatPanel},
    {Symbol::kLocate, CompileLocate},
    {Symbol::kIstype, CompileIsType},
    {Symbol::kIsloc, CompileTestChain<Opcode::kIsLoc>},
    {Symbol::kIsmob, CompileTestChain<Opcode::kIsMob>},
    {Symbol::kIsobj, CompileTestChain<Opcode::kIsObj>},
    {Symbol::kIsarea, CompileTestChain<Opcode::kIsArea>},
    {Symbol::kIsturf, CompileTestChain<Opcode::kIsTurf>},
    {Symbol::kIsmovable, CompileTestChain<Opcode::kIsMovable>},
    {Symbol::kCmptext, CompileTextComparison<Opcode::kCmpText>},
    {Symbol::kCmptextEx, CompileTextComparison<Opcode::kEq>},
    {Symbol::kMissile, CompileMissile},
    {Symbol::kSleep, CompileSleep},
    {Symbol::kQxTurnIcon, CompileIconTurnOrFlip},
    {Symbol::kQxFlipIcon, CompileIconTurnOrFlip},
    {Symbol::kInput, CompilePrompt},
    {Symbol::kFtp, RefuseOutputMethod},
    {Symbol::kMessage, RefuseOutputMethod},
    {Symbol::kKey, RefuseOutputMethod},
    {Symbol::kRun, RefuseOutputMethod},
    {Symbol::kLink, RefuseOutputMethod},
    {Symbol::kBrowse, RefuseOutputMethod},
    {Symbol::kBrowseRsc, RefuseOutputMethod},
    {Symbol::kLoadResource, RefuseOutputMethod},
    {Symbol::kOutput, RefuseOutputMethod},
    {Symbol::kArglist, RefuseArglist},
    {Symbol::kColor, RefuseReservedName},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const NodeHandler> SpecialCallHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
