/*
 * Looks for tests and comparisons whose outcome passes through the flag just to reach a nearby
 * jump or push, and marks each such group so that one item does the work and the rest are
 * absorbed. A second pass redirects short-circuit jumps that land on a fused branch, so it needs
 * the first to be finished. The marks go into the caller's items and none is removed, so indices
 * stay valid.
 */
#include "server/interpreter/decoding/branch_fusion.h"

#include <utility>

#include "world_format/code/var_reference.h"

namespace orvak::server {
namespace {

bool IsFlagJump(Opcode opcode) {
    return opcode == Opcode::kJumpIfTrue || opcode == Opcode::kJumpIfFalse || IsConditionalLoopJump(opcode);
}

class BranchFuser {
public:
    BranchFuser(std::span<CodeItem> items, std::span<const CodeWord> code) : items(items), code(code) {}

    void Run() {
        for (size_t index = 0; index < items.size(); ++index) {
            if (items[index].opcode == Opcode::kTest) FuseTest(index);
            if (items[index].opcode == Opcode::kEq) FuseEquality(index);
            if (items[index].opcode == Opcode::kListLoopNext) FuseNextItem(index);
        }
        // Backwards, so that a jump which leads to another such jump finds it done.
        for (size_t index = items.size(); index-- > 0;) ThreadShortCircuit(items[index]);
        // Threading can lead a jump to an item that none reached before, so the target marks,
        // which the fusing above relied on, are taken afresh.
        MarkTargets(items);
    }

private:
    /// Whether the item is of this opcode and is reached only from the one before it.
    bool Follows(size_t index, Opcode opcode) const {
        return index < items.size() && !items[index].isTarget && items[index].opcode == opcode;
    }

    // Pops leave the flag alone, so the first item that is no Pop decides.
    bool ReadsFlag(size_t index) const {
        while (items[index].opcode == Opcode::kPop) ++index;
        const Opcode opcode = items[index].opcode;
        return IsFlagJump(opcode) || opcode == Opcode::kPushFlag || opcode == Opcode::kNotFlag;
    }

    /// A jump on the flag after which nothing looks at the flag again.
    bool IsLastUseOfFlag(size_t index) const {
        if (index >= items.size() || items[index].isTarget || !IsFlagJump(items[index].opcode)) return false;
        return !ReadsFlag(index + 1) && !ReadsFlag(items[index].targets.front());
    }

    static void TakeOverJump(CodeItem& item, CodeItem& jump, Fusion fusion) {
        item.fusion = fusion;
        item.sense = jump.opcode == Opcode::kJumpIfTrue || jump.opcode == Opcode::kLoopJumpIfTrue;
        item.countsLoop = IsConditionalLoopJump(jump.opcode);
        item.targets = std::exchange(jump.targets, {});
        jump.fusion = Fusion::kAbsorbed;
    }

    void FuseTest(size_t index) {
        if (IsLastUseOfFlag(index + 1)) TakeOverJump(items[index], items[index + 1], Fusion::kBranchOnValue);
    }

    // The comparison keeps its result as a value. Before a jump, the Pop becomes the branch on it;
    // before a PushFlag, that value already is what would be pushed, so both later items are
    // absorbed.
    void FuseEquality(size_t index) {
        if (!Follows(index + 1, Opcode::kPop)) return;
        if (IsLastUseOfFlag(index + 2)) {
            items[index].fusion = Fusion::kEqualValue;
            TakeOverJump(items[index + 1], items[index + 2], Fusion::kBranchOnValue);
        } else if (Follows(index + 2, Opcode::kPushFlag) && !ReadsFlag(index + 3)) {
            items[index].fusion = Fusion::kEqualValue;
            items[index + 1].fusion = items[index + 2].fusion = Fusion::kAbsorbed;
        }
    }

    void FuseNextItem(size_t index) {
        if (!Follows(index + 1, Opcode::kStore) || !Follows(index + 2, Opcode::kJumpIfFalse)) return;
        // Word 0 of the Store is its opcode and word 1 the kind of variable. The fused step names
        // a bare slot as its destination, hence the demand for a local.
        const auto variable = static_cast<VarCode>(code[items[index + 1].position + 1]);
        if (variable != VarCode::kLocal || !IsLastUseOfFlag(index + 2)) return;
        TakeOverJump(items[index], items[index + 2], Fusion::kNextItem);
        items[index + 1].fusion = Fusion::kAbsorbed;
    }

    /// A value that is kept only to be tested again has a known outcome there.
    void ThreadShortCircuit(CodeItem& item) {
        if (item.opcode != Opcode::kJumpIfTrueKeep && item.opcode != Opcode::kJumpIfFalseKeep) return;
        const uint32_t target = item.targets.front();
        const CodeItem& branch = items[target];
        if (branch.fusion != Fusion::kBranchOnValue || branch.countsLoop) return;
        item.fusion = Fusion::kBranchOnValue;
        item.sense = item.opcode == Opcode::kJumpIfTrueKeep;
        // Say the branch jumps on false. A JumpIfFalseKeep that leads here has the same sense and
        // goes on to the branch's target; a JumpIfTrueKeep has the other, so the branch would fall
        // through, and it goes to the item after it.
        item.targets.front() = item.sense == branch.sense ? branch.targets.front() : target + 1;
    }

    std::span<CodeItem> items;
    std::span<const CodeWord> code;
};

}  // namespace

void FuseBranches(std::span<CodeItem> items, std::span<const CodeWord> code) {
    BranchFuser(items, code).Run();
}

}  // namespace orvak::server
