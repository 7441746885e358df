// How a proc's values, variables and operators become steps.

#include "server/interpreter/decoding/value_translation.h"

#include <cmath>

#include "server/interpreter/decoding/quick_operators.h"
#include "server/interpreter/instructions/data/references.h"
#include "server/model/world/world.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {

void ValueTranslation::Drop(uint32_t count) {
    while (count-- > 0) builder.Drop();
}

// A plain slot can simply be read back after the store. For any other place the value is
// duplicated first, so the place is not read again. `FuseFieldUpdate` counts on the one copying
// step that this puts before the store.
void ValueTranslation::StoreKeeping(const Place& place) {
    if (place.IsPlainSlot()) {
        references.Store(place);
        references.Load(place);
    } else {
        builder.Duplicate();
        references.Store(place);
    }
}

void ValueTranslation::Element() {
    // The key lies above the list, so it comes off first. A value to be stored lies below both and
    // is still on the stack when `StoreElement` is called.
    const Operand key = builder.Pop();
    const Operand list = builder.Pop();
    item->opcode == Opcode::kListGet ? references.LoadElement(list, key) : references.StoreElement(list, key);
}

// Saved registers form a stack of their own. With 2 already saved, this writes save slot 2; the
// matching restore runs at a count of 3 and reads slot 3 - 1 = 2.
void ValueTranslation::SaveRegister(SlotIndex slot) {
    builder.PushStandIn(slot);
    builder.StoreTo(SaveSlot(item->depth.savedRegisters));
}

void ValueTranslation::RestoreRegister(SlotIndex slot) {
    builder.Emit(StepKind::kMove).a = slot;
    // The operand is marked as consumed, so the save slot gives up its value and does not hold a
    // second reference.
    builder.SetB({SaveSlot(item->depth.savedRegisters - 1), true});
}

/// The whole divisor that `%` by this constant takes, when the remainder step may keep it: a number of at least 1 and
/// less than 2^31 either way, of which the step takes the whole part, as the remainder of numbers does.
std::optional<uint32_t> ValueTranslation::ConstantDivisor(Operand right) const {
    const std::optional<Value> divisor = builder.ConstantIn(right.slot);
    if (!divisor || !divisor->IsNumber()) return std::nullopt;
    const float magnitude = std::fabs(divisor->AsNumber());
    // Written as a negation so that NaN is refused too. A divisor of -7.5 has magnitude 7.5 and
    // gives 7, while 0.5 is refused, as its whole part would be a division by 0.
    if (!(magnitude >= 1 && magnitude < kTwoToThe31)) return std::nullopt;
    return static_cast<uint32_t>(magnitude);
}

void ValueTranslation::EmitOperator(std::initializer_list<Operand> inputs) {
    const QuickOperator* quick = FindQuickOperator(item->opcode);
    const Operand left = *inputs.begin();
    const Operand right = *std::rbegin(inputs);
    const std::optional<uint32_t> divisor =
        quick && quick->kind == StepKind::kRemainder ? ConstantDivisor(right) : std::nullopt;
    // This must come before the remainder step is emitted, while the step that made `left` can
    // still be the last one.
    if (divisor) FuseRemainder(left);
    // Quick steps get the handler and inputs as well, because a step that meets values it has no
    // quick way for falls back on `RunHandler`.
    builder.Emit(divisor ? StepKind::kRemainderBy : quick ? quick->kind : StepKind::kGeneral, Handler(), inputs);
    if (!quick) return;
    builder.Last().compute = quick->compute;
    if (divisor) {
        builder.Last().id = *divisor;
        builder.Last().divisorInverse = RemainderInverse(*divisor);
    }
    // Only b and c trade places for a swapped operator. The handler's inputs keep the order in
    // which they were written.
    builder.SetB(quick->swapsOperands ? right : left);
    builder.SetC(quick->swapsOperands ? left : right);
    builder.ChainBits();
}

/// An operator on numbers whose result only a `%` by a constant takes carries out the remainder as well.
void ValueTranslation::FuseRemainder(Operand left) {
    using enum StepKind;
    static constexpr StepKindChange kFused[] = {
        {kAdd, kAddRemainderBy},
        {kSubtract, kSubtractRemainderBy},
        {kMultiply, kMultiplyRemainderBy},
    };
    Step* producer = builder.LastProducerOf(left);
    // A step that assigns writes its result to a variable, which must get the full sum and not the
    // remainder. Otherwise, in `(a + b) % 8`, `kAdd` becomes `kAddRemainderBy`, and the
    // `kRemainderBy` step that holds the 8 still follows it.
    if (!producer || producer->flags.Has(StepFlag::kAssigns)) return;
    if (const std::optional<StepKind> fused = ChangedKind(kFused, producer->kind)) producer->kind = *fused;
}

void ValueTranslation::Operator() {
    const Operand last = builder.Pop();
    item->pops == 1 ? EmitOperator({last}) : EmitOperator({builder.Pop(), last});
    builder.PushResult();
}

void ValueTranslation::Equality(bool sense) {
    const Operand right = builder.Pop();
    const Operand left = builder.Pop();
    // The choice is made while translating, so it is built into the steps. Older worlds go through
    // the identity handlers, and newer ones use one step whose flag tells equal from unequal.
    if (WorldVersion() >= kFloatEqualityVersion) {
        builder.Emit(StepKind::kEqual).flags.Set(StepFlag::kSense, sense);
        builder.SetB(left);
        builder.SetC(right);
    } else {
        builder.Emit(StepKind::kGeneral, sense ? AreIdentical : AreDistinct, {left, right});
    }
    builder.PushResult();
}

void ValueTranslation::IsNull() {
    builder.PushConstant(kNullValue);
    Equality(true);
}

void ValueTranslation::Not() {
    builder.Emit(StepKind::kNot);
    builder.SetB(builder.Pop());
    builder.PushResult();
}

void ValueTranslation::Update(const Place& variable, bool keepsResult) {
    // Recorded before the two ways part, so that `kPushAssigned` works after either.
    lastUpdated = variable;
    if (variable.IsPlainSlot()) return UpdateSlot(variable, keepsResult);
    references.Load(variable);
    const Operand old = builder.Pop();
    // The variable's old value was pushed last but is the left operand: with 5 on the stack, `x -=
    // 5` must compute x - 5.
    EmitOperator({old, builder.Pop()});
    builder.PushResult();
    // Noted now, since the store adds steps and the last index moves on.
    const uint32_t operatorStep = builder.LastIndex();
    if (keepsResult) {
        StoreKeeping(variable);
        return FuseFieldUpdate(operatorStep, true);
    }
    references.Store(variable);
    // Called once the store is emitted, so the branch lands behind it.
    builder.BranchHereFrom(operatorStep);
    FuseFieldUpdate(operatorStep, false);
}

void ValueTranslation::FuseFieldUpdate(uint32_t operatorStep, bool keepsResult) {
    using enum StepKind;
    // The steps must be adjacent: with the operator at 10, the read is at 9 and the store at 11,
    // or at 12 with the copy at 11. If the store took more steps than that, nothing is fused.
    const uint32_t storeStep = operatorStep + (keepsResult ? 2 : 1);
    if (operatorStep == 0 || storeStep != builder.LastIndex()) return;
    Step& load = proc.steps[operatorStep - 1];
    const Step& operation = proc.steps[operatorStep];
    const Step& copy = proc.steps[operatorStep + 1];
    const Step& store = proc.steps[storeStep];
    // What is kept stays where the operator leaves it, and the store takes the copy.
    const bool keeps = copy.kind == kMove && copy.b == operation.a && !copy.flags.Has(StepFlag::kConsumesB) &&
                       store.c == copy.a && copy.a != operation.a;
    const SlotIndex stored = keepsResult ? copy.a : operation.a;
    const bool isSum = operation.kind == kAdd || operation.kind == kSubtract;
    // The field must be the left operand only. In `x - x` with both read from one slot, the right
    // operand would be the loaded value too.
    const bool readsVarFirst = operation.b == load.a && operation.c != load.a;
    // The read leaves its object as the chain object, where the write may find it.
    const bool sameObject = store.b == load.b || store.b == kChainSlot;
    const bool writesItBack = store.kind == kStoreField && store.id == load.id && sameObject && store.c == stored &&
                              !load.flags.Has(StepFlag::kConsumesB) && (!keepsResult || keeps);
    if (load.kind == kLoadField && isSum && readsVarFirst && writesItBack) {
        // Only the kind of the read changes. The operator and store steps stay behind it as they
        // were.
        load.kind = keepsResult ? kUpdateFieldKeeping : kUpdateField;
    }
}

void ValueTranslation::UpdateSlot(const Place& variable, bool keepsResult) {
    // Stack entries that stand for this variable need their own copy before it is overwritten. In
    // `x++` with x at 3, the old 3 must stay on the stack while x becomes 4.
    builder.SettleStandInsOf(variable.id);
    EmitOperator({Operand{variable.id}, builder.Pop()});
    // The operator writes straight into the variable's slot, so no store step follows.
    builder.Last().a = variable.id;
    builder.Last().flags.Set(StepFlag::kAssigns, item->opcode == Opcode::kAddAssign);
    // If the handler runs instead, `Complete` puts its result in the same slot.
    builder.LastInfo().completion = Completion::kStore;
    builder.BranchHereFrom(builder.LastIndex());
    if (keepsResult) references.Load(variable);
}

void ValueTranslation::Increment() {
    const Place variable = references.Resolve(operands);
    // The old value is loaded beneath the 1, and `Update` pops only the 1, so the old value
    // remains as the result. The prefix forms ask for the new value instead, and `kInc` and `kDec`
    // leave nothing.
    if (item->opcode == Opcode::kPostInc || item->opcode == Opcode::kPostDec) references.Load(variable);
    builder.PushConstant(MakeNumberValue(1));
    Update(variable, item->opcode == Opcode::kPreInc || item->opcode == Opcode::kPreDec);
}

}  // namespace orvak::server
