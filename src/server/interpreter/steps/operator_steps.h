#pragma once

#include <functional>
#include <optional>

#include "server/interpreter/steps/element_steps.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/arithmetic.h"

// The steps of the operators on numbers, equality, truth and types.

namespace orvak::server {

/// What the latest bit operator worked out, while it took its operands in its step. Only a step chained to that one
/// reads it, and only that step leads there, so a frame that is entered or left never finds another's. It lies in
/// memory rather than in the loop's registers, which every other step needs. World thread only.
struct ChainedBits {
    uint32_t bits = 0;
    bool isSet = false;
};
[[gnu::visibility("hidden")]] inline ChainedBits chainedBits;

/// Arithmetic and bits on numbers, appending to a list, comparisons, `!` and `istype`.
struct OperatorSteps : ElementSteps {
    using ElementSteps::ElementSteps;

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

    /// The number that a step whose c is a constant number holds, read in place of c.
    ORVAK_INLINE float HeldNumber() const { return pc->constant.AsNumber(); }

    template <typename Compute>
    ORVAK_INLINE void ArithmeticByHeld(Compute compute) {
        if (!B().IsNumber()) [[unlikely]]
            return General();
        Yield(MakeNumberValue(compute(B().AsNumber(), HeldNumber())));
    }

    ORVAK_INLINE void AddNumber() { ArithmeticByHeld(std::plus()); }
    ORVAK_INLINE void SubtractNumber() { ArithmeticByHeld(std::minus()); }
    ORVAK_INLINE void MultiplyNumber() { ArithmeticByHeld(std::multiplies()); }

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

    /// Whether `%` by a constant takes the number by itself: one that an `int32_t` holds.
    ORVAK_INLINE static bool FitsRemainderBy(float number) { return std::fabs(number) < kTwoToThe31; }

    /// The number `%` the whole divisor that `by`, a `RemainderBy`, holds with its inverse. The remainder has the sign
    /// of the number, so it is that of its magnitude, with the sign put back.
    ORVAK_INLINE static float RemainderOf(float number, const Step& by) {
        const auto whole = static_cast<int32_t>(number);
        const uint32_t magnitude = whole < 0 ? 0u - static_cast<uint32_t>(whole) : static_cast<uint32_t>(whole);
        const auto remainder = static_cast<int32_t>(RemainderByInverse(magnitude, by.id, by.divisorInverse));
        return static_cast<float>(whole < 0 ? -remainder : remainder);
    }

    /// `%` by a constant, for a number that an `int32_t` holds.
    ORVAK_INLINE void RemainderBy() {
        // The tag and the number are read apart, as the step before may have just written them apart: a load of both
        // at once would wait for those stores to reach the cache.
        const Value& left = B();
        if (!left.IsNumber() || !FitsRemainderBy(left.AsNumber())) [[unlikely]]
            return General();
        Yield(MakeNumberValue(RemainderOf(left.AsNumber(), *pc)));
    }

    /// An operator on numbers whose result only the `RemainderBy` after it takes, as in `sum = (sum + x) % 100003`:
    /// it carries out that step too, and the result in between never passes through a slot. A result that the
    /// remainder cannot take by itself is left in this step's slot for that step, as the operator alone leaves it.
    template <typename Compute>
    ORVAK_INLINE void ArithmeticThenRemainder(Compute compute) {
        if (!AreNumbers()) [[unlikely]]
            return General();
        const float result = compute(B().AsNumber(), C().AsNumber());
        if (!FitsRemainderBy(result)) [[unlikely]]
            return Yield(MakeNumberValue(result));
        ++pc;
        Yield(MakeNumberValue(RemainderOf(result, *pc)));
    }

    ORVAK_INLINE void AddRemainderBy() { ArithmeticThenRemainder(std::plus()); }
    ORVAK_INLINE void SubtractRemainderBy() { ArithmeticThenRemainder(std::minus()); }
    ORVAK_INLINE void MultiplyRemainderBy() { ArithmeticThenRemainder(std::multiplies()); }

    /// Whether the bit operators take the number in their steps: one that an `int32_t` holds, which the processor
    /// converts in one instruction, and for which that gives what world_format/values/arithmetic.h does.
    ORVAK_INLINE static bool FitsBits(float number) { return std::fabs(number) < kTwoToThe31; }

    ORVAK_INLINE static uint32_t BitsOf(float number) { return static_cast<uint32_t>(static_cast<int32_t>(number)); }

    /// An operand of a bit operator as its bits. One chained to the bit operator before is taken from `bits` while
    /// that step left them there; it need not wait for the number to be stored, read back and converted. False for
    /// what the step does not take.
    ORVAK_INLINE bool ReadBits(StepFlag chained, const Value& operand, uint32_t& read) const {
        if (Has(chained) && chainedBits.isSet) {
            read = chainedBits.bits;
            return true;
        }
        if (!operand.IsNumber() || !FitsBits(operand.AsNumber())) return false;
        read = BitsOf(operand.AsNumber());
        return true;
    }

    /// The handler of a bit operator leaves no bits for the next.
    ORVAK_INLINE void GeneralBits() {
        chainedBits.isSet = false;
        General();
    }

    /// `right` is the count of a shift.
    template <typename Compute>
    ORVAK_INLINE void YieldBits(uint32_t left, int32_t right, Compute compute) {
        const uint32_t mask = scriptIntegerMask;
        const uint32_t bits = compute(left, right, mask) & mask;
        chainedBits = {bits, true};
        Yield(MakeNumberValue(static_cast<float>(static_cast<int32_t>(bits))));
    }

    /// c as bits: the whole number that the step holds for it, or else as `ReadBits` reads it.
    ORVAK_INLINE bool ReadBitsOfC(uint32_t& read) const {
        if (pc->count == kHoldsBitsOfC) {
            read = pc->id;
            return true;
        }
        return ReadBits(StepFlag::kChainedC, C(), read);
    }

    template <typename Compute>
    ORVAK_INLINE void Bitwise(Compute compute) {
        uint32_t left = 0;
        uint32_t right = 0;
        if (!ReadBits(StepFlag::kChainedB, B(), left) || !ReadBitsOfC(right)) [[unlikely]]
            return GeneralBits();
        YieldBits(left, static_cast<int32_t>(right), compute);
    }

    /// A negative count is 0.
    ORVAK_INLINE static uint32_t ShiftCount(int32_t count) { return static_cast<uint32_t>(std::max(count, 0)) % 32; }

    /// `<<=` and `>>=` cut their count to 16 bits first.
    ORVAK_INLINE static uint32_t AssignedShiftCount(int32_t count) {
        return static_cast<uint32_t>(std::clamp(count, 0, static_cast<int32_t>(UINT16_MAX))) % 32;
    }

    static constexpr auto kAndBits = [](uint32_t left, int32_t right, uint32_t) {
        return left & static_cast<uint32_t>(right);
    };
    static constexpr auto kOrBits = [](uint32_t left, int32_t right, uint32_t) {
        return left | static_cast<uint32_t>(right);
    };
    static constexpr auto kXorBits = [](uint32_t left, int32_t right, uint32_t) {
        return left ^ static_cast<uint32_t>(right);
    };
    static constexpr auto kShiftedLeft = [](uint32_t left, int32_t right, uint32_t) {
        return left << ShiftCount(right);
    };
    /// Masks before it shifts.
    static constexpr auto kShiftedRight = [](uint32_t left, int32_t right, uint32_t mask) {
        return (left & mask) >> ShiftCount(right);
    };

    ORVAK_INLINE void BitAnd() { Bitwise(kAndBits); }
    ORVAK_INLINE void BitOr() { Bitwise(kOrBits); }
    ORVAK_INLINE void BitXor() { Bitwise(kXorBits); }
    ORVAK_INLINE void ShiftLeft() { Bitwise(kShiftedLeft); }
    ORVAK_INLINE void ShiftRight() { Bitwise(kShiftedRight); }

    ORVAK_INLINE void ShiftLeftAssign() {
        Bitwise([](uint32_t left, int32_t right, uint32_t) { return left << AssignedShiftCount(right); });
    }

    /// Masks after it shifts, as every bit operator does.
    ORVAK_INLINE void ShiftRightAssign() {
        Bitwise([](uint32_t left, int32_t right, uint32_t) { return left >> AssignedShiftCount(right); });
    }

    ORVAK_INLINE void BitNot() {
        uint32_t left = 0;
        if (!ReadBits(StepFlag::kChainedB, B(), left)) [[unlikely]]
            return GeneralBits();
        YieldBits(left, 0, [](uint32_t operand, int32_t, uint32_t) { return ~operand; });
    }

    /// A `BitAnd` whose result only the `JumpIfTrue` after it tests, as `if(flags & bit)` does: it makes that jump
    /// itself, and the result never passes through a slot.
    ORVAK_INLINE void TestBitsWith(uint32_t left, uint32_t right) {
        const bool isTrue = (left & right & scriptIntegerMask) != 0;
        ++pc;
        JumpIf(isTrue);
    }

    ORVAK_INLINE void TestBits() {
        uint32_t left = 0;
        uint32_t right = 0;
        if (!ReadBits(StepFlag::kChainedB, B(), left) || !ReadBitsOfC(right)) [[unlikely]]
            return GeneralBits();
        TestBitsWith(left, right);
    }

    /// Whatever is an error for numbers gives NaN, which leaves it to the handler.
    template <typename Function>
    ORVAK_INLINE void ComputeBy(Function function) {
        if (!AreNumbers()) return General();
        const float result = function(B().AsNumber(), C().AsNumber());
        std::isnan(result) ? General() : Yield(MakeNumberValue(result));
    }

    ORVAK_INLINE void Compute() { ComputeBy(pc->compute); }
    ORVAK_INLINE void Floor() {
        ComputeBy([](float number, float) { return FloorToFloat(number); });
    }
    ORVAK_INLINE void Minimum() {
        ComputeBy([](float left, float right) { return left < right ? left : right; });
    }
    ORVAK_INLINE void Maximum() {
        ComputeBy([](float left, float right) { return left > right ? left : right; });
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

    /// Whether b is of the type in c, where both are known to the tree of types; nothing for the handler.
    ORVAK_INLINE std::optional<bool> QuickIsType() const {
        const Type* type = GetTypeRecord(TypeOf(B()));
        const Type* ancestor = TypeOfPath(C());
        if (!type || !ancestor) return std::nullopt;
        return IsSubtype(*type, *ancestor);
    }

    ORVAK_INLINE void IsType() {
        const std::optional<bool> isOfType = QuickIsType();
        if (!isOfType) return General();
        DoneWithB();
        Yield(MakeTruthValue(*isOfType));
    }

    /// An `IsType` whose result only the `JumpIfTrue` after it tests, as a loop over a typed variable does: it makes
    /// that jump itself, and the result never passes through a slot.
    ORVAK_INLINE void TestType() {
        const std::optional<bool> isOfType = QuickIsType();
        if (!isOfType) [[unlikely]]
            return General();
        DoneWithB();
        ++pc;
        JumpIf(*isOfType);
    }
};

}  // namespace orvak::server
