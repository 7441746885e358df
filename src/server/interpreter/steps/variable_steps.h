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

    /// The declared var of the step's name in objects of the type. A step keeps the first type that it meets, nearly
    /// always the only one, and asks the cache that all steps share of any other.
    ORVAK_INLINE TypeVar* FindVar(TypeId type) const {
        if (pc->memberType == type) [[likely]]
            return pc->var;
        TypeVar* var = varCache.Find(type, pc->id);
        if (pc->memberType == kNoId) {
            pc->memberType = type;
            pc->var = var;
        }
        return var;
    }

    ORVAK_INLINE void LoadField() {
        const Object* object = ObjectOf(ChainToB());
        const TypeVar* var = object ? FindVar(object->type) : nullptr;
        var ? YieldCopy(ReadVar(*object, *var)) : General();
    }

    /// A `LoadField` whose value the switch after it takes, which needs no reference to look at it.
    ORVAK_INLINE void SwitchOnField() {
        const Object* object = ObjectOf(ChainToB());
        const TypeVar* var = object ? FindVar(object->type) : nullptr;
        var ? void(pc = ChooseCase(*frame, pc + 1, ReadVar(*object, *var))) : General();
    }

    ORVAK_INLINE void LoadLength() {
        const ListRecord* list = GetList(ChainToB());
        list ? Yield(MakeNumberValue(static_cast<float>(list->length))) : General();
    }

    ORVAK_INLINE void StoreField() {
        Object* object = ObjectOf(ChainToB());
        TypeVar* var = object ? FindVar(object->type) : nullptr;
        Value* slot = var ? FindPlainSlot(*object, *var) : nullptr;
        if (!slot && var) [[unlikely]]
            slot = MakePlainSlot(*object, *var);
        if (!slot) return General();
        Store(*slot, TakeC());
        ++pc;
    }
};

}  // namespace orvak::server
