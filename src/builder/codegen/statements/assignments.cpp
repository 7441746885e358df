/*
 * Compiles the operators that write to a variable, together with those that take its address,
 * follow a pointer, or ask `initial` or `issaved` of it. A Place resolves the target and then
 * writes the instructions that name it, whereas plain assignment hands its target to CompileStore
 * or CompileStoreKeep. Plain and compound assignments push the right side before they turn to the
 * target. The conditional ones must read the target first, and therefore guard the registers it
 * relies on while the right side runs.
 */
#include "builder/codegen/expressions/expression_queries.h"
#include "builder/codegen/expressions/var_references.h"
#include "builder/codegen/node_compiler.h"
#include "builder/database/definition_ops.h"
#include "builder/database/world_database.h"

namespace orvak::builder {
namespace {

// The value is pushed before the target is resolved, so code in the right side cannot disturb
// registers that the target needs. If the result is wanted, the store leaves it on the stack: in
// `a = b = 1` the inner assignment supplies the value of the outer one.
Result CompileAssignment(CodeGen& gen, SyntaxNode& node, Use use) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    CompileArgument(gen, node, 1);
    if (use == Use::kValue) {
        CompileStoreKeep(gen, *node.children[0]);
    } else {
        CompileStore(gen, *node.children[0]);
    }
    return Result::kAsUsed;
}

// Emits the same code whether or not the result is wanted, and tells the caller so with
// kModification instead of kAsUsed. kServerVersion stays 0 for operators that name no particular
// server version.
template <Opcode kOpcode, uint32_t kServerVersion = 0>
Result CompileCompoundAssignment(CodeGen& gen, SyntaxNode& node, Use) {
    gen.compile.database.RequireServer(kServerVersion);
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    CompileArgument(gen, node, 1);
    Place(gen, *node.children[0]).EmitInstruction(kOpcode, Access::kReadWrite);
    return Result::kModification;
}

/// Pushes the value while the registers that name the place stay as they are.
void CompileKeepingPlace(CodeGen& gen, SyntaxNode& value, const Place& place) {
    // A register is saved only if the place relies on it and the code of the value uses it too.
    const bool savesChain = place.UsesChainObject() && UsesChainRegister(gen.compile.names, value);
    const bool savesIndex = place.UsesIndex() && UsesIndexRegister(value);
    if (savesChain) {
        gen.compile.database.RequireServer(savesIndex ? 514 : 512);
        gen.code.Emit(Opcode::kCacheSave);
    }
    if (savesIndex) gen.code.Emit(Opcode::kIndexSave);
    CompileOperand(gen, &value);
    // The restores run in the reverse order of the saves.
    if (savesIndex) gen.code.Emit(Opcode::kIndexRestore);
    if (savesChain) gen.code.Emit(Opcode::kCacheRestore);
}

/// `||=` and `&&=`. The jumps skip the assignment.
template <Opcode kJumpKeeping, Opcode kJump>
Result CompileConditionalAssignment(CodeGen& gen, SyntaxNode& node, Use use) {
    if (!CheckArgumentCount(gen.compile.report, node, 2, 2)) return Result::kFailed;
    // One Place serves both the read and the store, so the target is resolved once.
    Place place(gen, *node.children[0]);
    place.EmitInstruction(Opcode::kPushVar, Access::kRead);
    if (use == Use::kEffect) gen.code.EmitTest();
    // With `a ||= b` as a value, a true `a` jumps to the end and stays as the result; otherwise
    // `b` is stored by kStoreKeep and stays instead, so both paths leave one value. Where the
    // result is unused, neither path may leave anything, hence the plain jump and kStore.
    const uint32_t skip = gen.code.EmitJump(use == Use::kValue ? kJumpKeeping : kJump);
    CompileKeepingPlace(gen, *node.children[1], place);
    place.EmitInstruction(use == Use::kValue ? Opcode::kStoreKeep : Opcode::kStore, Access::kWrite);
    gen.code.PatchHere(skip);
    return Result::kAsUsed;
}

// Once the result is dropped, the prefix and postfix forms do the same, so they share kInc or kDec
// and ask for write access alone.
template <Opcode kForValue, Opcode kForEffect>
Result CompileIncrement(CodeGen& gen, SyntaxNode& node, Use use) {
    SyntaxNode* target = OnlyArgument(gen.compile, node);
    if (!target) return Result::kFailed;
    Place place(gen, *target);
    if (use == Use::kValue) {
        place.EmitInstruction(kForValue, Access::kReadWrite);
    } else {
        place.EmitInstruction(kForEffect, Access::kWrite);
    }
    return Result::kAsUsed;
}

Result CompileAddressOf(CodeGen& gen, SyntaxNode& node, Use) {
    gen.compile.database.RequireServer(515);
    if (!CheckArgumentCount(gen.compile.report, node, 1, 1)) return Result::kFailed;
    // Checked before the Place is built, so that a target that cannot be modified ends in an error
    // and not in code.
    if (!IsPointerTarget(gen.compile.names, *node.children[0]))
        return Fail(gen.compile, node, "& pointer operator cannot be used on a non-modifiable value");
    Place place(gen, *node.children[0]);
    gen.code.Emit(Opcode::kPushVar);
    place.EmitReference(Access::kReadWrite, VarCode::kAddressOf);
    return Result::kOperation;
}

Result CompileDereference(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 1, 1)) return Result::kFailed;
    // The place is the dereference node itself and not its child, so the push reads what the
    // pointer leads to.
    Place(gen, node).EmitInstruction(Opcode::kPushVar, Access::kRead);
    return Result::kOperation;
}

/// `initial` and `issaved`.
template <VarCode kQuestion>
Result CompileVarQuestion(CodeGen& gen, SyntaxNode& node, Use) {
    if (!CheckArgumentCount(gen.compile.report, node, 1, 1)) return Result::kFailed;
    Place place(gen, *node.children[0]);
    gen.code.Emit(Opcode::kPushVar);
    // The question is part of the reference, so the push yields its answer and not the variable's
    // value.
    place.EmitReference(Access::kRead, kQuestion);
    return Result::kOperation;
}

// Where a row names two opcodes, the first serves a result that is wanted and the second one that
// is not.
constexpr NodeHandler kHandlers[] = {
    {Symbol::kAssign, CompileAssignment},
    {Symbol::kAddAssign, CompileCompoundAssignment<Opcode::kAddAssign>},
    {Symbol::kSubtractAssign, CompileCompoundAssignment<Opcode::kSubAssign>},
    {Symbol::kMultiplyAssign, CompileCompoundAssignment<Opcode::kMulAssign>},
    {Symbol::kDivideAssign, CompileCompoundAssignment<Opcode::kDivAssign>},
    {Symbol::kModuloAssign, CompileCompoundAssignment<Opcode::kModAssign>},
    {Symbol::kBitAndAssign, CompileCompoundAssignment<Opcode::kAndAssign>},
    {Symbol::kBitOrAssign, CompileCompoundAssignment<Opcode::kOrAssign>},
    {Symbol::kBitXorAssign, CompileCompoundAssignment<Opcode::kXorAssign>},
    {Symbol::kShiftLeftAssign, CompileCompoundAssignment<Opcode::kShlAssign>},
    {Symbol::kShiftRightAssign, CompileCompoundAssignment<Opcode::kShrAssign>},
    {Symbol::kFloatModuloAssign, CompileCompoundAssignment<Opcode::kFModAssign, 515>},
    {Symbol::kColonAssign, CompileCompoundAssignment<Opcode::kColonAssign, 514>},
    {Symbol::kOrAssign, CompileConditionalAssignment<Opcode::kJumpIfTrueKeep, Opcode::kJumpIfTrue>},
    {Symbol::kAndAssign, CompileConditionalAssignment<Opcode::kJumpIfFalseKeep, Opcode::kJumpIfFalse>},
    {Symbol::kIncrement, CompileIncrement<Opcode::kPreInc, Opcode::kInc>},
    {Symbol::kDecrement, CompileIncrement<Opcode::kPreDec, Opcode::kDec>},
    {Symbol::kPostIncrement, CompileIncrement<Opcode::kPostInc, Opcode::kInc>},
    {Symbol::kPostDecrement, CompileIncrement<Opcode::kPostDec, Opcode::kDec>},
    {Symbol::kReference, CompileAddressOf},
    {Symbol::kDereference, CompileDereference},
    {Symbol::kInitial, CompileVarQuestion<VarCode::kInitial>},
    {Symbol::kIssaved, CompileVarQuestion<VarCode::kIsSaved>},
};

}  // namespace

std::span<const NodeHandler> AssignmentHandlers() {
    return kHandlers;
}

}  // namespace orvak::builder
