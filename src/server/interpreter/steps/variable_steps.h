#pragma once

#include "server/interpreter/member_cache.h"
#include "server/interpreter/steps/step_machine.h"
#include "server/model/objects/variables.h"

// The steps that copy values between slots, globals and the vars of objects.

namespace orvak::server {

/// Moves, constants, globals, and the declared vars of objects, which make their object the chain object.
struct VariableSteps : StepMachine {
    using StepMachine::StepMachine;

    ORVAK_INLINE void Move() { Yield(TakeB()); }
    ORVAK_INLINE void MoveConstantText() { Yield(B()); }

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

    /// Makes the object in b the chain object, and gives its record; null when b holds no object, which the handler
    /// then finds as the chain object. The new chain object is counted through the record that was found for it, and
    /// the record is looked up again only when the release of the old one may have run a proc.
    ORVAK_INLINE Object* ChainObjectOfB() const {
        Value& chain = frame->ChainObject();
        const Value value = B();
        if (value == chain) {
            DoneWithB();
            return ObjectOf(value);
        }
        Object* object = ObjectOf(value);
        if (!object) [[unlikely]] {
            Store(chain, TakeB());
            return nullptr;
        }
        Has(StepFlag::kConsumesB) ? void(B() = kNullValue) : void(++object->refCount);
        return ValueDecRefQuietly(std::exchange(chain, value)) ? object : ObjectOf(chain);
    }

    /// The declared var of the step's name in objects of the type. A step keeps the first type that it meets, nearly
    /// always the only one, and asks the cache that all steps share of any other. A step that has met none holds
    /// `kNoId`, which is also what an object of a broken world may have for its type.
    ORVAK_INLINE TypeVar* FindVar(TypeId type) const {
        if (pc->memberType == type && type != kNoId) [[likely]] {
            // A step keeps only a var that it found.
            if (!pc->var) __builtin_unreachable();
            return pc->var;
        }
        TypeVar* var = varCache.Find(type, pc->id);
        if (pc->memberType == kNoId && var) {
            pc->memberType = type;
            pc->var = var;
        }
        return var;
    }

    ORVAK_INLINE void LoadField() {
        const Object* object = ChainObjectOfB();
        const TypeVar* var = object ? FindVar(object->type) : nullptr;
        var ? YieldCopy(ReadVar(*object, *var)) : General();
    }

    /// A `LoadField` whose value the switch after it takes, which needs no reference to look at it.
    ORVAK_INLINE void SwitchOnField() {
        const Object* object = ChainObjectOfB();
        const TypeVar* var = object ? FindVar(object->type) : nullptr;
        if (!var) [[unlikely]]
            return General();
        const Step* choice = pc + 1;
        pc = choice + choice->cases->Distance(ReadVar(*object, *var));
    }

    /// A `LoadField` whose value the next step, a `JumpIfEqual`, `JumpIfLess` or `JumpIfLessOrEqual`, compares with
    /// its c. When both are numbers, it makes that jump.
    ORVAK_INLINE void TestField() {
        const Object* object = ChainObjectOfB();
        const TypeVar* var = object ? FindVar(object->type) : nullptr;
        if (!var) [[unlikely]]
            return General();
        const Value value = ReadVar(*object, *var);
        const Step* test = pc + 1;
        const Value other = frame->Slots()[test->c];
        if (!value.IsNumber() || !other.IsNumber()) return YieldCopy(value);
        const float left = value.AsNumber();
        const float right = other.AsNumber();
        const bool holds = test->kind == StepKind::kJumpIfEqual  ? left == right
                           : test->kind == StepKind::kJumpIfLess ? left < right
                                                                 : left <= right;
        pc = test;
        JumpIf(holds);
    }

    /// A `LoadField` whose var the next step adds to or subtracts from, and the step after that writes back. When
    /// the var holds a number in the object and the other operand is one, it does all three.
    ORVAK_INLINE void UpdateField() { UpdateFieldKept<false>(); }

    /// The same where the sum is kept in the slot of the operator's result, for the `Move` after it copies that for
    /// the store, as `--patience` does in `if(--patience <= 0)`.
    ORVAK_INLINE void UpdateFieldKeeping() { UpdateFieldKept<true>(); }

    template <bool kKeeps>
    ORVAK_INLINE void UpdateFieldKept() {
        Object* object = ChainObjectOfB();
        TypeVar* var = object ? FindVar(object->type) : nullptr;
        if (!var) [[unlikely]]
            return General();
        Value* slot = FindPlainSlot(*object, *var);
        const Step& operation = pc[1];
        const Value operand = frame->Slots()[operation.c];
        if (!slot || !slot->IsNumber() || !operand.IsNumber()) return YieldCopy(ReadVar(*object, *var));
        const float old = slot->AsNumber();
        const float change = operand.AsNumber();
        const Value sum = MakeNumberValue(operation.kind == StepKind::kAdd ? old + change : old - change);
        *slot = sum;
        if constexpr (kKeeps) Store(frame->Slots()[operation.a], sum);
        pc += kKeeps ? 4 : 3;
    }

    ORVAK_INLINE void LoadLength() {
        const ListRecord* list = GetList(ChainToB());
        list ? Yield(MakeNumberValue(static_cast<float>(list->length))) : General();
    }

    ORVAK_INLINE void StoreField() { StoreFieldCounting<true>(); }
    ORVAK_INLINE void StoreConstantText() { StoreFieldCounting<false>(); }

    template <bool kCountsC>
    ORVAK_INLINE void StoreFieldCounting() {
        Object* object = ChainObjectOfB();
        TypeVar* var = object ? FindVar(object->type) : nullptr;
        Value* slot = var ? FindPlainSlot(*object, *var) : nullptr;
        if (!slot && var) [[unlikely]]
            slot = MakePlainSlot(*object, *var);
        if (!slot) return General();
        Store(*slot, kCountsC ? TakeC() : C());
        ++pc;
    }
};

}  // namespace orvak::server
