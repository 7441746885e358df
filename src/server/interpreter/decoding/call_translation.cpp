// How a proc's calls and returns become steps.

#include "server/interpreter/decoding/call_translation.h"

namespace orvak::server {

void CallTranslation::CallThroughReference() {
    // Where the reference takes only one value, its call reads it where it lies: nothing that the reference does
    // before the call writes a local, an argument or a constant.
    if (item->pops != 1) builder.Settle(item->pops);
    references.Load(references.Resolve(operands));
    if (item->opcode == Opcode::kCallPathStmt) builder.Drop();
}

void CallTranslation::CallGlobal() {
    Step& call = builder.EmitCall(StepKind::kCallGlobal, Handler(), operands.Word());
    call.id = operands.Word();
    call.callee = nullptr;
    builder.PushResult();
}

void CallTranslation::CallReference() {
    builder.EmitCallReadingFirst(StepKind::kCallReference, Handler(), item->pops);
    builder.PushResult();
}

void CallTranslation::CallParent() {
    Step& call = builder.EmitCall(StepKind::kCallParent, Handler(), item->pops);
    call.flags.Set(StepFlag::kOwnArguments, item->opcode == Opcode::kCallParentSame);
    call.id = proc.name;
    builder.PushResult();
}

void CallTranslation::New() {
    builder.EmitCall(StepKind::kNew, Handler(), item->pops);
    builder.PushResult();
}

void CallTranslation::Return(Operand result) {
    // A variable gives up its reference, since it is about to go. `src` and `usr` stay for the call stack.
    const bool isConstant = result.slot >= proc.firstConstantSlot && result.slot < proc.firstArgumentSlot;
    result.isConsumed = !isConstant && result.slot != kSrcSlot && result.slot != kUsrSlot;
    builder.Emit(StepKind::kReturn).c = builder.StackSlot(builder.Depth());
    builder.SetB(result);
    while (builder.Depth() > 0) builder.Pop();
}

}  // namespace orvak::server
