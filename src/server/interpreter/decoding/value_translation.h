#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "server/interpreter/decoding/translation_state.h"

namespace orvak::server {

/// The part of a proc's translation that moves values and variables and applies operators to them.
class ValueTranslation : protected TranslationState {
protected:
    using TranslationState::TranslationState;

    // Values and variables.
    void Drop(uint32_t count);
    void StoreKeeping(const Place& place);
    void Element();
    void SaveRegister(SlotIndex slot);
    void RestoreRegister(SlotIndex slot);

    // Operators.
    std::optional<uint32_t> ConstantDivisor(Operand right) const;
    void FuseRemainder(Operand left);
    /// A single operand is both b and c.
    void EmitOperator(std::initializer_list<Operand> inputs);
    void Operator();
    void Equality(bool sense);
    void IsNull();
    void Not();
    /// Combines the variable with the top of the stack. A handler that takes its branch has the variable left alone.
    void Update(const Place& variable, bool keepsResult = false);
    void UpdateSlot(const Place& variable, bool keepsResult);
    /// Lets the read of a declared var that is added to or subtracted from carry out the sum and its store.
    void FuseFieldUpdate(uint32_t operatorStep, bool keepsResult);
    void Increment();
};

}  // namespace orvak::server
