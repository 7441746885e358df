#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "server/interpreter/decoding/verifier.h"
#include "server/interpreter/step.h"

namespace orvak::server {

/// A kind of step, and the kind that such a step becomes where the translator finds it can do more by itself.
using StepKindChange = std::pair<StepKind, StepKind>;

/// The kind that a step of `kind` becomes by the table; nothing where the table has no row for it.
std::optional<StepKind> ChangedKind(std::span<const StepKindChange> changes, StepKind kind);

/// Appends steps to a proc, and keeps track of its value stack while doing so.
///
/// Pushing a local, an argument or a constant emits nothing: the builder notes which slot stands in for that place of
/// the stack, and the step that takes the value reads it from there. Such a stand-in is settled, that is copied to its
/// own place, before its slot is written and wherever paths of the code meet.
class StepBuilder {
public:
    /// The proc's layout must be complete.
    StepBuilder(DecodedProc& proc, size_t itemCount);

    /// The steps that follow are made from this item. Where it is a target, jumps to `index` arrive.
    void BeginItem(const CodeItem& item, uint32_t index);

    /// Points all jumps at their steps.
    void Finish();

    // The stack.

    uint32_t Depth() const { return static_cast<uint32_t>(stack.size()); }
    SlotIndex StackSlot(uint32_t depth) const { return proc.firstStackSlot + depth; }

    void PushStandIn(SlotIndex slot) { stack.push_back(slot); }
    void PushCopyOf(SlotIndex slot);
    void PushConstant(Value constant);
    /// The value of a slot that holds one of the proc's constants.
    std::optional<Value> ConstantIn(SlotIndex slot) const;
    void Duplicate();
    Operand Pop();
    void Drop();

    /// Pops the top value into a slot.
    void StoreTo(SlotIndex slot);

    void Settle(uint32_t count);
    void SettleAll() { Settle(Depth()); }
    void SettleStandInsOf(SlotIndex slot);

    // Steps. Each call starts a step, which the calls after it fill in.

    /// A step that calls `handler` on the top `count` values, and takes them.
    Step& EmitGeneral(InstructionHandler handler, uint32_t count);

    /// The same as a call that the dispatch loop can make by itself.
    Step& EmitCall(StepKind kind, InstructionHandler handler, uint32_t count);

    /// The same, with the first of the values in b, read where it lies: a local or a constant is not copied to its
    /// place of the stack, where only the handler, if it is called, finds it gathered.
    Step& EmitCallReadingFirst(StepKind kind, InstructionHandler handler, uint32_t count);

    /// Whether the top of the stack is a local, an argument or a constant that stands in for it.
    bool TopIsStandIn() const { return stack.back() != StackSlot(Depth() - 1); }

    /// A call of one value, the top of the stack, read in c where it lies as `EmitCallReadingFirst` reads its first.
    Step& EmitCallReadingOnly(StepKind kind, InstructionHandler handler);

    /// A step of the dispatch loop. Without a quick way it calls `handler` on `inputs`.
    Step& Emit(StepKind kind, InstructionHandler handler = nullptr, std::initializer_list<Operand> inputs = {});

    void SetB(Operand operand);
    void SetC(Operand operand);

    /// Lets the last step, a bit operator, take an operand that the bit operator just before it left as the bits that
    /// that step worked out, where nothing but that step leads to it.
    void ChainBits();

    /// The last step's result is the new top of the stack.
    void PushResult();

    void SetJump(uint32_t targetItem) { jumps.push_back({LastIndex(), targetItem, false}); }
    void AddBranch(uint32_t targetItem) { jumps.push_back({LastIndex(), targetItem, true}); }

    /// Gives an earlier step a branch to the step that will be emitted next.
    void BranchHereFrom(uint32_t stepIndex);

    Step& Last() { return proc.steps.back(); }
    StepInfo& LastInfo() { return proc.infos.back(); }
    uint32_t LastIndex() const { return static_cast<uint32_t>(proc.steps.size() - 1); }

    /// The first step of an item that has been translated and is a target.
    std::optional<uint32_t> StepOfItem(uint32_t item) const { return stepOfItem[item]; }

    // Looking back.

    struct WithdrawnStep {
        Step step;
        StepInfo info;
    };

    /// The step that computed the top of the stack, if it is the last one and nothing jumps to behind it.
    const Step* ProducerOfTop() const;

    /// The last step, if it computed this operand, which is used up, and nothing jumps to behind it.
    Step* LastProducerOf(Operand operand);

    /// The same for the step before the last.
    Step* ProducerBeforeLastOf(Operand operand);
    /// Takes that step back, and its result off the stack.
    WithdrawnStep WithdrawProducer();
    void Restore(WithdrawnStep withdrawn);

    /// The operand for a step that sets the chain object by itself. A last step that did only that is taken back.
    Operand TakeChainOperand();

private:
    struct PendingJump {
        uint32_t step;
        uint32_t targetItem;
        bool isBranch;
    };

    bool CanChangeLast() const { return proc.steps.size() > firstChangeable; }
    bool IsConstantText(SlotIndex slot) const;
    /// Lets the moves and var writes of constant texts that are never deleted do without counting them.
    void MarkConstantTexts();
    /// Lets steps that compute with a constant number hold it.
    void HoldConstantNumbers();
    void EmitMove(SlotIndex to, Operand from);
    void SettleAt(uint32_t depth);
    WithdrawnStep WithdrawLast();

    DecodedProc& proc;
    const CodeItem* item = nullptr;
    std::vector<SlotIndex> stack;  ///< For each place, the slot that holds its value.
    std::vector<std::optional<uint32_t>> stepOfItem;
    std::vector<PendingJump> jumps;
    size_t firstChangeable = 0;  ///< The steps before it have something jumping to behind them.
    size_t lastTarget = 0;       ///< The latest step that jumps from elsewhere may reach.
};

}  // namespace orvak::server
