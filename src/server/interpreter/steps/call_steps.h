#pragma once

#include "server/interpreter/dispatch.h"
#include "server/interpreter/steps/flow_steps.h"
#include "server/procs/call_stack.h"
#include "server/procs/proc_calls.h"
#include "world_format/code/fixed_names.h"

// The steps that enter and leave script procs without leaving the loop.

namespace orvak::server {

/// Calls of global procs, proc values, methods and parents, `new` of a datum, and returns.
struct CallSteps : FlowSteps {
    using FlowSteps::FlowSteps;

    ORVAK_INLINE static bool CanEnter(const DecodedProc* callee) {
        return callee && callStack.depth < callStack.quickCallDepth;
    }

    /// Where a call step finds its arguments: moved to the places of the stack from c on, or its one read in c.
    enum class ArgumentPlace : uint8_t { kOnStack, kReadInPlace };

    /// A frame for the callee, into which the step's arguments have been moved, from the `first` on; one read in
    /// place is copied.
    ORVAK_INLINE ProcFrame& PassArguments(DecodedProc& callee, uint32_t first = 0,
                                          ArgumentPlace arguments = ArgumentPlace::kOnStack) const {
        const uint32_t count = pc->count - first;
        ProcFrame& next = NewFrame(callee, count);
        Value* from = &C() + first;
        Value* to = next.Slots() + callee.firstArgumentSlot;
        const bool consumes = arguments == ArgumentPlace::kOnStack;
        for (Value* const end = to + count; to != end; ++from, ++to) *to = Take(*from, consumes);
        return next;
    }

    ORVAK_INLINE ProcFrame& CopyOwnArguments(DecodedProc& callee) const {
        ProcFrame& next = NewFrame(callee, frame->argCount);
        Value* to = next.Slots() + callee.firstArgumentSlot;
        for (Value& argument : frame->Arguments()) *to++ = Take(argument, false);
        return next;
    }

    ORVAK_INLINE void Enter(ProcFrame& next, CallFlags flags, uint8_t parentLevel) {
        // Read before anything is stored that the compiler cannot tell from the new frame's entry, so that the entry
        // it was just given stays in a register and the callee's first step need not wait for it to come back.
        const Step* const entry = next.pc;
        next.flags = flags;
        next.parentLevel = parentLevel;
        next.loopBudget = dispatchLimits.loopBudget;
        ValueIncRef(next.Usr() = frame->Usr());
        frame->pc = pc;
        next.caller = frame;
        callStack.running = frame = &next;
        ++callStack.depth;
        pc = entry;
    }

    ORVAK_INLINE void CallGlobal() {
        if (!pc->callee) [[unlikely]]
            pc->callee = FindInlineProc(pc->id);
        CanEnter(pc->callee) ? Enter(PassArguments(*pc->callee), CallFlag::kProcs, 0) : General();
    }

    /// A proc value that a step calls is most often the one that it called before.
    ORVAK_INLINE DecodedProc* CalleeOfReference(Value proc) const {
        if (!proc.Is(ValueTag::kProc)) return nullptr;
        if (pc->callee && pc->id == proc.datum) [[likely]]
            return pc->callee;
        DecodedProc* callee = FindInlineProc(proc.datum);
        if (callee) {
            pc->id = proc.datum;
            pc->callee = callee;
        }
        return callee;
    }

    ORVAK_INLINE void CallReference() {
        DecodedProc* callee = CalleeOfReference(B());
        CanEnter(callee) ? Enter(PassArguments(*callee, 1), CallFlag::kProcs, 0) : General();
    }

    /// The type's proc of the step's name, or `New` for `kNew`, `level` overrides up. Kept in the step as `FindVar`
    /// keeps a var.
    ORVAK_INLINE DecodedProc* FindMethod(TypeId type, StringId name, uint8_t level = 0) const {
        if (pc->memberType == type) [[likely]]
            return pc->callee;
        DecodedProc* callee = methodCache.Find(type, name, level);
        if (pc->memberType == kNoId) {
            pc->memberType = type;
            pc->callee = callee;
        }
        return callee;
    }

    /// The object's record, found once as it becomes the chain object, gives its type and counts it as `src`; a value
    /// without a record goes another way, so that this one tests for none once.
    ORVAK_INLINE void CallMethod() {
        Object* object = ChainObjectOfB();
        if (!object) [[unlikely]]
            return CallOnOther(frame->ChainObject(), ArgumentPlace::kOnStack);
        DecodedProc* callee = FindMethod(object->type, pc->id);
        if (!CanEnter(callee)) return General();
        ProcFrame& next = PassArguments(*callee);
        next.Src() = frame->ChainObject();
        ++object->refCount;
        Enter(next, CallFlag::kProcs, 0);
    }

    /// The same with the one argument copied from where it lies.
    ORVAK_INLINE void CallMethodReading() {
        Object* object = ChainObjectOfB();
        if (!object) [[unlikely]]
            return CallOnOther(frame->ChainObject(), ArgumentPlace::kReadInPlace);
        DecodedProc* callee = FindMethod(object->type, pc->id);
        if (!CanEnter(callee)) return General();
        ProcFrame& next = NewFrame(*callee, 1);
        next.Slots()[callee->firstArgumentSlot] = Take(C(), false);
        next.Src() = frame->ChainObject();
        ++object->refCount;
        Enter(next, CallFlag::kProcs, 0);
    }

    /// A method of a list, a turf or anything else that has no object record.
    ORVAK_INLINE void CallOnOther(Value target, ArgumentPlace arguments) {
        if (target.Is(ValueTag::kList)) return CallOnList(target, arguments);
        DecodedProc* callee = FindMethod(TypeOf(target), pc->id);
        if (!CanEnter(callee)) return General();
        ProcFrame& next = PassArguments(*callee, 0, arguments);
        ValueIncRef(next.Src() = target);
        Enter(next, CallFlag::kProcs, 0);
    }

    ORVAK_INLINE void CallOnList(Value list, ArgumentPlace arguments) {
        const bool isQuick = (pc->id == FixedName::kAdd && pc->count == 1 && Append(list, C())) ||
                             (pc->id == FixedName::kSwap && pc->count == 2 && SwapItems(list, &C()));
        if (!isQuick) return General();
        if (arguments == ArgumentPlace::kOnStack) Release(C());
        Yield(kNullValue);
    }

    /// Swaps two items of a plain list, given their positions; false for anything else.
    ORVAK_INLINE static bool SwapItems(Value target, const Value* positions) {
        ListRecord* list = GetList(target);
        if (!list || list->walkers != 0 || !positions[0].IsNumber() || !positions[1].IsNumber()) return false;
        Value* first = ItemAt(*list, positions[0].AsNumber());
        Value* second = ItemAt(*list, positions[1].AsNumber());
        if (!first || !second) return false;
        std::swap(*first, *second);
        return true;
    }

    /// The proc that the running one overrides. A `..()` nearly always runs in the proc that its object's type has as
    /// its own, one level below the proc it finds, and the step keeps the callee of that level alone.
    ORVAK_INLINE DecodedProc* FindParent(TypeId type, uint8_t level) const {
        constexpr uint8_t kOwnProcsParent = 1;
        return level == kOwnProcsParent ? FindMethod(type, pc->id, level) : methodCache.Find(type, pc->id, level);
    }

    ORVAK_INLINE void CallParent() {
        const CallFlags flags = InheritedFlags(*frame);
        const auto level = static_cast<uint8_t>(frame->parentLevel + 1);
        if (flags != CallFlag::kProcs || level == 0) return General();
        Object* record = ObjectOf(frame->Src());
        DecodedProc* callee = FindParent(record ? record->type : GetTurfTypeId(frame->Src()), level);
        if (!CanEnter(callee)) return General();
        ProcFrame& next = Has(StepFlag::kOwnArguments) ? CopyOwnArguments(*callee) : PassArguments(*callee);
        // The running frame holds its `src`, and nothing has let go of anything since its record was found.
        next.Src() = frame->Src();
        record ? void(++record->refCount) : ValueIncRef(next.Src());
        Enter(next, flags, level);
    }

    /// `new` of a datum whose type has no init proc, when the loop can enter its `New`. The object waits in the frame's
    /// result, as it would in C++, until `New` has returned; the frame sleeps along with a `New` that sleeps.
    ORVAK_INLINE void New() {
        Type* type = C().Is(ValueTag::kDatumType) ? GetTypeRecord(C().datum) : nullptr;
        if (!type || type->initProc != kNoId || !GetTypeProcGroups(*type).hasNew) {
            return General();
        }
        DecodedProc* callee = FindMethod(C().datum, FixedName::kNew);
        if (!CanEnter(callee)) return General();
        const Value object = AddDatumRecord(C().datum, type);
        if (object.IsNull()) return General();
        ProcFrame& next = PassArguments(*callee, 1);
        ValueIncRef(next.Src() = object);
        frame->result = object;
        Enter(next, {CallFlag::kProcs, CallFlag::kNoResult}, 0);
    }

    /// Where the caller's call step puts its result.
    ORVAK_INLINE static Value& ResultSlotOf(ProcFrame& caller) { return caller.Slots()[caller.pc->a]; }

    /// The registers of a method most often hold nothing but its `src`, which is its chain object as well. Where the
    /// object is held elsewhere too, both let go of it with one count down by two, which is all that the chain's
    /// release and then that of `src` would have done; anything else is left to the releases one by one.
    ORVAK_INLINE static bool ReleaseSrcWithChain(ProcFrame& ended) {
        Value* const registers = ended.Slots();
        const Value src = registers[kSrcSlot];
        const bool holdsOnlySrc = registers[kChainSlot] == src &&
                                  (ToUnderlying(registers[kUsrSlot].tag) | ToUnderlying(registers[kDotSlot].tag) |
                                   ToUnderlying(registers[kIndexSlot].tag)) == 0;
        if (!holdsOnlySrc || !ValueDecRefTwiceQuietly(src)) return false;
        WriteNulls(registers, kFirstLocalSlot);
        return true;
    }

    /// Lets go of what the running frame holds, from the slot `firstFilled` up to the value stack's top, and then of
    /// `src`, `usr` and the arguments, and goes back to its caller.
    ORVAK_INLINE void LeaveFrame(SlotIndex firstFilled) {
        ProcFrame& ended = *frame;
        if (firstFilled < kFirstLocalSlot) {
            ClearAll({ended.Slots() + kFirstLocalSlot, pc->c - kFirstLocalSlot});
            if (!ReleaseSrcWithChain(ended)) ClearAll({ended.Slots() + firstFilled, kFirstLocalSlot - firstFilled});
        } else {
            ClearAll({ended.Slots() + firstFilled, pc->c - firstFilled});
        }
        // A global proc most often has neither `src` nor `usr`.
        if (ToUnderlying(ended.Src().tag) | ToUnderlying(ended.Usr().tag)) ClearAll({ended.Slots(), kDotSlot});
        ClearAll(ended.Arguments());
        callStack.running = frame = ended.caller;
        --callStack.depth;
        RecycleFrame(ended);
    }

    /// The caller's interrupts are seen to before its call step completes.
    ORVAK_INLINE void StopInCaller() {
        frame->interrupts.Set(Interrupt::kStepPending);
        pc = &kStopStep;
    }

    ORVAK_INLINE void Return() { ReturnFrom(kFirstLocalSlot); }
    ORVAK_INLINE void ReturnFilled() { ReturnFrom(kDotSlot); }

    /// `firstFilled` is the first slot after `usr` that may hold anything.
    ORVAK_INLINE void ReturnFrom(SlotIndex firstFilled) {
        if (!frame->duties.IsEmpty()) {
            Store(frame->Dot(), TakeB());
            frame->interrupts.Set(Interrupt::kReturned);
            pc = &kStopStep;
            return;
        }
        // Straight into the caller's slot, where deletion finds it while the frame lets go of its own, unless the slot
        // holds something to let go of after them.
        Value& target = ResultSlotOf(*frame->caller);
        if (frame->flags.Has(CallFlag::kNoResult) || NeedsCounting(target)) [[unlikely]]
            return ReturnThroughResult(firstFilled);
        target = TakeB();
        LeaveFrame(firstFilled);
        if (!frame->interrupts.IsEmpty()) [[unlikely]] {
            frame->result = std::exchange(ResultSlotOf(*frame), kNullValue);
            return StopInCaller();
        }
        pc = frame->pc + 1;
    }

    /// The result waits in the caller's result until the frame has let go of its own, and then replaces what the call
    /// step's slot holds, as when the step completes. A `New` entered by its step keeps its object waiting there, and
    /// gives nothing of its own.
    ORVAK_INLINE void ReturnThroughResult(SlotIndex firstFilled) {
        if (frame->flags.Has(CallFlag::kNoResult)) {
            Store(frame->Dot(), TakeB());
            firstFilled = kDotSlot;
        } else {
            frame->caller->result = TakeB();
        }
        LeaveFrame(firstFilled);
        if (!frame->interrupts.IsEmpty()) [[unlikely]]
            return StopInCaller();
        pc = frame->pc;
        Yield(std::exchange(frame->result, kNullValue));
    }
};

}  // namespace orvak::server
