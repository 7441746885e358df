// The dispatch loop. Its hard rules:
//
// 1. It checks nothing that the verifier has: slots, globals, jump targets and stack depths are sound.
// 2. Every slot but the constants owns its value. A step that consumes a counted operand leaves null in its slot, and
//    one that writes a slot releases what was there.
// 3. A release may run `Del` procs, which may delete anything. So it comes last, after the value has left its slot, and
//    no pointer to a record is kept across it. It never throws and never puts the running proc to sleep.
// 4. A step that has no quick way changes nothing (but the chain object) and calls `RunHandler`. Only that can throw,
//    and only there, and in a call, is the position stored in the frame.
// 5. Sleep, errors and whatever else is rare set an interrupt on the frame, and are seen to in activation.cpp.

#include "server/interpreter/dispatch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "server/builtins/lists/type_filter.h"
#include "server/interpreter/iteration.h"
#include "server/interpreter/loop_check.h"
#include "server/interpreter/member_cache.h"
#include "server/interpreter/operation.h"
#include "server/model/map/turfs.h"
#include "server/model/objects/creation.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/types.h"
#include "server/procs/call_stack.h"
#include "server/procs/proc_calls.h"
#include "world_format/code/fixed_names.h"
#include "world_format/values/arithmetic.h"

#define ORVAK_INLINE [[gnu::always_inline]] inline

namespace orvak::server {
namespace {

constexpr Step kStopStep{.kind = StepKind::kStop};

// Slots.

ORVAK_INLINE bool NeedsCounting(Value value) {
    return !value.IsNumber() && IsCounted(value.tag);
}

/// The operand's value with a reference of its own.
ORVAK_INLINE Value Take(Value& slot, bool consumes) {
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

/// Leaves null in each slot, from the last to the first. At the end of a call most hold null or a number, which need
/// no look at the tables of counts.
ORVAK_INLINE void ClearAll(std::span<Value> slots) {
    for (size_t index = slots.size(); index-- > 0;) {
        Value& slot = slots[index];
        if (slot.IsNull()) continue;
        if (slot.IsNumber()) {
            slot = kNullValue;
        } else {
            ValueClear(slot);
        }
    }
}

// Handlers.

ORVAK_INLINE const Step* Complete(ProcFrame& frame, const Step* step, const StepInfo& info) {
    const Value result = std::exchange(frame.result, kNullValue);
    int32_t distance = 1;
    if (frame.branch != ProcFrame::kNoBranch) {
        distance = info.branches[std::exchange(frame.branch, ProcFrame::kNoBranch)];
    } else if (info.completion == Completion::kStore) {
        Store(frame.Slots()[step->a], result);
        return step + 1;
    } else if (info.completion == Completion::kBranch && ValueIsTrue(result) == step->Sense()) {
        distance = step->jump;
    }
    ValueDecRef(result);
    return step + distance;
}

[[gnu::noinline]] const Step* RunHandler(ProcFrame& frame, const Step* step) {
    const StepInfo& info = ProcOf(frame).InfoOf(step);
    frame.pc = step;
    Operation operation(frame, *step, info);
    for (uint32_t index = 0; index < info.inputCount; ++index) {
        const Operand input = info.inputs[index];
        operation.Arguments()[index] = Take(frame.Slots()[input.slot], input.isConsumed);
    }
    info.handler(operation);
    if (!info.keepsArguments) ReleaseAll(operation.Arguments());
    if (frame.interrupts.IsEmpty()) [[likely]]
        return Complete(frame, step, info);
    frame.interrupts.Set(Interrupt::kStepPending);
    return &kStopStep;
}

[[gnu::noinline]] const Step* SpendLoopBudget(ProcFrame& frame, const Step* step, const Step* target) {
    frame.pc = step;
    const bool goesOn = RenewLoopBudget(frame);
    frame.pc = target;
    return goesOn ? target : &kStopStep;
}

// Values.

ORVAK_INLINE Object* ObjectOf(Value value) {
    return value.Is(ValueTag::kDatum) ? GetDatum(value.datum) : GetObject(value);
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

/// Null when the index is no position in the list.
ORVAK_INLINE Value* ItemAt(const ListRecord& list, float index) {
    if (!(index >= 1 && index < kTwoToThe31)) return nullptr;
    const auto position = static_cast<uint32_t>(static_cast<int32_t>(index));
    return position <= list.length ? list.items + position - 1 : nullptr;
}

/// The running frame and its step, which live in registers. Each step is a function that leaves them at the next one.
struct Machine {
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

    // Variables.

    ORVAK_INLINE void Move() { Yield(TakeB()); }

    ORVAK_INLINE void Drop() {
        Release(A());
        ++pc;
    }

    ORVAK_INLINE void YieldCopy(Value value) {
        StoreCopy(A(), value);
        ++pc;
    }

    ORVAK_INLINE void LoadConstant() { YieldCopy(pc->constant); }
    ORVAK_INLINE void LoadGlobal() { YieldCopy(world.varValues[pc->id]); }

    ORVAK_INLINE void StoreGlobal() {
        Store(world.varValues[pc->id], TakeB());
        ++pc;
    }

    ORVAK_INLINE Value ChainToB() const {
        if (B() == frame->ChainObject()) {
            DoneWithB();
        } else {
            Store(frame->ChainObject(), TakeB());
        }
        return frame->ChainObject();
    }

    ORVAK_INLINE void LoadField() {
        const Object* object = ObjectOf(ChainToB());
        const TypeVar* var = object ? varCache.Find(object->type, pc->id) : nullptr;
        var ? YieldCopy(ReadVar(*object, *var)) : General();
    }

    ORVAK_INLINE void LoadLength() {
        const ListRecord* list = GetList(ChainToB());
        list ? Yield(MakeNumberValue(static_cast<float>(list->length))) : General();
    }

    ORVAK_INLINE void StoreField() {
        Object* object = ObjectOf(ChainToB());
        TypeVar* var = object ? varCache.Find(object->type, pc->id) : nullptr;
        Value* slot = var ? FindPlainSlot(*object, *var) : nullptr;
        if (!slot && var) [[unlikely]]
            slot = MakePlainSlot(*object, *var);
        if (!slot) return General();
        Store(*slot, TakeC());
        ++pc;
    }

    /// The element of a list that the loop reads by itself: an item at a number, or the value of another key, which is
    /// null when the key has none. Null for a number that is no position.
    ORVAK_INLINE static const Value* FindElement(const ListRecord& list, Value key) {
        if (key.IsNumber()) return ItemAt(list, key.AsNumber());
        const Value* value = list.associations.Find(key);
        return value ? value : &kNullValue;
    }

    /// The place of an element that the loop writes by itself. An item that is replaced may be a key, which loses its
    /// association, so items are written only in a list without associations.
    ORVAK_INLINE static Value* FindWritableElement(ListRecord& list, Value key) {
        if (key.IsNumber()) return list.associations.IsEmpty() ? ItemAt(list, key.AsNumber()) : nullptr;
        return list.associations.Find(key);
    }

    ORVAK_INLINE Value& SlotAt(SlotIndex slot) const { return frame->Slots()[slot]; }

    /// Releases the operands of this step and of `next` that they use up: the last step of the two first.
    ORVAK_INLINE void DoneWithBoth(const Step& next) const {
        if (next.flags.Has(StepFlag::kConsumesC)) Release(SlotAt(next.c));
        DoneWithOperands();
    }

    /// Puts an element in slot a of the step, or with `next` in that of the next step, which is then over too. A
    /// counted element waits in the frame meanwhile, where it outlives its list and deletion finds it.
    ORVAK_INLINE void YieldElement(Value value, const Step* next = nullptr) {
        if (!NeedsCounting(value)) {
            next ? DoneWithBoth(*next) : DoneWithOperands();
            pc += next ? 1 : 0;
            return Yield(value);
        }
        ValueIncRef(frame->result = value);
        next ? DoneWithBoth(*next) : DoneWithOperands();
        pc += next ? 1 : 0;
        Yield(std::exchange(frame->result, kNullValue));
    }

    ORVAK_INLINE void LoadElement() {
        const ListRecord* list = GetList(B());
        const Value* element = list ? FindElement(*list, C()) : nullptr;
        if (!element) return General();
        if (Has(StepFlag::kFeedsElement) && UseRow(*element)) return;
        YieldElement(*element);
    }

    /// Carries out the next step, which takes the element of this one as its list, without counting a reference to
    /// that list. False when the next step has no quick way with it.
    ORVAK_INLINE bool UseRow(Value row) {
        const Step& next = pc[1];
        ListRecord* list = GetList(row);
        if (!list) return false;
        const Value key = SlotAt(next.c);
        if (next.kind == StepKind::kLoadElement) {
            const Value* element = FindElement(*list, key);
            if (!element) return false;
            YieldElement(*element, &next);
            return true;
        }
        Value* element = next.kind == StepKind::kStoreElement ? FindWritableElement(*list, key) : nullptr;
        if (!element) return false;
        Store(*element, Take(SlotAt(next.a), next.flags.Has(StepFlag::kConsumesA)));
        DoneWithBoth(next);
        pc += 2;
        return true;
    }

    ORVAK_INLINE void StoreElement() {
        ListRecord* list = GetList(B());
        Value* element = list ? FindWritableElement(*list, C()) : nullptr;
        if (!element) return General();
        Store(*element, TakeA());
        DoneWithOperands();
        ++pc;
    }

    // Operators.

    template <typename Compute>
    ORVAK_INLINE void Arithmetic(bool isQuick, Compute compute) {
        if (!isQuick) [[unlikely]]
            return General();
        Yield(MakeNumberValue(compute(B().AsNumber(), C().AsNumber())));
    }

    /// Appends one item to a plain list; false for anything else.
    ORVAK_INLINE static bool Append(Value target, Value item) {
        ListRecord* list = GetList(target);
        return list && !IsListTag(item.tag) && AppendListItem(*list, item);
    }

    ORVAK_INLINE void Add() {
        if (AreNumbers()) [[likely]]
            return Arithmetic(true, std::plus());
        if (!Has(StepFlag::kAssigns) || !Append(B(), C())) return General();
        DoneWithOperands();
        ++pc;
    }

    ORVAK_INLINE void Subtract() { Arithmetic(AreNumbers(), std::minus()); }
    ORVAK_INLINE void Multiply() { Arithmetic(AreNumbers(), std::multiplies()); }
    ORVAK_INLINE void Divide() { Arithmetic(AreNumbers() && C().AsNumber() != 0, std::divides()); }

    ORVAK_INLINE void Remainder() {
        const float divisor = std::fabs(C().AsNumber());
        const bool fit = std::fabs(B().AsNumber()) < kTwoToThe31 && divisor >= 1 && divisor < kTwoToThe31;
        Arithmetic(AreNumbers() && fit, [](float left, float right) {
            return static_cast<float>(static_cast<int32_t>(left) % static_cast<int32_t>(right));
        });
    }

    /// The bit operators, for numbers that an `int32_t` holds: those the processor converts in one instruction, and
    /// for them that gives what world_format/values/arithmetic.h does. `right` is the count of a shift, of which a
    /// negative one is 0.
    template <typename Compute>
    ORVAK_INLINE void Bitwise(Compute compute) {
        const bool fit =
            AreNumbers() && std::fabs(B().AsNumber()) < kTwoToThe31 && std::fabs(C().AsNumber()) < kTwoToThe31;
        if (!fit) [[unlikely]]
            return General();
        const auto left = static_cast<uint32_t>(static_cast<int32_t>(B().AsNumber()));
        const auto right = static_cast<int32_t>(C().AsNumber());
        const uint32_t mask = scriptIntegerMask;
        Yield(MakeNumberValue(arithmetic::MaskedNumber(compute(left, right, mask), mask)));
    }

    ORVAK_INLINE static uint32_t ShiftCount(int32_t count) { return static_cast<uint32_t>(std::max(count, 0)) % 32; }

    ORVAK_INLINE void BitAnd() {
        Bitwise([](uint32_t left, int32_t right, uint32_t) { return left & static_cast<uint32_t>(right); });
    }

    ORVAK_INLINE void BitOr() {
        Bitwise([](uint32_t left, int32_t right, uint32_t) { return left | static_cast<uint32_t>(right); });
    }

    ORVAK_INLINE void BitXor() {
        Bitwise([](uint32_t left, int32_t right, uint32_t) { return left ^ static_cast<uint32_t>(right); });
    }

    ORVAK_INLINE void BitNot() {
        Bitwise([](uint32_t left, int32_t, uint32_t) { return ~left; });
    }

    ORVAK_INLINE void ShiftLeft() {
        Bitwise([](uint32_t left, int32_t right, uint32_t) { return left << ShiftCount(right); });
    }

    /// Masks before it shifts.
    ORVAK_INLINE void ShiftRight() {
        Bitwise([](uint32_t left, int32_t right, uint32_t mask) { return (left & mask) >> ShiftCount(right); });
    }

    /// Whatever is an error for numbers gives NaN, which leaves it to the handler.
    ORVAK_INLINE void Compute() {
        if (!AreNumbers()) return General();
        const float result = pc->compute(B().AsNumber(), C().AsNumber());
        std::isnan(result) ? General() : Yield(MakeNumberValue(result));
    }

    ORVAK_INLINE void Length() {
        const ListRecord* list = GetList(B());
        if (!list && !B().IsString()) return General();
        const uint32_t length = list ? list->length : GetStringEntry(B().datum).length;
        DoneWithB();
        Yield(MakeNumberValue(static_cast<float>(length)));
    }

    ORVAK_INLINE bool TestEquality() const {
        const bool areEqual = AreEqual(B(), C());
        DoneWithOperands();
        return areEqual;
    }

    ORVAK_INLINE bool TestTruth() const {
        const bool truth = ValueIsTrue(B());
        DoneWithB();
        return truth;
    }

    ORVAK_INLINE void Equal() { Yield(MakeTruthValue(TestEquality() == pc->Sense())); }
    ORVAK_INLINE void Less() { Arithmetic(AreNumbers(), std::less()); }
    ORVAK_INLINE void LessOrEqual() { Arithmetic(AreNumbers(), std::less_equal()); }
    ORVAK_INLINE void Not() { Yield(MakeTruthValue(!TestTruth())); }

    ORVAK_INLINE void IsType() {
        const Type* type = GetTypeRecord(TypeOf(B()));
        const Type* ancestor = TypeOfPath(C());
        if (!type || !ancestor) return General();
        const bool isOfType = IsSubtype(*type, *ancestor);
        DoneWithB();
        Yield(MakeTruthValue(isOfType));
    }

    // Jumps and loops.

    ORVAK_INLINE void Test() {
        frame->testFlag = TestTruth();
        ++pc;
    }

    ORVAK_INLINE void Jump() { pc += pc->jump; }
    ORVAK_INLINE void JumpIfFlag() { JumpIf(frame->testFlag); }
    ORVAK_INLINE void JumpIfTrue() { JumpIf(TestTruth()); }
    ORVAK_INLINE void JumpIfEqual() { JumpIf(TestEquality()); }
    ORVAK_INLINE void JumpIfLess() { AreNumbers() ? JumpIf(B().AsNumber() < C().AsNumber()) : General(); }
    ORVAK_INLINE void JumpIfLessOrEqual() { AreNumbers() ? JumpIf(B().AsNumber() <= C().AsNumber()) : General(); }

    ORVAK_INLINE void Switch() {
        const StepInfo& info = ProcOf(*frame).InfoOf(pc);
        const uint32_t chosen = info.cases->Find(B());
        DoneWithB();
        pc += info.branches[chosen];
    }

    ORVAK_INLINE bool IsBudgetSpent() const { return --frame->loopBudget == 0; }

    ORVAK_INLINE void Loop() {
        if (IsBudgetSpent()) [[unlikely]] {
            pc = SpendLoopBudget(*frame, pc, pc + pc->jump);
        } else {
            Jump();
        }
    }

    /// Gives the loop's variable its next value. False when the counter has passed the end.
    ORVAK_INLINE bool Advance(float stride) const {
        Value* state = &B();
        const float counter = state[0].AsNumber();
        if (!(stride > 0 ? counter <= state[1].AsNumber() : counter >= state[1].AsNumber())) return false;
        state[0] = MakeNumberValue(counter + stride);
        Store(A(), MakeNumberValue(counter));
        return true;
    }

    ORVAK_INLINE void Count() { JumpIf(Advance(1)); }
    ORVAK_INLINE void CountBy() { JumpIf(Advance((&B())[2].AsNumber())); }

    ORVAK_INLINE void CountAgain() {
        if (IsBudgetSpent()) [[unlikely]] {
            pc = SpendLoopBudget(*frame, pc, pc + pc->jump - 1);
        } else if (Advance(1)) {
            Jump();
        } else {
            ++pc;
        }
    }

    ORVAK_INLINE void NextItem() {
        // Only a loop over copied items has any, and it is over once they are.
        IterationState* loop = frame->loop;
        while (loop && loop->position < loop->items.size()) {
            const Value item = loop->items[loop->position++];
            if (loop->isPlain || MatchesTypeFilter(item, loop->filter)) return YieldCopy(item);
        }
        const std::optional<Value> item = NextLoopItem(*frame);
        StoreCopy(A(), item.value_or(kNullValue));
        JumpIf(item.has_value());
    }

    // Calls.

    ORVAK_INLINE static bool CanEnter(const DecodedProc* callee) {
        return callee && callStack.depth < dispatchLimits.callDepth && !world.header.flags.Has(WorldFlag::kProfiling);
    }

    /// A frame for the callee, into which the step's arguments have been moved, from the `first` on.
    ORVAK_INLINE ProcFrame& PassArguments(DecodedProc& callee, uint32_t first = 0) const {
        const uint32_t count = pc->count - first;
        ProcFrame& next = NewFrame(callee, count);
        Value* from = &C() + first;
        Value* to = next.Slots() + callee.firstArgumentSlot;
        for (uint32_t index = 0; index < count; ++index) to[index] = Take(from[index], true);
        return next;
    }

    ORVAK_INLINE ProcFrame& CopyOwnArguments(DecodedProc& callee) const {
        ProcFrame& next = NewFrame(callee, frame->argCount);
        Value* to = next.Slots() + callee.firstArgumentSlot;
        for (Value& argument : frame->Arguments()) *to++ = Take(argument, false);
        return next;
    }

    ORVAK_INLINE void Enter(ProcFrame& next, CallFlags flags, uint8_t parentLevel) {
        next.flags = flags;
        next.parentLevel = parentLevel;
        next.loopBudget = dispatchLimits.loopBudget;
        ValueIncRef(next.Usr() = frame->Usr());
        frame->pc = pc;
        next.caller = frame;
        callStack.running = frame = &next;
        ++callStack.depth;
        pc = next.pc;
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
        DecodedProc* callee = CalleeOfReference(C());
        CanEnter(callee) ? Enter(PassArguments(*callee, 1), CallFlag::kProcs, 0) : General();
    }

    ORVAK_INLINE void CallMethod() {
        const Value object = ChainToB();
        if (object.Is(ValueTag::kList)) return CallOnList(object);
        DecodedProc* callee = methodCache.Find(TypeOf(object), pc->id, 0);
        if (!CanEnter(callee)) return General();
        ProcFrame& next = PassArguments(*callee);
        ValueIncRef(next.Src() = object);
        Enter(next, CallFlag::kProcs, 0);
    }

    ORVAK_INLINE void CallOnList(Value list) {
        const bool isQuick = (pc->id == FixedName::kAdd && pc->count == 1 && Append(list, C())) ||
                             (pc->id == FixedName::kSwap && pc->count == 2 && SwapItems(list, &C()));
        if (!isQuick) return General();
        Release(C());
        Yield(kNullValue);
    }

    /// Swaps two items of a plain list, given their positions; false for anything else.
    ORVAK_INLINE static bool SwapItems(Value target, const Value* positions) {
        ListRecord* list = GetList(target);
        if (!list || !positions[0].IsNumber() || !positions[1].IsNumber()) return false;
        Value* first = ItemAt(*list, positions[0].AsNumber());
        Value* second = ItemAt(*list, positions[1].AsNumber());
        if (!first || !second) return false;
        std::swap(*first, *second);
        return true;
    }

    ORVAK_INLINE void CallParent() {
        const CallFlags flags = InheritedFlags(*frame);
        const auto level = static_cast<uint8_t>(frame->parentLevel + 1);
        if (flags != CallFlag::kProcs || level == 0) return General();
        DecodedProc* callee = methodCache.Find(TypeOf(frame->Src()), pc->id, level);
        if (!CanEnter(callee)) return General();
        ProcFrame& next = Has(StepFlag::kOwnArguments) ? CopyOwnArguments(*callee) : PassArguments(*callee);
        ValueIncRef(next.Src() = frame->Src());
        Enter(next, flags, level);
    }

    /// `new` of a datum whose type has no init proc, when the loop can enter its `New`. The object waits in the frame's
    /// result, as it would in C++, until `New` has returned; the frame sleeps along with a `New` that sleeps.
    ORVAK_INLINE void New() {
        Type* type = C().Is(ValueTag::kDatumType) ? GetTypeRecord(C().datum) : nullptr;
        if (!type || type->initProc != kNoId || !GetTypeProcGroups(*type).hasNew) return General();
        DecodedProc* callee = methodCache.Find(C().datum, FixedName::kNew, 0);
        if (!CanEnter(callee)) return General();
        const Value object = NewDatum(frame->Usr(), C().datum).Release();
        if (object.IsNull()) return General();
        ProcFrame& next = PassArguments(*callee, 1);
        ValueIncRef(next.Src() = object);
        frame->result = object;
        Enter(next, {CallFlag::kProcs, CallFlag::kNoResult}, 0);
    }

    ORVAK_INLINE void Return() {
        if (!frame->duties.IsEmpty()) {
            Store(frame->Dot(), TakeB());
            frame->interrupts.Set(Interrupt::kReturned);
            pc = &kStopStep;
            return;
        }
        ProcFrame& ended = *frame;
        SlotIndex firstFilled = pc->a;
        if (ended.flags.Has(CallFlag::kNoResult)) [[unlikely]] {
            Store(ended.Dot(), TakeB());
            firstFilled = kDotSlot;
        } else {
            frame->caller->result = TakeB();
        }
        ClearAll({ended.Slots() + firstFilled, pc->c - firstFilled});
        ClearAll({ended.Slots(), kDotSlot});
        ClearAll(ended.Arguments());
        callStack.running = frame = ended.caller;
        --callStack.depth;
        RecycleFrame(ended);

        if (frame->interrupts.IsEmpty()) [[likely]] {
            pc = frame->pc;
            Yield(std::exchange(frame->result, kNullValue));
        } else {
            frame->interrupts.Set(Interrupt::kStepPending);
            pc = &kStopStep;
        }
    }

    ORVAK_INLINE void Stop() {}
};

}  // namespace

DispatchLimits dispatchLimits;

const Step* CompleteStep(ProcFrame& frame) {
    return Complete(frame, frame.pc, ProcOf(frame).InfoOf(frame.pc));
}

// Each step ends in a jump of its own to the next, which the processor predicts far better than one shared jump.
void RunSteps() {
#define ORVAK_STEP_ADDRESS(name) &&Run##name,
    static const void* const kAddresses[] = {ORVAK_STEP_KINDS(ORVAK_STEP_ADDRESS)};
#undef ORVAK_STEP_ADDRESS

    // Opaque to the compiler, so that it keeps the table in a register instead of working its address out again at
    // the end of each step.
    const void* const* addresses = kAddresses;
    asm("" : "+r"(addresses));

    Machine machine{callStack.running, callStack.running->pc};
    goto* addresses[ToUnderlying(machine.pc->kind)];

#define ORVAK_RUN_STEP(name)                                    \
    Run##name : machine.name();                                 \
    if constexpr (StepKind::k##name == StepKind::kStop) return; \
    goto* addresses[ToUnderlying(machine.pc->kind)];
    ORVAK_STEP_KINDS(ORVAK_RUN_STEP)
#undef ORVAK_RUN_STEP
}

}  // namespace orvak::server
