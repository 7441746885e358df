#include "server/interpreter/instructions/data/references.h"

#include "server/builtins/builtin_vars.h"
#include "server/builtins/lists/list_access.h"
#include "server/builtins/pointers.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/small_records.h"
#include "server/players/commands/typed_names.h"
#include "server/procs/proc_calls.h"

namespace orvak::server {
namespace {

void CallOnChainObject(Operation& op, CallFlags flags) {
    const CallingOut calling(op.frame);
    op.ReturnAdopted(CallByNameWithCallback({op.Usr(), flags}, op.step.id, op.frame.ChainObject(), op.Arguments()));
}

Value PointerIntoCall(ProcFrame& frame, PointerKind kind, uint32_t index = 0) {
    return AllocPointerRecord(kind, InstanceIdOf(frame), index);
}

}  // namespace

void ReadField(Operation& op) {
    op.Return(ReadBuiltinVar(op.frame.ChainObject(), op.step.id));
}

void WriteField(Operation& op) {
    WriteBuiltinVar(op.frame.ChainObject(), op.step.id, op[0]);
}

void ReadElement(Operation& op) {
    op.Return(ReadListIndex(op[0], op[1]));
}

void WriteElement(Operation& op) {
    WriteListIndex(op[1], op[2], op[0]);
}

void ReadThroughPointer(Operation& op) {
    op.Return(ReadPointer(op[0]));
}

void WriteThroughPointer(Operation& op) {
    WritePointer(op[1], op[0]);
}

void ReadArgumentList(Operation& op) {
    op.Return(MakeRawValue(InstanceIdOf(op.frame), ValueTag::kArgs));
}

void ReadExpanding(Operation& op) {
    op.ReturnTruth(IsCompletingName());
}

void PushTestFlag(Operation& op) {
    op.ReturnTruth(op.frame.testFlag);
}

void ReadInitialField(Operation& op) {
    op.Return(GetInitialVarValue(op.frame.ChainObject(), op.step.id));
}

void ReadInitialElement(Operation& op) {
    const Value list = op.frame.ChainObject();
    const Value index = op.frame.IndexValue();
    if (!index.IsString()) return op.Return(ReadListIndex(list, index));
    op.Return(GetInitialVarValue(VarsListOwner(list), index.datum));
}

void ReadFieldIsSaved(Operation& op) {
    op.ReturnTruth(IsPlainTypeVar(op.frame.ChainObject(), op.step.id));
}

void ReadElementIsSaved(Operation& op) {
    const Value list = op.frame.ChainObject();
    const Value index = op.frame.IndexValue();
    if (!index.IsString()) ReadListIndex(list, index);
    op.ReturnTruth(index.IsString() && IsPlainTypeVar(VarsListOwner(list), index.datum));
}

void PointToField(Operation& op) {
    op.Return(NewPointerRecord(PointerKind::kObjectVar, op.frame.ChainObject(), MakeStringValue(op.step.id)));
}

void PointToElement(Operation& op) {
    op.Return(NewPointerRecord(PointerKind::kListItem, op.frame.ChainObject(), op.frame.IndexValue()));
}

void PointToSlot(Operation& op) {
    const SlotIndex slot = op.step.id;
    const SlotIndex firstArgument = op.frame.layout->firstArgumentSlot;
    if (slot >= firstArgument)
        return op.Return(PointerIntoCall(op.frame, PointerKind::kArgument, slot - firstArgument));
    if (slot >= kFirstLocalSlot)
        return op.Return(PointerIntoCall(op.frame, PointerKind::kLocal, slot - kFirstLocalSlot));
    switch (slot) {
        case kSrcSlot: return op.Return(PointerIntoCall(op.frame, PointerKind::kSrc));
        case kUsrSlot: return op.Return(PointerIntoCall(op.frame, PointerKind::kUsr));
        case kDotSlot: return op.Return(PointerIntoCall(op.frame, PointerKind::kReturnValue));
        default: return RefuseAddress(op);
    }
}

void PointToGlobal(Operation& op) {
    op.Return(AllocPointerRecord(PointerKind::kGlobal, op.step.id, 0));
}

void CallMethod(Operation& op) {
    CallOnChainObject(op, CallFlag::kProcs);
}

void CallMethodWithArglist(Operation& op) {
    CallOnChainObject(op, {CallFlag::kProcs, CallFlag::kNamedArguments});
}

void CallVerb(Operation& op) {
    CallOnChainObject(op, CallFlag::kVerbs);
}

void CallVerbWithArglist(Operation& op) {
    CallOnChainObject(op, {CallFlag::kVerbs, CallFlag::kNamedArguments});
}

void AreIdentical(Operation& op) {
    op.ReturnTruth(op[0] == op[1]);
}

void AreDistinct(Operation& op) {
    op.ReturnTruth(op[0] != op[1]);
}

void RefuseRead(Operation&) {
    RuntimeError("reading from non-readable variable");
}

void RefuseWrite(Operation&) {
    RuntimeError("writing to read-only variable");
}

void RefuseAddress(Operation&) {
    RuntimeError("bad reference");
}

void RefuseInstruction(Operation& op) {
    RuntimeErrorF("ORVAK Error: bad instruction: %hu", static_cast<uint16_t>(op.step.id));
}

}  // namespace orvak::server
