// The calls that do not go through a variable reference. Each has a twin that passes one list of arguments.

#include "server/builtins/files/external_libraries.h"
#include "server/interpreter/operation.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/procs/proc_calls.h"
#include "server/procs/scheduler.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

/// From here on a proc reference calls that very proc, and libraries are called with `call_ext`.
constexpr uint32_t kCallByReferenceVersion = 515;

CallFlags FormOf(const Operation& op) {
    using enum Opcode;
    const Opcode opcode = op.GetOpcode();
    const bool passesList = (opcode >= kCallParentArglist && opcode <= kSpawnCallArglist) || opcode == kCallExtArglist;
    return passesList ? CallFlag::kNamedArguments : CallFlags();
}

void Call(Operation& op, CallFlags flags, ProcId proc, Value src, std::span<Value> args) {
    const CallingOut calling(op.frame);
    op.ReturnAdopted(CallProc(op.Usr(), flags | FormOf(op), proc, 0, src, args));
}

void CallGlobal(Operation& op) {
    Call(op, CallFlag::kProcs, op.Word(op.GetOpcode() == Opcode::kCallGlobal ? 1 : 0), kNullValue, op.Arguments());
}

void CallProcValue(Operation& op) {
    const Value proc = op[0].IsString() ? TypePathToValue(op[0].datum) : op[0];
    if (!proc.Is(ValueTag::kProc)) return RuntimeError("bad proc");
    Call(op, CallFlag::kProcs, proc.datum, kNullValue, op.Arguments().subspan(1));
}

void CallSelfWith(Operation& op, std::span<Value> args) {
    Call(op, InheritedFlags(op.frame), op.frame.layout->id, op.frame.Src(), args);
}

void CallParentWith(Operation& op, std::span<Value> args) {
    const CallingOut calling(op.frame);
    op.ReturnAdopted(CallParentProc(op.frame, InheritedFlags(op.frame) | FormOf(op), args));
}

template <void (*kCall)(Operation&, std::span<Value>)>
void WithWrittenArguments(Operation& op) {
    kCall(op, op.Arguments());
}

template <void (*kCall)(Operation&, std::span<Value>)>
void WithOwnArguments(Operation& op) {
    ValueArray copies(op.frame.Arguments());
    const RootedSpan rooted(copies);
    kCall(op, copies);
}

void CallLibrary(Operation& op) {
    if (FormOf(op).IsEmpty()) return op.Return(CallExternal(op[0], op[1], op.Arguments().subspan(2)));
    op.Return(CallExternal(op[0], op[1], IsListTag(op[2].tag) ? ItemsOf(op[2]) : ValueArray()));
}

/// `call(object, name)(...)`.
void CallOnObject(Operation& op) {
    if (op[0].IsString()) {
        if (WorldVersion() < kCallByReferenceVersion) return CallLibrary(op);
        return RuntimeError("library call must use a constant library name or call_ext()");
    }
    constexpr CallFlags kProcsAndVerbs{CallFlag::kProcs, CallFlag::kVerbs};
    const std::span<Value> args = op.Arguments().subspan(2);
    const bool isReference = op[1].Is(ValueTag::kProc);
    if (isReference && WorldVersion() >= kCallByReferenceVersion) {
        return Call(op, FormOf(op).IsEmpty() ? kServerQuery : kProcsAndVerbs, op[1].datum, op[0], args);
    }
    const CallingOut calling(op.frame);
    const StringId name = isReference ? NameOfProc(op[1].datum) : op.TextId(1);
    op.ReturnAdopted(
        CallByNameWithCallback({op.Usr(), kProcsAndVerbs | FormOf(op), NameMatch::kLoose}, name, op[0], args));
}

/// `call_ext(library, name)(...)`.
void CallExt(Operation& op) {
    if (op[0].IsString()) return CallLibrary(op);
    WorldVersion() < kCallByReferenceVersion ? CallOnObject(op) : RuntimeError("call_ext() must have a library name");
}

/// Takes the proc, the delay and the arguments.
void SpawnCall(Operation& op) {
    const uint32_t ticks = FloatToU32Clamped(op.Number(1) * world.ticksPerDecisecond);
    QueueProcCall(op.Usr(), FormOf(op), IdIfType(op[0], ValueTag::kProc), op.Arguments().subspan(2), ticks);
}

constexpr HandlerRow kRows[] = {
    {Opcode::kCallGlobal, CallGlobal},
    {Opcode::kCallGlobalArglist, CallGlobal},
    {Opcode::kCallRef, CallProcValue},
    {Opcode::kCallRefArglist, CallProcValue},
    {Opcode::kCallSelf, WithWrittenArguments<CallSelfWith>},
    {Opcode::kCallSelfArglist, WithWrittenArguments<CallSelfWith>},
    {Opcode::kCallSelfSame, WithOwnArguments<CallSelfWith>},
    {Opcode::kCallParent, WithWrittenArguments<CallParentWith>},
    {Opcode::kCallParentArglist, WithWrittenArguments<CallParentWith>},
    {Opcode::kCallParentSame, WithOwnArguments<CallParentWith>},
    {Opcode::kCallByName, CallOnObject},
    {Opcode::kCallByNameArglist, CallOnObject},
    {Opcode::kCallExt, CallExt},
    {Opcode::kCallExtArglist, CallExt},
    {Opcode::kSpawnCall, SpawnCall},
    {Opcode::kSpawnCallArglist, SpawnCall},
};

}  // namespace

HandlerRows CallInstructions() {
    return kRows;
}

}  // namespace orvak::server
