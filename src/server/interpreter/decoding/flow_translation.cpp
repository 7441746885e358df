// How a proc's jumps and loops become steps.

#include "server/interpreter/decoding/flow_translation.h"

#include <memory>
#include <optional>
#include <utility>

#include "server/interpreter/decoding/branch_fusion.h"
#include "server/model/world/world.h"

namespace orvak::server {
namespace {

constexpr uint32_t kExactSwitchVersion = 468;

/// The jump that does a step's work when only the truth of its result is wanted.
std::optional<StepKind> AsJump(const Step* producer) {
    // A missing producer is treated as a general step, which has no jump form.
    switch (producer ? producer->kind : StepKind::kGeneral) {
        case StepKind::kEqual: return StepKind::kJumpIfEqual;
        case StepKind::kLess: return StepKind::kJumpIfLess;
        case StepKind::kLessOrEqual: return StepKind::kJumpIfLessOrEqual;
        case StepKind::kNot: return StepKind::kJumpIfTrue;
        default: return std::nullopt;
    }
}

}  // namespace

// The stack is settled before the jump is emitted, so that both paths find the values in their own
// slots. The jump is then the last step, and callers add its operands afterwards with SetB and
// SetC.
void FlowTranslation::Jump(StepKind kind, uint32_t target, bool sense) {
    builder.SettleAll();
    builder.Emit(kind).flags.Set(StepFlag::kSense, sense);
    builder.SetJump(target);
}

void FlowTranslation::Sleep() {
    const Operand delay = builder.Pop();
    builder.Emit(StepKind::kSleep, Handler(), {delay});
    builder.SetB(delay);
}

void FlowTranslation::CountAgainstBudget() {
    // Jumps are relative to their own step, so 1 just leads to the next one: the step is there for
    // its count.
    builder.Emit(StepKind::kLoop).jump = 1;
}

void FlowTranslation::JumpOnFlag(bool sense) {
    if (IsConditionalLoopJump(item->opcode)) CountAgainstBudget();
    Jump(StepKind::kJumpIfFlag, Target(), sense);
}

void FlowTranslation::BranchOnValue() {
    const Step* producer = builder.ProducerOfTop();
    const std::optional<StepKind> jumpKind = AsJump(producer);
    if (jumpKind) return BranchInPlaceOfProducer(*jumpKind);
    if (producer && producer->kind == StepKind::kIsType && item->countsLoop) return BranchOnTypeInLoop();
    // Popped before Jump settles the stack, so that the condition is not settled along with what
    // stays.
    const Operand condition = builder.Pop();
    if (item->countsLoop) CountAgainstBudget();
    Jump(StepKind::kJumpIfTrue, Target(), item->sense);
    builder.SetB(condition);
    LetReadTest();
}

// Turns the step that made the condition into the jump itself. It is taken out first and put back
// after the loop count and the settling, so that it ends up last, where SetJump finds it.
void FlowTranslation::BranchInPlaceOfProducer(StepKind jumpKind) {
    StepBuilder::WithdrawnStep test = builder.WithdrawProducer();
    // Read before the kind is overwritten. For `!x` with a jump on false, the sense is false and
    // negates is true, so the new sense is true: jump when `x` is true. An equality that tests for
    // "not equal" is flipped in the same way.
    const bool negates = test.step.kind == StepKind::kNot || (test.step.kind == StepKind::kEqual && !test.step.Sense());
    test.step.kind = jumpKind;
    test.step.flags.Set(StepFlag::kSense, item->sense != negates);
    test.info.completion = Completion::kBranch;
    if (item->countsLoop) CountAgainstBudget();
    builder.SettleAll();
    builder.Restore(std::move(test));
    builder.SetJump(Target());
    LetReadTest();
}

void FlowTranslation::BranchOnTypeInLoop() {
    StepBuilder::WithdrawnStep test = builder.WithdrawProducer();
    // The slot is noted before the step is moved back. It is marked as consumed, since LetReadTest
    // merges the pair just when the jump uses up the result.
    const Operand result{test.step.a, true};
    CountAgainstBudget();
    builder.SettleAll();
    builder.Restore(std::move(test));
    Jump(StepKind::kJumpIfTrue, Target(), item->sense);
    builder.SetB(result);
    LetReadTest();
}

void FlowTranslation::LetReadTest() {
    const uint32_t jump = builder.LastIndex();
    if (jump == 0) return;
    Step& load = proc.steps[jump - 1];
    const Step& test = proc.steps[jump];
    const bool compares = test.kind == StepKind::kJumpIfEqual || test.kind == StepKind::kJumpIfLess ||
                          test.kind == StepKind::kJumpIfLessOrEqual;
    // The jump must be the one reader of the loaded value, as its first operand, and must use it
    // up. Were it also the second operand, the value would still be needed in its slot.
    const bool takesVar = test.b == load.a && test.c != load.a && test.flags.Has(StepFlag::kConsumesB);
    if (load.kind == StepKind::kLoadField && compares && takesVar) load.kind = StepKind::kTestField;
    if (test.kind == StepKind::kJumpIfTrue && takesVar) {
        if (load.kind == StepKind::kLoadElement) load.kind = StepKind::kTestElement;
        if (load.kind == StepKind::kIsType) load.kind = StepKind::kTestType;
        if (load.kind == StepKind::kBitAnd) load.kind = StepKind::kTestBits;
    }
}

// The value is left on the stack while Jump settles it, because the code at the target expects it
// there. It is dropped afterwards, which affects the path that falls through.
void FlowTranslation::ShortCircuit(bool sense) {
    Jump(StepKind::kJumpIfTrue, Target(), sense);
    builder.SetB({TopSlot()});
    builder.Drop();
}

void FlowTranslation::NullSafe() {
    Jump(StepKind::kJumpIfEqual, Target(), true);
    builder.SetB({TopSlot()});
    // ChooseConstants puts null first among the frame's constants, so it needs no loading step
    // that would come between the jump and its operand.
    builder.PushConstant(kNullValue);
    builder.SetC(builder.Pop());
    builder.StoreTo(kChainSlot);
}

void FlowTranslation::Switch() {
    const Operand subject = builder.Pop();
    builder.SettleAll();
    // Asked after settling, so that any step emitted by it is taken into account: the field's read
    // has to lie right before the switch.
    Step* field = builder.LastProducerOf(subject);
    if (field && field->kind == StepKind::kLoadField) field->kind = StepKind::kSwitchOnField;
    builder.Emit(StepKind::kSwitch);
    builder.SetB(subject);
    builder.LastInfo().cases = std::make_unique<SwitchTable>(WordsOf(*item), WorldVersion() < kExactSwitchVersion);
    for (const uint32_t target : item->targets) builder.AddBranch(target);
}

void FlowTranslation::LeaveTry() {
    builder.EmitGeneral(Handler(), 0);
    item->opcode == Opcode::kTryLeave ? Jump(StepKind::kJump, Target()) : LoopJump();
}

bool FlowTranslation::IsContainerLoop() const {
    constexpr size_t kKindWord = 1;
    const std::span<const CodeWord> words = WordsOf(*item);
    // At least three words are required, because BeginContainerLoop reads the filter from word 2.
    return item->pops == 1 && words.size() > kKindWord + 1 &&
           static_cast<LoopKind>(words[kKindWord]) == LoopKind::kList;
}

void FlowTranslation::BeginContainerLoop() {
    constexpr size_t kFilterWord = 2;
    const Operand container = builder.Pop();
    builder.Emit(StepKind::kBeginListLoop, Handler(), {container});
    builder.SetB(container);
    builder.Last().id = WordsOf(*item)[kFilterWord];
}

/// The step that a loop's jump back and the step at its head make together, if they make one: that step is then done
/// again at the end of the loop, which jumps straight to the body.
std::optional<StepKind> FlowTranslation::RepeatedHead(std::optional<uint32_t> head) const {
    using enum StepKind;
    if (!head) return std::nullopt;
    const StepKind kind = proc.steps[*head].kind;
    // The opcode is checked too, since the kind of the step alone does not tell which instruction
    // made it.
    if (kind == kCount && items[Target()].opcode == Opcode::kRangeLoopNext) return kCountAgain;
    if (kind == kNextItem) return kNextItemAgain;
    return std::nullopt;
}

void FlowTranslation::LoopJump() {
    const std::optional<uint32_t> head = builder.StepOfItem(Target());
    const std::optional<StepKind> again = RepeatedHead(head);
    if (!again) return Jump(StepKind::kLoop, Target());

    builder.SettleAll();
    // A copy, not a reference: emitting the next step may move the steps in memory.
    const Step repeated = proc.steps[*head];
    Step& step = builder.Emit(*again);
    step.a = repeated.a;
    step.b = repeated.b;
    // Leads to the step after the head. With the head at step 10 and this one at 25, the jump is
    // 11 - 25 = -14. The subtraction wraps as unsigned and the cast restores the sign.
    step.jump = static_cast<int32_t>(*head + 1 - builder.LastIndex());
    const uint32_t exit = items[Target()].targets.front();
    // When the loop ends, the repeated step falls through, whereas the head would jump to its
    // exit. A jump is needed unless the exit is the very next item.
    if (exit != index + 1) Jump(StepKind::kJump, exit);
}

void FlowTranslation::Count(StepKind kind) {
    Jump(kind, Target());
    // The loop's operands stay on the stack, and b names the lowest of them: with a depth of 5 and
    // 2 pops, that is stack slot 3. The count is pushed above them just to be stored in the
    // variable, whose words follow the target.
    builder.SetB({builder.StackSlot(builder.Depth() - item->pops)});
    builder.PushResult();
    operands.SkipTarget();
    references.Store(references.Resolve(operands));
}

void FlowTranslation::NextItem() {
    // The variable is named by the Store that was absorbed into this item; its first word, the
    // opcode, is skipped. FuseNextItem accepts just locals, so the place's id is a slot.
    CodeCursor store(WordsOf(items[index + 1]).subspan(1));
    const Place variable = references.Resolve(store);
    Jump(StepKind::kNextItem, Target());
    builder.Last().a = variable.id;
}

}  // namespace orvak::server
