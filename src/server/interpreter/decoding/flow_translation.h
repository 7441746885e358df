#pragma once

#include <cstdint>
#include <optional>

#include "server/interpreter/decoding/value_translation.h"

namespace orvak::server {

/// The part of a proc's translation that jumps: branches, switches, the ends of `try` blocks, and loops with their
/// counts against the loop budget.
class FlowTranslation : protected ValueTranslation {
protected:
    using ValueTranslation::ValueTranslation;

    // Jumps. What stays on the stack is settled before each.
    void Jump(StepKind kind, uint32_t target, bool sense = false);
    void CountAgainstBudget();
    void JumpOnFlag(bool sense);
    void BranchOnValue();
    void BranchInPlaceOfProducer(StepKind jumpKind);
    /// An `istype` that only a loop's jump tests, as a loop over a typed variable makes: the loop budget is counted
    /// first, as for a comparing jump, so that the test lies right before its jump and can carry it out.
    void BranchOnTypeInLoop();
    /// Lets the read of a declared var that the jump just made compares, or of an element or a type that it tests,
    /// carry out the jump.
    void LetReadTest();
    void ShortCircuit(bool sense);
    /// A null that the jump leaves behind needs no release, so one form serves whether or not it is wanted.
    void NullSafe();
    void Switch();
    void LeaveTry();
    void Sleep();

    // Loops.
    /// Whether the loop's only source is its container: not a loop over the world's objects of a type.
    bool IsContainerLoop() const;
    void BeginContainerLoop();
    std::optional<StepKind> RepeatedHead(std::optional<uint32_t> head) const;
    void LoopJump();
    void Count(StepKind kind);
    void NextItem();
};

}  // namespace orvak::server
