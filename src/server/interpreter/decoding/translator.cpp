// Verifies a proc and translates it into steps, before its first run.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "server/interpreter/decoding/branch_fusion.h"
#include "server/interpreter/decoding/frame_planning.h"
#include "server/interpreter/decoding/quick_operators.h"
#include "server/interpreter/decoding/reference_lowering.h"
#include "server/interpreter/handler_table.h"
#include "server/interpreter/instructions/data/references.h"
#include "server/model/world.h"
#include "server/procs/execution.h"

namespace orvak::server {
namespace {

constexpr uint32_t kExactSwitchVersion = 468;

/// The jump that does a step's work when only the truth of its result is wanted.
std::optional<StepKind> AsJump(const Step* producer) {
    switch (producer ? producer->kind : StepKind::kGeneral) {
        case StepKind::kEqual: return StepKind::kJumpIfEqual;
        case StepKind::kLess: return StepKind::kJumpIfLess;
        case StepKind::kLessOrEqual: return StepKind::kJumpIfLessOrEqual;
        case StepKind::kNot: return StepKind::kJumpIfTrue;
        default: return std::nullopt;
    }
}

class Translator {
public:
    Translator(DecodedProc& proc, std::span<const CodeItem> items)
        : proc(proc), items(items), builder(proc, items.size()), references(builder, proc) {}

    void Run() {
        bool isReached = true;  // By the item before, or as the start.
        for (index = 0; index < items.size(); ++index) {
            item = &items[index];
            // A jump threaded past an item can leave nothing that leads to it, and no stack to translate it with.
            if (!isReached && !item->isTarget) continue;
            operands = CodeCursor(WordsOf(*item).subspan(1));
            builder.BeginItem(*item, index);
            TranslateItem();
            isReached = FallsThrough(*item);
        }
        builder.Finish();
    }

private:
    std::span<const CodeWord> WordsOf(const CodeItem& one) const {
        return std::span(proc.code).subspan(one.position, one.end - one.position);
    }

    static bool FallsThrough(const CodeItem& one) {
        const Flow flow = DescribeOpcode(one.opcode).flow;
        return flow != Flow::kStop && flow != Flow::kJump;
    }

    InstructionHandler Handler() const { return HandlerOf(item->opcode); }
    uint32_t Target() const { return item->targets.front(); }
    SlotIndex TopSlot() const { return builder.StackSlot(builder.Depth() - 1); }
    SlotIndex SaveSlot(uint32_t depth) const { return kFirstLocalSlot + proc.localCount + depth; }

    /// The compiler writes no such jump, but in a damaged world one must not hold up the server.
    bool LoopsUncounted() const {
        const bool isLoopJump = item->opcode == Opcode::kLoopJump || item->opcode == Opcode::kTryLeaveLoop ||
                                IsConditionalLoopJump(item->opcode) || item->countsLoop;
        return !isLoopJump && std::ranges::any_of(item->targets, [this](uint32_t target) { return target <= index; });
    }

    void TranslateItem() {
        if (LoopsUncounted()) CountAgainstBudget();
        switch (item->fusion) {
            case Fusion::kNone: return TranslateInstruction();
            case Fusion::kAbsorbed: return;
            case Fusion::kEqualValue: return Equality(true);
            case Fusion::kBranchOnValue: return BranchOnValue();
            case Fusion::kNextItem: return NextItem();
        }
    }

    void TranslateInstruction() {
        using enum Opcode;
        switch (item->opcode) {
            case kNop: return;
            case kPushInt: return builder.PushConstant(SmallNumber(operands.Word()));
            case kPushValue: return builder.PushConstant(operands.Constant());
            case kDup: return builder.Duplicate();
            case kPop:
            case kPopN: return Drop(item->pops);

            case kPushVar: return references.Load(references.Resolve(operands));
            case kStore: return references.Store(references.Resolve(operands));
            case kStoreKeep: return StoreKeeping(references.Resolve(operands));
            case kPushAssigned: return references.Load(lastUpdated);
            case kPushFlag: return references.Load({.kind = Place::Kind::kTestFlag});
            case kTest: return references.Store({.kind = Place::Kind::kTestFlag});
            case kListGet:
            case kListSet: return Element();
            case kCacheSave: return SaveRegister(kChainSlot);
            case kIndexSave: return SaveRegister(kIndexSlot);
            case kCacheRestore: return RestoreRegister(kChainSlot);
            case kIndexRestore: return RestoreRegister(kIndexSlot);

            case kNe: return Equality(false);
            case kIsNull: return IsNull();
            case kNot: return Not();
            case kEq: return CheckOperands(1);
            case kInc:
            case kDec:
            case kPreInc:
            case kPreDec:
            case kPostInc:
            case kPostDec: return Increment();
            case kAddAssign:
            case kSubAssign:
            case kMulAssign:
            case kDivAssign:
            case kModAssign:
            case kAndAssign:
            case kOrAssign:
            case kXorAssign:
            case kShlAssign:
            case kShrAssign:
            case kFModAssign:
            case kColonAssign: return Update(references.Resolve(operands));

            case kJump: return Jump(StepKind::kJump, Target());
            case kLoopJump: return LoopJump();
            case kJumpIfTrue:
            case kLoopJumpIfTrue: return JumpOnFlag(true);
            case kJumpIfFalse:
            case kLoopJumpIfFalse: return JumpOnFlag(false);
            case kJumpIfTrueKeep: return ShortCircuit(true);
            case kJumpIfFalseKeep: return ShortCircuit(false);
            case kNullSafe:
            case kNullSafeStmt: return NullSafe();
            case kSwitch:
            case kSwitchRanges: return Switch();
            case kTryLeave:
            case kTryLeaveLoop: return LeaveTry();
            case kRangeLoopBegin:
            case kRangeStepLoopBegin: return CheckOperands(item->pushes);
            case kRangeLoopNext: return Count(StepKind::kCount);
            case kRangeStepLoopNext: return Count(StepKind::kCountBy);

            case kCallPath:
            case kCallPathStmt: return CallThroughReference();
            case kCallGlobal: return CallGlobal();
            case kCallRef: return CallReference();
            case kCallParent:
            case kCallParentSame: return CallParent();
            case kNew: return New();
            case kReturn: return Return({kDotSlot});
            case kReturnValue: return Return(builder.Pop());

            default: return Ordinary();
        }
    }

    // Instructions that a handler carries out.

    void Ordinary() {
        if (FindQuickOperator(item->opcode) && (item->pops == 1 || item->pops == 2)) return Operator();
        const OperandShape shape = DescribeOpcode(item->opcode).operands;
        if (shape == OperandShape::kWordWrite || shape == OperandShape::kCountWrite) operands.Word();
        if (shape == OperandShape::kWrite || shape == OperandShape::kWordWrite || shape == OperandShape::kCountWrite) {
            return ChangeVariable();
        }

        if (!item->targets.empty()) builder.SettleAll();
        builder.EmitGeneral(Handler(), item->pops);
        for (const uint32_t target : item->targets) builder.AddBranch(target);
        if (item->pushes > 0) builder.PushResult();
    }

    /// The variable's value is the handler's last argument, and its result goes back there.
    void ChangeVariable() {
        const bool leavesNull = item->opcode == Opcode::kIconInsert;
        const Place variable = references.Resolve(operands);
        references.Load(variable);
        builder.EmitGeneral(Handler(), item->pops + 1 - (leavesNull ? 0 : item->pushes));
        builder.PushResult();
        references.Store(variable);
        if (leavesNull) builder.PushConstant(kNullValue);
    }

    /// The handler only looks at the values, of which the lowest `kept` stay.
    void CheckOperands(uint32_t kept) {
        builder.EmitGeneral(Handler(), item->pops);
        builder.LastInfo().keepsArguments = true;
        for (uint32_t left = item->pops; left > 0; --left) builder.PushStandIn(builder.StackSlot(builder.Depth()));
        Drop(item->pops - kept);
    }

    // Values and variables.

    void Drop(uint32_t count) {
        while (count-- > 0) builder.Drop();
    }

    void StoreKeeping(const Place& place) {
        if (place.IsPlainSlot()) {
            references.Store(place);
            references.Load(place);
        } else {
            builder.Duplicate();
            references.Store(place);
        }
    }

    void Element() {
        const Operand key = builder.Pop();
        const Operand list = builder.Pop();
        item->opcode == Opcode::kListGet ? references.LoadElement(list, key) : references.StoreElement(list, key);
    }

    void SaveRegister(SlotIndex slot) {
        builder.PushStandIn(slot);
        builder.StoreTo(SaveSlot(item->depth.savedRegisters));
    }

    void RestoreRegister(SlotIndex slot) {
        builder.Emit(StepKind::kMove).a = slot;
        builder.SetB({SaveSlot(item->depth.savedRegisters - 1), true});
    }

    // Operators.

    /// A single operand is both b and c.
    void EmitOperator(std::initializer_list<Operand> inputs) {
        const QuickOperator* quick = FindQuickOperator(item->opcode);
        builder.Emit(quick ? quick->kind : StepKind::kGeneral, Handler(), inputs);
        if (!quick) return;
        builder.Last().compute = quick->compute;
        const Operand left = *inputs.begin();
        const Operand right = *std::rbegin(inputs);
        builder.SetB(quick->swapsOperands ? right : left);
        builder.SetC(quick->swapsOperands ? left : right);
    }

    void Operator() {
        const Operand last = builder.Pop();
        item->pops == 1 ? EmitOperator({last}) : EmitOperator({builder.Pop(), last});
        builder.PushResult();
    }

    void Equality(bool sense) {
        const Operand right = builder.Pop();
        const Operand left = builder.Pop();
        if (WorldVersion() >= kFloatEqualityVersion) {
            builder.Emit(StepKind::kEqual).flags.Set(StepFlag::kSense, sense);
            builder.SetB(left);
            builder.SetC(right);
        } else {
            builder.Emit(StepKind::kGeneral, sense ? AreIdentical : AreDistinct, {left, right});
        }
        builder.PushResult();
    }

    void IsNull() {
        builder.PushConstant(kNullValue);
        Equality(true);
    }

    void Not() {
        builder.Emit(StepKind::kNot);
        builder.SetB(builder.Pop());
        builder.PushResult();
    }

    /// Combines the variable with the top of the stack. A handler that takes its branch has the variable left alone.
    void Update(const Place& variable, bool keepsResult = false) {
        lastUpdated = variable;
        if (variable.IsPlainSlot()) return UpdateSlot(variable, keepsResult);
        references.Load(variable);
        const Operand old = builder.Pop();
        EmitOperator({old, builder.Pop()});
        builder.PushResult();
        const uint32_t operatorStep = builder.LastIndex();
        if (keepsResult) return StoreKeeping(variable);
        references.Store(variable);
        builder.BranchHereFrom(operatorStep);
    }

    void UpdateSlot(const Place& variable, bool keepsResult) {
        builder.SettleStandInsOf(variable.id);
        EmitOperator({Operand{variable.id}, builder.Pop()});
        builder.Last().a = variable.id;
        builder.Last().flags.Set(StepFlag::kAssigns, item->opcode == Opcode::kAddAssign);
        builder.LastInfo().completion = Completion::kStore;
        builder.BranchHereFrom(builder.LastIndex());
        if (keepsResult) references.Load(variable);
    }

    void Increment() {
        const Place variable = references.Resolve(operands);
        if (item->opcode == Opcode::kPostInc || item->opcode == Opcode::kPostDec) references.Load(variable);
        builder.PushConstant(MakeNumberValue(1));
        Update(variable, item->opcode == Opcode::kPreInc || item->opcode == Opcode::kPreDec);
    }

    // Jumps. What stays on the stack is settled before each.

    void Jump(StepKind kind, uint32_t target, bool sense = false) {
        builder.SettleAll();
        builder.Emit(kind).flags.Set(StepFlag::kSense, sense);
        builder.SetJump(target);
    }

    void CountAgainstBudget() { builder.Emit(StepKind::kLoop).jump = 1; }

    void JumpOnFlag(bool sense) {
        if (IsConditionalLoopJump(item->opcode)) CountAgainstBudget();
        Jump(StepKind::kJumpIfFlag, Target(), sense);
    }

    void BranchOnValue() {
        const std::optional<StepKind> jumpKind = AsJump(builder.ProducerOfTop());
        if (jumpKind) return BranchInPlaceOfProducer(*jumpKind);
        const Operand condition = builder.Pop();
        if (item->countsLoop) CountAgainstBudget();
        Jump(StepKind::kJumpIfTrue, Target(), item->sense);
        builder.SetB(condition);
    }

    void BranchInPlaceOfProducer(StepKind jumpKind) {
        StepBuilder::WithdrawnStep test = builder.WithdrawProducer();
        const bool negates =
            test.step.kind == StepKind::kNot || (test.step.kind == StepKind::kEqual && !test.step.Sense());
        test.step.kind = jumpKind;
        test.step.flags.Set(StepFlag::kSense, item->sense != negates);
        test.info.completion = Completion::kBranch;
        if (item->countsLoop) CountAgainstBudget();
        builder.SettleAll();
        builder.Restore(std::move(test));
        builder.SetJump(Target());
    }

    void ShortCircuit(bool sense) {
        Jump(StepKind::kJumpIfTrue, Target(), sense);
        builder.SetB({TopSlot()});
        builder.Drop();
    }

    /// A null that the jump leaves behind needs no release, so one form serves whether or not it is wanted.
    void NullSafe() {
        Jump(StepKind::kJumpIfEqual, Target(), true);
        builder.SetB({TopSlot()});
        builder.PushConstant(kNullValue);
        builder.SetC(builder.Pop());
        builder.StoreTo(kChainSlot);
    }

    void Switch() {
        const Operand subject = builder.Pop();
        builder.SettleAll();
        builder.Emit(StepKind::kSwitch);
        builder.SetB(subject);
        builder.LastInfo().cases = std::make_unique<SwitchTable>(WordsOf(*item), WorldVersion() < kExactSwitchVersion);
        for (const uint32_t target : item->targets) builder.AddBranch(target);
    }

    void LeaveTry() {
        builder.EmitGeneral(Handler(), 0);
        item->opcode == Opcode::kTryLeave ? Jump(StepKind::kJump, Target()) : LoopJump();
    }

    // Loops.

    void LoopJump() {
        const std::optional<uint32_t> head = builder.StepOfItem(Target());
        const bool repeatsCount =
            head && items[Target()].opcode == Opcode::kRangeLoopNext && proc.steps[*head].kind == StepKind::kCount;
        if (!repeatsCount) return Jump(StepKind::kLoop, Target());

        builder.SettleAll();
        const Step count = proc.steps[*head];
        Step& again = builder.Emit(StepKind::kCountAgain);
        again.a = count.a;
        again.b = count.b;
        again.jump = static_cast<int32_t>(*head + 1 - builder.LastIndex());
        const uint32_t exit = items[Target()].targets.front();
        if (exit != index + 1) Jump(StepKind::kJump, exit);
    }

    void Count(StepKind kind) {
        Jump(kind, Target());
        builder.SetB({builder.StackSlot(builder.Depth() - item->pops)});
        builder.PushResult();
        operands.SkipTarget();
        references.Store(references.Resolve(operands));
    }

    void NextItem() {
        CodeCursor store(WordsOf(items[index + 1]).subspan(1));
        const Place variable = references.Resolve(store);
        Jump(StepKind::kNextItem, Target());
        builder.Last().a = variable.id;
    }

    // Calls.

    void CallThroughReference() {
        builder.Settle(item->pops);
        references.Load(references.Resolve(operands));
        if (item->opcode == Opcode::kCallPathStmt) builder.Drop();
    }

    void CallGlobal() {
        Step& call = builder.EmitCall(StepKind::kCallGlobal, Handler(), operands.Word());
        call.id = operands.Word();
        call.callee = nullptr;
        builder.PushResult();
    }

    void CallReference() {
        builder.EmitCall(StepKind::kCallReference, Handler(), item->pops);
        builder.PushResult();
    }

    void CallParent() {
        Step& call = builder.EmitCall(StepKind::kCallParent, Handler(), item->pops);
        call.flags.Set(StepFlag::kOwnArguments, item->opcode == Opcode::kCallParentSame);
        call.id = proc.name;
        builder.PushResult();
    }

    void New() {
        builder.EmitCall(StepKind::kNew, Handler(), item->pops);
        builder.PushResult();
    }

    void Return(Operand result) {
        // A variable gives up its reference, since it is about to go. `src` and `usr` stay for the call stack.
        const bool isConstant = result.slot >= proc.firstConstantSlot && result.slot < proc.firstArgumentSlot;
        result.isConsumed = !isConstant && result.slot != kSrcSlot && result.slot != kUsrSlot;
        builder.Emit(StepKind::kReturn).c = builder.StackSlot(builder.Depth());
        builder.SetB(result);
        while (builder.Depth() > 0) builder.Pop();
    }

    DecodedProc& proc;
    std::span<const CodeItem> items;
    StepBuilder builder;
    ReferenceLowering references;

    uint32_t index = 0;
    const CodeItem* item = nullptr;
    CodeCursor operands{{}};
    Place lastUpdated;  ///< The variable of the latest compound assignment.
};

void TranslateFault(DecodedProc& proc, uint32_t position) {
    const CodeItem item;
    StepBuilder builder(proc, 0);
    builder.BeginItem(item, 0);
    builder.EmitGeneral(RefuseInstruction, 0).id = position < proc.code.size() ? proc.code[position] : 0;
    builder.Finish();
}

/// Code that fails the verifier gives a proc that raises the bad-instruction error as soon as it runs.
std::unique_ptr<DecodedProc> DecodeProc(ProcId id, const ProcRecord& record) {
    auto proc = std::make_unique<DecodedProc>();
    DescribeProc(*proc, id, record);
    VerifiedCode verified = VerifyCode(proc->code, LimitsOf(*proc));
    PlanFrame(*proc, verified);
    if (verified.faultPosition) {
        TranslateFault(*proc, *verified.faultPosition);
    } else {
        FuseBranches(verified.items, proc->code);
        Translator(*proc, verified.items).Run();
    }
    return proc;
}

}  // namespace

FrameLayout* PrepareProc(ProcId id) {
    Proc* proc = GetProcRecord(id);
    if (!proc) return nullptr;
    if (!proc->prepared) proc->prepared = DecodeProc(id, *proc);
    return static_cast<FrameLayout*>(proc->prepared.get());
}

}  // namespace orvak::server
