#include "server/interpreter/decoding/step_builder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "server/interpreter/instructions/data/references.h"
#include "server/model/values/strings.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

/// Whether the step may leave something in `.`, the index or the chain object.
bool MayFillRegisters(const Step& step, const StepInfo& info) {
    using enum StepKind;
    const bool writesRegister = step.a >= kDotSlot && step.a < kFirstLocalSlot;
    const bool setsChain = step.kind == kLoadField || step.kind == kSwitchOnField || step.kind == kTestField ||
                           step.kind == kUpdateField || step.kind == kUpdateFieldKeeping || step.kind == kLoadLength ||
                           step.kind == kStoreField || step.kind == kStoreConstantText || step.kind == kCallMethod ||
                           step.kind == kCallMethodReading;
    const bool pointsAtDot = info.handler == PointToSlot && step.id == kDotSlot;
    return writesRegister || setsChain || pointsAtDot;
}

/// A switch finds its table in its step, which tells it how far to jump for each case.
void HandCasesToSwitches(DecodedProc& proc) {
    for (size_t index = 0; index < proc.steps.size(); ++index) {
        if (proc.steps[index].kind != StepKind::kSwitch) continue;
        StepInfo& info = proc.infos[index];
        info.cases->SetDistances(info.branches);
        proc.steps[index].cases = info.cases.get();
    }
}

/// A proc that never fills those registers finds them empty at its returns, which need not look at them.
void ChooseRegistersToClear(DecodedProc& proc) {
    bool mayFill = false;
    for (size_t index = 0; index < proc.steps.size() && !mayFill; ++index) {
        mayFill = MayFillRegisters(proc.steps[index], proc.infos[index]);
    }
    for (Step& step : proc.steps) {
        if (step.kind == StepKind::kReturn && mayFill) step.kind = StepKind::kReturnFilled;
    }
}

/// The steps that find a member of their object's type by name, and remember the first type that they meet.
bool FindsMember(StepKind kind) {
    using enum StepKind;
    return kind == kLoadField || kind == kSwitchOnField || kind == kTestField || kind == kUpdateField ||
           kind == kUpdateFieldKeeping || kind == kStoreField || kind == kStoreConstantText || kind == kCallMethod ||
           kind == kCallMethodReading || kind == kCallParent || kind == kNew;
}

/// The steps that carry out the step after them as well, where they find its operands in its slots.
bool CarriesOutNext(StepKind kind) {
    using enum StepKind;
    return kind == kSwitchOnField || kind == kTestField || kind == kUpdateField || kind == kUpdateFieldKeeping ||
           kind == kLoadRow || kind == kLoadRowPastSum || kind == kLoadCell || kind == kLoadCellPastSum ||
           kind == kStoreCell || kind == kTestElement || kind == kTestType || kind == kTestBits ||
           kind == kAddRemainderBy || kind == kSubtractRemainderBy || kind == kMultiplyRemainderBy;
}

/// The bit operators as the translation makes them, before they hold constants or make jumps.
bool MakesBits(StepKind kind) {
    using enum StepKind;
    return kind == kBitAnd || kind == kBitOr || kind == kBitXor || kind == kBitNot || kind == kShiftLeft ||
           kind == kShiftRight || kind == kShiftLeftAssign || kind == kShiftRightAssign;
}

void ForgetMemberTypes(DecodedProc& proc) {
    for (Step& step : proc.steps) {
        if (FindsMember(step.kind)) step.memberType = kNoId;
    }
}

}  // namespace

std::optional<StepKind> ChangedKind(std::span<const StepKindChange> changes, StepKind kind) {
    const auto change = std::ranges::find(changes, kind, &StepKindChange::first);
    return change == changes.end() ? std::nullopt : std::optional(change->second);
}

StepBuilder::StepBuilder(DecodedProc& proc, size_t itemCount) : proc(proc), stepOfItem(itemCount) {}

void StepBuilder::BeginItem(const CodeItem& next, uint32_t index) {
    if (next.isTarget) {
        SettleAll();
        stack.resize(next.depth.values);
        std::iota(stack.begin(), stack.end(), StackSlot(0));
        firstChangeable = proc.steps.size();
        lastTarget = firstChangeable;
        stepOfItem[index] = static_cast<uint32_t>(firstChangeable);
    }
    item = &next;
}

void StepBuilder::Finish() {
    for (const PendingJump& jump : jumps) {
        const auto distance = static_cast<int32_t>(*stepOfItem[jump.targetItem] - jump.step);
        if (jump.isBranch) {
            proc.infos[jump.step].branches.push_back(distance);
        } else {
            proc.steps[jump.step].jump = distance;
        }
    }
    HandCasesToSwitches(proc);
    MarkConstantTexts();
    HoldConstantNumbers();
    ChooseRegistersToClear(proc);
    ForgetMemberTypes(proc);
    proc.entry = proc.steps.data();
}

bool StepBuilder::IsConstantText(SlotIndex slot) const {
    const std::optional<Value> constant = ConstantIn(slot);
    return constant && constant->IsString() && GetStringEntry(constant->datum).permanent;
}

void StepBuilder::MarkConstantTexts() {
    // A text that is never deleted keeps its count near a mark that it goes back to whenever it would reach its last
    // release, so a slot can hold it without one, and a copy of it needs none.
    for (Step& step : proc.steps) {
        if (step.kind == StepKind::kMove && IsConstantText(step.b)) step.kind = StepKind::kMoveConstantText;
        if (step.kind == StepKind::kStoreField && IsConstantText(step.c)) step.kind = StepKind::kStoreConstantText;
    }
}

void StepBuilder::HoldConstantNumbers() {
    // A step whose c is a number among the constants holds it, and reads it with the step, where it read the slot and
    // tested its tag. A bit operator holds it as the whole number that it takes, when it takes it in the step. The
    // handler still finds it in its slot. A step that the one before it carries out is left as it is, since that step
    // reads its operands where they lie.
    using enum StepKind;
    static constexpr StepKindChange kHolding[] = {
        {kAdd, kAddNumber},
        {kSubtract, kSubtractNumber},
        {kMultiply, kMultiplyNumber},
        {kJumpIfLess, kJumpIfLessNumber},
        {kJumpIfLessOrEqual, kJumpIfLessOrEqualNumber},
    };
    for (size_t index = 0; index < proc.steps.size(); ++index) {
        Step& step = proc.steps[index];
        const std::optional<Value> constant = ConstantIn(step.c);
        const bool isCarriedOut = index > 0 && CarriesOutNext(proc.steps[index - 1].kind);
        if (!constant || !constant->IsNumber() || isCarriedOut) continue;
        // `+=` of a list goes another way in its step.
        if (step.flags.Has(StepFlag::kAssigns)) continue;
        if (const std::optional<StepKind> holding = ChangedKind(kHolding, step.kind)) {
            step.kind = *holding;
            step.constant = *constant;
        } else if ((MakesBits(step.kind) || step.kind == kTestBits) && std::fabs(constant->AsNumber()) < kTwoToThe31) {
            step.count = kHoldsBitsOfC;
            step.id = static_cast<uint32_t>(static_cast<int32_t>(constant->AsNumber()));
        }
    }
}

void StepBuilder::PushCopyOf(SlotIndex slot) {
    PushStandIn(slot);
    Settle(1);
}

void StepBuilder::PushConstant(Value constant) {
    const auto pooled = std::ranges::find(proc.constants, constant);
    if (pooled != proc.constants.end()) {
        return PushStandIn(proc.firstConstantSlot + static_cast<SlotIndex>(pooled - proc.constants.begin()));
    }
    Emit(StepKind::kLoadConstant).constant = constant;
    PushResult();
}

std::optional<Value> StepBuilder::ConstantIn(SlotIndex slot) const {
    if (slot < proc.firstConstantSlot || slot >= proc.firstConstantSlot + proc.constants.size()) return std::nullopt;
    return proc.constants[slot - proc.firstConstantSlot];
}

void StepBuilder::Duplicate() {
    const SlotIndex top = stack.back();
    top == StackSlot(Depth() - 1) ? PushCopyOf(top) : PushStandIn(top);
}

Operand StepBuilder::Pop() {
    const SlotIndex slot = stack.back();
    stack.pop_back();
    return {slot, slot == StackSlot(Depth())};
}

void StepBuilder::Drop() {
    const Operand top = Pop();
    if (top.isConsumed) Emit(StepKind::kDrop).a = top.slot;
}

void StepBuilder::StoreTo(SlotIndex slot) {
    SettleStandInsOf(slot);
    if (ProducerOfTop()) {
        Pop();
        Last().a = slot;
    } else {
        EmitMove(slot, Pop());
    }
}

void StepBuilder::Settle(uint32_t count) {
    for (uint32_t depth = Depth() - count; depth < Depth(); ++depth) SettleAt(depth);
}

void StepBuilder::SettleStandInsOf(SlotIndex slot) {
    for (uint32_t depth = 0; depth < Depth(); ++depth) {
        if (stack[depth] == slot) SettleAt(depth);
    }
}

void StepBuilder::SettleAt(uint32_t depth) {
    if (stack[depth] != StackSlot(depth)) EmitMove(StackSlot(depth), {std::exchange(stack[depth], StackSlot(depth))});
}

void StepBuilder::EmitMove(SlotIndex to, Operand from) {
    Emit(StepKind::kMove).a = to;
    SetB(from);
    LastInfo().completion = Completion::kStore;
}

Step& StepBuilder::EmitGeneral(InstructionHandler handler, uint32_t count) {
    Settle(count);
    stack.resize(Depth() - count);
    Emit(StepKind::kGeneral, handler);
    LastInfo().firstArgument = StackSlot(Depth());
    LastInfo().argumentCount = count;
    return Last();
}

Step& StepBuilder::EmitCall(StepKind kind, InstructionHandler handler, uint32_t count) {
    Step& call = EmitGeneral(handler, count);
    if (count > UINT16_MAX) return call;
    call.kind = kind;
    call.count = static_cast<uint16_t>(count);
    call.c = LastInfo().firstArgument;
    return call;
}

Step& StepBuilder::EmitCallReadingFirst(StepKind kind, InstructionHandler handler, uint32_t count) {
    const uint32_t firstDepth = Depth() - count;
    const SlotIndex firstPlace = StackSlot(firstDepth);
    const SlotIndex first = std::exchange(stack[firstDepth], firstPlace);
    Step& call = EmitCall(kind, handler, count);
    call.b = first;
    if (first != firstPlace) {
        LastInfo().inputs[0] = {first, false};
        LastInfo().inputCount = 1;
    }
    return call;
}

Step& StepBuilder::EmitCallReadingOnly(StepKind kind, InstructionHandler handler) {
    const SlotIndex place = StackSlot(Depth() - 1);
    const SlotIndex argument = std::exchange(stack.back(), place);
    Step& call = EmitCall(kind, handler, 1);
    call.c = argument;
    if (argument != place) {
        LastInfo().inputs[0] = {argument, false};
        LastInfo().inputCount = 1;
    }
    return call;
}

Step& StepBuilder::Emit(StepKind kind, InstructionHandler handler, std::initializer_list<Operand> inputs) {
    const auto inputCount = static_cast<uint32_t>(inputs.size());
    proc.infos.push_back({.handler = handler,
                          .opcode = item->opcode,
                          .firstArgument = proc.firstConstantSlot - kMaxStepInputs,
                          .argumentCount = inputCount,
                          .inputCount = inputCount,
                          .position = item->position,
                          .end = item->end,
                          .source = item->source});
    std::ranges::copy(inputs, LastInfo().inputs.begin());
    proc.steps.emplace_back().kind = kind;
    return Last();
}

void StepBuilder::SetB(Operand operand) {
    Last().b = operand.slot;
    Last().flags.Set(StepFlag::kConsumesB, operand.isConsumed);
}

void StepBuilder::SetC(Operand operand) {
    Last().c = operand.slot;
    Last().flags.Set(StepFlag::kConsumesC, operand.isConsumed);
}

void StepBuilder::ChainBits() {
    const size_t count = proc.steps.size();
    // Where the handler of the step before branches here, that step has gone its slow way and left no bits.
    if (count < 2 || lastTarget >= count - 1) return;
    const Step& before = proc.steps[count - 2];
    Step& step = Last();
    if (!MakesBits(before.kind) || !MakesBits(step.kind)) return;
    step.flags.Set(StepFlag::kChainedB, step.b == before.a);
    step.flags.Set(StepFlag::kChainedC, step.c == before.a);
}

void StepBuilder::PushResult() {
    Last().a = StackSlot(Depth());
    LastInfo().completion = Completion::kStore;
    stack.push_back(Last().a);
}

void StepBuilder::BranchHereFrom(uint32_t stepIndex) {
    firstChangeable = proc.steps.size();
    proc.infos[stepIndex].branches.push_back(static_cast<int32_t>(firstChangeable - stepIndex));
}

const Step* StepBuilder::ProducerOfTop() const {
    const SlotIndex top = StackSlot(Depth() - 1);
    const bool isProducer = CanChangeLast() && stack.back() == top && proc.steps.back().a == top &&
                            proc.infos.back().completion == Completion::kStore;
    return isProducer ? &proc.steps.back() : nullptr;
}

Step* StepBuilder::LastProducerOf(Operand operand) {
    const bool isProducer = CanChangeLast() && operand.isConsumed && Last().a == operand.slot &&
                            LastInfo().completion == Completion::kStore;
    return isProducer ? &Last() : nullptr;
}

Step* StepBuilder::ProducerBeforeLastOf(Operand operand) {
    const size_t count = proc.steps.size();
    if (count < 2 || count - 2 < firstChangeable || !operand.isConsumed) return nullptr;
    const bool isProducer =
        proc.steps[count - 2].a == operand.slot && proc.infos[count - 2].completion == Completion::kStore;
    return isProducer ? &proc.steps[count - 2] : nullptr;
}

StepBuilder::WithdrawnStep StepBuilder::WithdrawProducer() {
    Pop();
    return WithdrawLast();
}

StepBuilder::WithdrawnStep StepBuilder::WithdrawLast() {
    WithdrawnStep withdrawn{Last(), std::move(LastInfo())};
    proc.steps.pop_back();
    proc.infos.pop_back();
    return withdrawn;
}

void StepBuilder::Restore(WithdrawnStep withdrawn) {
    proc.steps.push_back(withdrawn.step);
    proc.infos.push_back(std::move(withdrawn.info));
}

Operand StepBuilder::TakeChainOperand() {
    if (!CanChangeLast() || Last().kind != StepKind::kMove || Last().a != kChainSlot) return {kChainSlot};
    const Step move = WithdrawLast().step;
    return {move.b, move.flags.Has(StepFlag::kConsumesB)};
}

}  // namespace orvak::server
