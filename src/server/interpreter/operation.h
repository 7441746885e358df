#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "server/interpreter/step.h"
#include "server/model/values/owned_value.h"
#include "server/model/values/strings.h"
#include "server/procs/runtime_errors.h"

// How an ordinary instruction is written:
//
//     void Abs(Operation& op) {
//         op.ReturnNumber(std::fabs(op.Number(0)));
//     }
//
//     constexpr HandlerRow kRows[] = {{Opcode::kAbs, Abs}, ...};
//
// The opcode table says how many values it takes and whether it leaves one. The machine hands those over as its
// arguments, releases them afterwards, and pushes the result, which is null unless one is returned. A handler never
// touches the stack or the position, and has nothing to check after a call, a sleep or a wait.
//
// - An error is `return RuntimeError(...)`.
// - While it calls procs that the running one should sleep along with, it holds `const CallingOut calling(op.frame)`.
// - To wait for an answer it calls `WaitForReply` and returns.
// - An instruction with jump targets chooses one with `TakeBranch`.
// - An instruction that changes a variable gets its value as a last argument, and returns the new value.

namespace orvak::server {

/// One instruction as it is being carried out.
class Operation {
public:
    Operation(ProcFrame& frame, const Step& step, const StepInfo& info)
        : frame(frame), step(step), info(info), arguments(frame.Slots() + info.firstArgument, info.argumentCount) {}

    Opcode GetOpcode() const { return info.opcode; }

    /// The words after the opcode, from 0.
    CodeWord Word(uint32_t index) const { return ProcOf(frame).code[info.position + 1 + index]; }

    Value Usr() const { return frame.Usr(); }

    // The arguments, in the order in which they were pushed. One whose object is deleted meanwhile turns null.

    std::span<Value> Arguments() const { return arguments; }
    size_t Count() const { return arguments.size(); }

    /// Null beyond the last.
    Value operator[](size_t index) const { return index < arguments.size() ? arguments[index] : kNullValue; }

    /// 0 for anything but a number.
    float Number(size_t index) const { return ValueToFloat((*this)[index]); }

    /// `kNoId`, and the empty text, for anything but a text.
    StringId TextId(size_t index) const { return IdIfType((*this)[index], ValueTag::kString); }
    std::string_view Text(size_t index) const { return StringText(TextId(index)); }

    // The outcome.

    /// Adds a reference.
    void Return(Value value) { ValueAssign(frame.result, value); }
    void Return(OwnedValue value) { ReturnAdopted(value.Release()); }

    /// Takes over the caller's reference, such as the one that a proc's result comes with.
    void ReturnAdopted(Value value) { ValueDecRef(std::exchange(frame.result, value)); }

    void ReturnNumber(float number) { ReturnAdopted(MakeNumberValue(number)); }
    void ReturnTruth(bool truth) { ReturnAdopted(MakeTruthValue(truth)); }
    void ReturnText(std::string_view text) { Return(InternStringValue(text)); }

    void SetTestFlag(bool flag) { frame.testFlag = flag; }

    /// Goes on at this one of the instruction's targets, from 0, and drops the result.
    void TakeBranch(size_t index) { frame.branch = static_cast<int32_t>(index); }

    /// For a compound assignment: the variable keeps what it holds.
    void SkipWriteBack() { TakeBranch(0); }

    ProcFrame& frame;
    const Step& step;
    const StepInfo& info;

private:
    std::span<Value> arguments;
};

/// The handler of an instruction that makes one value of another.
template <auto kConvert>
void OfValue(Operation& op) {
    op.Return(kConvert(op[0]));
}

/// Enters a handler for an opcode. Each family of instructions has a table of these: see instructions/families.def.
struct HandlerRow {
    Opcode opcode;
    InstructionHandler handler;
};

using HandlerRows = std::span<const HandlerRow>;

#define ORVAK_INSTRUCTION_FAMILY(name) HandlerRows name##Instructions();
#include "server/interpreter/instructions/families.def"
#undef ORVAK_INSTRUCTION_FAMILY

}  // namespace orvak::server
