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
};

}  // namespace orvak::server
