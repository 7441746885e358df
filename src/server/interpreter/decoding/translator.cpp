// Verifies a proc and translates it into steps, before its first run.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "server/interpreter/decoding/branch_fusion.h"
#include "server/interpreter/decoding/call_translation.h"
#include "server/interpreter/decoding/frame_planning.h"
#include "server/interpreter/decoding/quick_operators.h"
#include "server/interpreter/instructions/data/references.h"
#include "server/model/world/world.h"
#include "server/procs/execution.h"

namespace orvak::server {
namespace {

/// Walks a proc's verified items in order and hands each to the part that translates its kind.
class Translator : private CallTranslation {
public:
    Translator(DecodedProc& proc, std::span<const CodeItem> items) : CallTranslation(proc, items) {}

    // Items are taken in order, so steps come out in code order. Before each item this sets
    // `item`, `index` and `operands`, the state that the translating methods read instead of
    // taking arguments.
    void Run() {
        bool isReached = true;  // By the item before, or as the start.
        for (index = 0; index < items.size(); ++index) {
            item = &items[index];
            // A jump threaded past an item can leave nothing that leads to it, and no stack to translate it with.
            if (!isReached && !item->isTarget) continue;
            // Word 0 is the opcode, so the cursor starts at the first operand.
            operands = CodeCursor(WordsOf(*item).subspan(1));
            builder.BeginItem(*item, index);
            TranslateItem();
            isReached = FallsThrough(*item);
        }
        builder.Finish();
    }

private:
    // A conditional jump also falls through, since it may not be taken. Only the flows that stop
    // or always jump leave the next item to be reached by a target.
    static bool FallsThrough(const CodeItem& one) {
        const Flow flow = DescribeOpcode(one.opcode).flow;
        return flow != Flow::kStop && flow != Flow::kJump;
    }

    /// The compiler writes no such jump, but in a damaged world one must not hold up the server.
    bool LoopsUncounted() const {
        const bool isLoopJump = item->opcode == Opcode::kLoopJump || item->opcode == Opcode::kTryLeaveLoop ||
                                IsConditionalLoopJump(item->opcode) || item->countsLoop;
        // Targets are item indexes, so they compare directly with `index`. For item 7, a target of
        // 3 or 7 goes back and has to be counted, while 8 goes forward and does not. Loop jumps
        // are left out because they have counting of their own.
        return !isLoopJump && std::ranges::any_of(item->targets, [this](uint32_t target) { return target <= index; });
    }

    void TranslateItem() {
        // The count is emitted ahead of the item's own steps, because once the jump is taken
        // nothing after it would run.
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
            // The verifier's item already holds how many values go, so both opcodes share one path
            // and need no operand here.
            case kPopN: return Drop(item->pops);

            case kPushVar: return references.Load(references.Resolve(operands));
            case kStore: return references.Store(references.Resolve(operands));
            case kStoreKeep: return StoreKeeping(references.Resolve(operands));
            // This has no operand of its own: it reads the place that `Update` last recorded in
            // `lastUpdated`, so it depends on items being translated in order.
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
            // Unlike `kNe`, this runs its handler and leaves the lowest operand on the stack
            // instead of a truth value.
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
            // The result is not kept on the stack. Code that wants it follows with
            // `kPushAssigned`.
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
            case kSleep: return Sleep();
            case kTryLeave:
            case kTryLeaveLoop: return LeaveTry();
            case kRangeLoopBegin:
            case kRangeStepLoopBegin: return CheckOperands(item->pushes);
            case kListLoopBegin: return IsContainerLoop() ? BeginContainerLoop() : Ordinary();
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
        // Quick steps have only the inputs b and c, so an operator with any other number of
        // operands goes on to its handler.
        if (FindQuickOperator(item->opcode) && (item->pops == 1 || item->pops == 2)) return Operator();
        const OperandShape shape = DescribeOpcode(item->opcode).operands;
        // These shapes have a plain word before the variable. It must be read off first, or
        // `Resolve` would take it for the start of the variable.
        if (shape == OperandShape::kWordWrite || shape == OperandShape::kCountWrite) operands.Word();
        if (shape == OperandShape::kWrite || shape == OperandShape::kWordWrite || shape == OperandShape::kCountWrite) {
            return ChangeVariable();
        }

        // Stack entries may stand for other slots. With more than one way on from here, they are
        // settled before the step, so that each way finds the same stack.
        if (!item->targets.empty()) builder.SettleAll();
        builder.EmitGeneral(Handler(), item->pops);
        // Branches are added in the order of the targets, as a handler picks one by its number.
        for (const uint32_t target : item->targets) builder.AddBranch(target);
        if (item->pushes > 0) builder.PushResult();
    }

    /// The variable's value is the handler's last argument, and its result goes back there.
    void ChangeVariable() {
        const bool leavesNull = item->opcode == Opcode::kIconInsert;
        const Place variable = references.Resolve(operands);
        references.Load(variable);
        // The variable counts as one more argument, and a value that the instruction pushes is one
        // it leaves lying on the stack. With 3 pops and 1 push the handler gets 3 + 1 - 1 = 3
        // arguments: the top two values and the variable, while the lowest value stays as the
        // outcome.
        builder.EmitGeneral(Handler(), item->pops + 1 - (leavesNull ? 0 : item->pushes));
        builder.PushResult();
        references.Store(variable);
        // The null goes on after the store, which would otherwise take it in place of the
        // handler's result.
        if (leavesNull) builder.PushConstant(kNullValue);
    }

    /// The handler only looks at the values, of which the lowest `kept` stay.
    void CheckOperands(uint32_t kept) {
        builder.EmitGeneral(Handler(), item->pops);
        // Without this `RunHandler` would release the arguments, which are still in use as stack
        // values.
        builder.LastInfo().keepsArguments = true;
        // The depth grows with each push, so every entry stands for its own slot. If 4 values
        // remain below three operands, the passes name the slots for depths 4, 5 and 6. With
        // `kept` at 2, the drop below then removes only the last.
        for (uint32_t left = item->pops; left > 0; --left) builder.PushStandIn(builder.StackSlot(builder.Depth()));
        Drop(item->pops - kept);
    }
};

// Builds a proc of one general step from an empty item, so nothing of the faulty code is
// translated.
void TranslateFault(DecodedProc& proc, uint32_t position) {
    const CodeItem item;
    StepBuilder builder(proc, 0);
    builder.BeginItem(item, 0);
    // The step carries the code word at the fault for the error to use, or 0 when the position
    // lies past the end, as it would for empty code.
    builder.EmitGeneral(RefuseInstruction, 0).id = position < proc.code.size() ? proc.code[position] : 0;
    builder.Finish();
}

/// Code that fails the verifier gives a proc that raises the bad-instruction error as soon as it runs.
std::unique_ptr<DecodedProc> DecodeProc(ProcId id, const ProcRecord& record) {
    auto proc = std::make_unique<DecodedProc>();
    // This has to come first, as the verifier reads the code and the limits from the described
    // proc.
    DescribeProc(*proc, id, record);
    VerifiedCode verified = VerifyCode(proc->code, LimitsOf(*proc));
    // The frame is planned even for faulty code, since the single step that raises the error needs
    // a frame to run in.
    PlanFrame(*proc, verified);
    if (verified.faultPosition) {
        TranslateFault(*proc, *verified.faultPosition);
    } else {
        // Fusion must be done before the translator runs, because `TranslateItem` chooses by each
        // item's `fusion`.
        FuseBranches(verified.items, proc->code);
        Translator(*proc, verified.items).Run();
    }
    return proc;
}

}  // namespace

// Gives null for an id without a proc. The first call translates the proc and stores the outcome
// in its record, which keeps ownership; later calls return the same layout while it is there.
FrameLayout* PrepareProc(ProcId id) {
    Proc* proc = GetProcRecord(id);
    if (!proc) return nullptr;
    if (!proc->prepared) proc->prepared = DecodeProc(id, *proc);
    return static_cast<FrameLayout*>(proc->prepared.get());
}

}  // namespace orvak::server
