#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "server/interpreter/step.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/model/world/turfs.h"

// What every step of the dispatch loop stands on: the slots of the running frame, the values in them, and the way out
// to a handler.

#define ORVAK_INLINE [[gnu::always_inline]] inline

namespace orvak::server {

/// Where the loop goes when the running frame has an interrupt.
inline constexpr Step kStopStep{.kind = StepKind::kStop};

// Slots.

ORVAK_INLINE bool NeedsCounting(Value value) {
    return !value.IsNumber() && IsCounted(value.tag);
}

/// The operand's value with a reference of its own. A number is read as its tag and its bits apart, as the step
/// before may have just written them apart: a load of both at once would wait for those stores to reach the cache.
ORVAK_INLINE Value Take(Value& slot, bool consumes) {
    if (slot.IsNumber()) [[likely]]
        return MakeNumberValue(slot.AsNumber());
    const Value value = slot;
    if (NeedsCounting(value)) consumes ? void(slot = kNullValue) : ValueIncRef(value);
    return value;
}

/// The slot takes over the value's reference.
ORVAK_INLINE void Store(Value& slot, Value value) {
    if (slot.IsNumber()) [[likely]] {
        slot = value;
    } else {
        ValueDecRef(std::exchange(slot, value));
    }
}

ORVAK_INLINE void StoreCopy(Value& slot, Value value) {
    if (!value.IsNumber()) ValueIncRef(value);
    Store(slot, value);
}

ORVAK_INLINE void Release(Value& slot) {
    if (NeedsCounting(slot)) ValueClear(slot);
}

/// For places of the stack, from the last to the first. What needs no release stays where it is.
ORVAK_INLINE void ReleaseAll(std::span<Value> slots) {
    for (size_t index = slots.size(); index-- > 0;) Release(slots[index]);
}

/// Writes null over slots that hold nothing to let go of. Null is all zero bits, which a few wide stores write, where
/// an assignment of each stores the tag and the datum apart.
ORVAK_INLINE void WriteNulls(Value* slots, size_t count) {
    static_assert(kNullValue.Bits() == 0);
    std::memset(static_cast<void*>(slots), 0, count * sizeof(Value));
}

/// Leaves null in each slot, from the last to the first. At the end of a call most hold null or a number, which need
/// no look at the tables of counts.
ORVAK_INLINE void ClearAll(std::span<Value> slots) {
    for (size_t index = slots.size(); index-- > 0;) {
        Value& slot = slots[index];
        if (slot.IsNull()) continue;
        if (slot.IsNumber()) {
            // One store writes null's bits, where an assignment stores the tag and the datum apart.
            constexpr uint64_t kNullBits = 0;
            static_assert(kNullValue.Bits() == kNullBits);
            std::memcpy(static_cast<void*>(&slot), &kNullBits, sizeof slot);
        } else {
            ValueClear(slot);
        }
    }
}

// The ways out of the loop into C++. The position is stored in the frame only there.

/// Carries out the step by its handler, and gives the step to go on with.
[[gnu::visibility("hidden"), gnu::noinline]] const Step* RunHandler(ProcFrame& frame, const Step* step);

/// For a loop jump that has spent the frame's budget: the target, or the stop when the frame has to give way.
[[gnu::visibility("hidden"), gnu::noinline]] const Step* SpendLoopBudget(ProcFrame& frame, const Step* step,
                                                                         const Step* target);

/// Puts the frame to sleep for so many tenths of a second, no fewer than none, and gives the stop.
[[gnu::visibility("hidden"), gnu::noinline]] const Step* SleepStep(ProcFrame& frame, const Step* step, float delay);

// Values.

ORVAK_INLINE Object* ObjectOf(Value value) {
    if (value.Is(ValueTag::kDatum)) return GetDatum(value.datum);
    return value.Is(ValueTag::kObj) ? GetObj(value.datum) : GetObject(value);
}

/// `kNoId` for anything but an object or a turf.
ORVAK_INLINE TypeId TypeOf(Value value) {
    const Object* object = ObjectOf(value);
    return object ? object->type : GetTurfTypeId(value);
}

/// The type that a path names, where `istype` needs no more than the tree of types. Else null.
ORVAK_INLINE const Type* TypeOfPath(Value path) {
    const MobTypeRecord* mobType = GetMobTypeRecord(IdIfType(path, ValueTag::kMobType));
    const bool indexesTypes =
        path.Is(ValueTag::kDatumType) || (path.tag >= ValueTag::kObjType && path.tag <= ValueTag::kAreaType);
    return GetTypeRecord(indexesTypes ? path.datum : mobType ? mobType->type : kNoId);
}

ORVAK_INLINE bool AreEqual(Value left, Value right) {
    return left.IsNumber() && right.IsNumber() ? left.AsNumber() == right.AsNumber() : left == right;
}

/// The whole part of a number as the processor cuts it: `INT32_MIN` for NaN and for what an `int32_t` cannot hold,
/// where C++ leaves a conversion undefined.
ORVAK_INLINE int32_t TruncateAsProcessor(float number) {
#if defined(__SSE__)
    return _mm_cvtt_ss2si(_mm_set_ss(number));
#else
    return number > -kTwoToThe31 && number < kTwoToThe31 ? static_cast<int32_t>(number) : INT32_MIN;
#endif
}

/// Null when the index is no position in the list. The whole part of a position lies in [1, length]; less one and
/// unsigned, anything else, `INT32_MIN` among them, is no less than the length, so one comparison tells.
ORVAK_INLINE Value* ItemAt(const ListRecord& list, float index) {
    const uint32_t offset = static_cast<uint32_t>(TruncateAsProcessor(index)) - 1;
    if (offset >= list.length) return nullptr;
    // A list with items has room for them.
    if (!list.items) __builtin_unreachable();
    return list.items + offset;
}

/// The running frame and its step, which live in registers. Each step is a function that leaves them at the next one;
/// the classes built on this one hold the steps of one kind each, and `Machine` in dispatch.cpp is the last of them.
struct StepMachine {
    StepMachine(ProcFrame* frame, const Step* pc) : frame(frame), pc(pc) {}

    ProcFrame* frame;
    const Step* pc;

    ORVAK_INLINE Value& A() const { return frame->Slots()[pc->a]; }
    ORVAK_INLINE Value& B() const { return frame->Slots()[pc->b]; }
    ORVAK_INLINE Value& C() const { return frame->Slots()[pc->c]; }
    ORVAK_INLINE bool Has(StepFlag flag) const { return pc->flags.Has(flag); }
    ORVAK_INLINE Value TakeA() const { return Take(A(), Has(StepFlag::kConsumesA)); }
    ORVAK_INLINE Value TakeB() const { return Take(B(), Has(StepFlag::kConsumesB)); }
    ORVAK_INLINE Value TakeC() const { return Take(C(), Has(StepFlag::kConsumesC)); }
    ORVAK_INLINE bool AreNumbers() const { return B().IsNumber() && C().IsNumber(); }

    ORVAK_INLINE void DoneWithB() const {
        if (Has(StepFlag::kConsumesB)) Release(B());
    }

    ORVAK_INLINE void DoneWithOperands() const {
        if (Has(StepFlag::kConsumesC)) Release(C());
        DoneWithB();
    }

    ORVAK_INLINE void Yield(Value result) {
        Store(A(), result);
        ++pc;
    }

    ORVAK_INLINE void JumpIf(bool condition) {
        if (condition == pc->Sense()) {
            pc += pc->jump;
        } else {
            ++pc;
        }
    }

    ORVAK_INLINE void General() { pc = RunHandler(*frame, pc); }
};

}  // namespace orvak::server
