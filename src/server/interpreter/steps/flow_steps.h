#pragma once

#include "platform/io/stop_request.h"
#include "server/builtins/lists/type_filter.h"
#include "server/interpreter/iteration.h"
#include "server/interpreter/steps/operator_steps.h"
#include "server/interpreter/switch_table.h"

// The steps that jump: tests, switches and the loops.

namespace orvak::server {

/// Jumps, the loop budget, counting loops and loops over copied items.
struct FlowSteps : OperatorSteps {
    using OperatorSteps::OperatorSteps;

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
    ORVAK_INLINE void JumpIfLessNumber() { B().IsNumber() ? JumpIf(B().AsNumber() < HeldNumber()) : General(); }
    ORVAK_INLINE void JumpIfLessOrEqualNumber() { B().IsNumber() ? JumpIf(B().AsNumber() <= HeldNumber()) : General(); }

    ORVAK_INLINE void Switch() {
        const int32_t distance = pc->cases->Distance(B());
        DoneWithB();
        pc += distance;
    }

    /// A turn looks up when a look is due, however much of the stretch is left.
    ORVAK_INLINE bool IsBudgetSpent() const { return --frame->loopBudget == 0 || platform::IsLookDue(); }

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

    /// A delay below none may not sleep at all, and goes to the handler with anything but a number.
    ORVAK_INLINE void Sleep() {
        const Value delay = B();
        if (!delay.IsNumber() || !(delay.AsNumber() >= 0)) return General();
        pc = SleepStep(*frame, pc, delay.AsNumber());
    }

    /// A plain list is the common case; what other containers hold is found by the handler.
    ORVAK_INLINE void BeginListLoop() {
        if (!B().Is(ValueTag::kList)) return General();
        server::BeginListLoop(*frame, pc->id, B());
        DoneWithB();
        ++pc;
    }

    /// Puts the next item of the innermost loop in slot a, and tells whether there was one. The loop's variable is null
    /// after its last item.
    ORVAK_INLINE bool TakeNextItem() {
        // Only a loop over the items that it found at its start has any, and it is over once they are.
        IterationState* loop = frame->loop;
        while (loop && loop->position < loop->walk.size()) {
            Value& item = loop->walk[loop->position++];
            if (!loop->isPlain && !MatchesTypeFilter(item, loop->filter)) continue;
            // A text refers to nothing that its release could delete, so a loop hands its own copy's reference on.
            if (item.IsString() && !loop->walked) {
                Store(A(), std::exchange(item, kNullValue));
            } else {
                StoreCopy(A(), item);
            }
            return true;
        }
        if (loop && WalksItems(loop->kind)) {
            Store(A(), kNullValue);
            return false;
        }
        const std::optional<Value> item = NextLoopItem(*frame);
        StoreCopy(A(), item.value_or(kNullValue));
        return item.has_value();
    }

    ORVAK_INLINE void NextItem() { JumpIf(TakeNextItem()); }

    /// A `Loop` to a `NextItem` and that step in one: it jumps to the loop's body with the next item, and goes on after
    /// itself without one.
    ORVAK_INLINE void NextItemAgain() {
        if (IsBudgetSpent()) [[unlikely]] {
            pc = SpendLoopBudget(*frame, pc, pc + pc->jump - 1);
        } else if (TakeNextItem()) {
            Jump();
        } else {
            ++pc;
        }
    }
};

}  // namespace orvak::server
