// What `for` loops need beyond the steps of the dispatch loop.

#include <algorithm>

#include "server/interpreter/iteration.h"
#include "server/interpreter/operation.h"

namespace orvak::server {
namespace {

void Begin(Operation& op) {
    BeginLoop(op.frame, static_cast<LoopKind>(op.Word(0)), op.Word(1), op.Arguments());
}

void Next(Operation& op) {
    const std::optional<Value> item = NextLoopItem(op.frame);
    op.SetTestFlag(item.has_value());
    op.Return(item.value_or(kNullValue));
}

void SaveLoop(Operation& op) {
    if (!op.frame.loop) OpenInnerLoop(op.frame);
    OpenInnerLoop(op.frame);
}

void RestoreLoop(Operation& op) {
    const uint32_t depth = op.frame.Extras().loopDepth;
    CloseLoops(op.frame, std::max(depth, 1u) - 1);
    if (depth < 2) RuntimeError("bad loop operation");
}

void CheckBounds(Operation& op) {
    if (!std::ranges::all_of(op.Arguments(), &Value::IsNumber)) RuntimeError("bad number");
}

constexpr HandlerRow kRows[] = {
    {Opcode::kListLoopBegin, Begin},        {Opcode::kListLoopNext, Next},
    {Opcode::kIteratorSave, SaveLoop},      {Opcode::kIteratorRestore, RestoreLoop},
    {Opcode::kRangeLoopBegin, CheckBounds}, {Opcode::kRangeStepLoopBegin, CheckBounds},
};

}  // namespace

HandlerRows ForLoopInstructions() {
    return kRows;
}

}  // namespace orvak::server
