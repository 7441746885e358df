// Choosing among values, by order or by chance, and telling their kinds.

#include "server/builtins/dice.h"
#include "server/builtins/lists/extremes.h"
#include "server/builtins/lists/list_access.h"
#include "server/builtins/script_random.h"
#include "server/builtins/type_queries.h"
#include "server/interpreter/operation.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

// Minimum and maximum share one body, since kExtreme is fixed by the row in kRows; OfList does the
// same for a single list operand.
template <Extreme kExtreme>
void OfArguments(Operation& op) {
    op.Return(ExtremeOfValues(kExtreme, op.Arguments()));
}

template <Extreme kExtreme>
void OfList(Operation& op) {
    op.Return(ExtremeOfList(kExtreme, op[0]));
}

void Pick(Operation& op) {
    op.Return(PickFromList(op[0]));
}

/// The arguments are the weights of the branches.
void ChooseByWeight(Operation& op) {
    const double drawn = RandomFraction();
    double total = 0;
    for (const Value weight : op.Arguments()) total += ValueToFloat(weight);
    // The sum is a divisor below, so a zero total has to end here as a runtime error.
    if (total == 0) return RuntimeError("At least one element must have non-zero probability");

    size_t branch = 0;
    // Walks the running sum until its share of the total reaches the drawn fraction. With weights
    // 1 and 3 and 0.5 drawn, 1/4 falls short and branch 1 is taken; with 0.2 drawn, 1/4 is enough
    // for branch 0. The last branch is taken without a comparison, so rounding can't lead past the
    // end.
    for (double passed = op.Number(0); branch + 1 < op.Count() && !(passed / total >= drawn);)
        passed += op.Number(++branch);
    op.TakeBranch(branch);
}

void Roll(Operation& op) {
    // Both numbers are clamped to the 32-bit range before they become dice.
    op.ReturnNumber(RollDice({FloatToInt32Clamped(op.Number(0)), FloatToInt32Clamped(op.Number(1))}));
}

void RollDescribed(Operation& op) {
    op.ReturnNumber(RollDice(ParseDice(op[0])));
}

template <ValueTag kTag>
void HasTag(Operation& op) {
    op.ReturnTruth(op[0].Is(kTag));
}

void IsPath(Operation& op) {
    // One operand asks whether the value is a type path at all; a second one must also pass
    // IsTypeOf, which isn't called when the tag is already wrong.
    op.ReturnTruth(IsTypePathTag(op[0].tag) && (op.Count() == 1 || IsTypeOf(op[0], op[1])));
}

void MakeNull(Operation& op) {
    op.Return(kNullValue);
}

constexpr HandlerRow kRows[] = {
    {Opcode::kMin, OfArguments<Extreme::kMin>},
    {Opcode::kMax, OfArguments<Extreme::kMax>},
    {Opcode::kMinOfList, OfList<Extreme::kMin>},
    {Opcode::kMaxOfList, OfList<Extreme::kMax>},
    {Opcode::kPickFromList, Pick},
    {Opcode::kChooseWeighted, ChooseByWeight},
    {Opcode::kRoll, Roll},
    {Opcode::kRollDice, RollDescribed},
    {Opcode::kIsNum, HasTag<ValueTag::kNumber>},
    {Opcode::kIsText, HasTag<ValueTag::kString>},
    {Opcode::kIsPointer, HasTag<ValueTag::kPointer>},
    {Opcode::kIsPath, IsPath},
    {Opcode::kIsPathOf, IsPath},
    {Opcode::kMakeNull, MakeNull},
};

}  // namespace

HandlerRows SelectionInstructions() {
    return kRows;
}

}  // namespace orvak::server
