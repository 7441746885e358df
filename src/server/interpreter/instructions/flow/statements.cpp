// Texts with embedded values, `<<` and `>>`, and the statements that reach beyond the proc.

#include "server/builtins/child_worlds.h"
#include "server/interpreter/operation.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/values/value_text.h"
#include "server/procs/call_stack.h"
#include "server/procs/proc_lookup.h"
#include "server/procs/upward_calls.h"
#include "world_format/code/var_reference.h"

namespace orvak::server {
namespace {

Value FormattedText(const Operation& op, std::span<const Value> values) {
    return InternStringValue(FormatTextWithValues(StringText(NameFromWord(op.Word(0))), values));
}

void Format(Operation& op) {
    op.Return(FormattedText(op, op.Arguments()));
}

/// The world's `operator<<` and `operator>>` serve every operand that has none of its own. Nothing when neither has.
std::optional<OwnedValue> CallStreamOperator(Operation& op, Opcode opcode, std::span<const Value> args) {
    for (const Value owner : {op[0], kWorldValue}) {
        const OperatorProc found = FindOperatorProc(owner, opcode);
        if (found) return OwnedValue::Adopt(CallProcWithArgs(op.Usr(), kServerQuery, found.proc, 0, owner, args));
    }
    return std::nullopt;
}

void SendToTarget(Operation& op, Value value) {
    if (!CallStreamOperator(op, Opcode::kOutput, std::array{value, op[0]})) Output(op[0], value);
}

void OutputValue(Operation& op) {
    SendToTarget(op, op[1]);
}

/// A text whose making has ended the proc is not sent.
void OutputFormatted(Operation& op) {
    const OwnedValue text(FormattedText(op, op.Arguments().subspan(1)));
    if (!IsRunningFrameEnding()) SendToTarget(op, text.Get());
}

void OutputToControl(Operation& op) {
    if (!CallStreamOperator(op, Opcode::kOutput, std::array{op[1], op[0], op[2]})) Output(op[0], op[1], op[2]);
}

void Input(Operation& op) {
    std::optional<OwnedValue> result;
    {
        const CallingOut calling(op.frame);
        result = CallStreamOperator(op, Opcode::kInput, std::array{kNullValue, op[0]});
    }
    op.Return(result ? std::move(*result) : DefaultInput(op[0]));
}

void ShellAllowed(Operation& op) {
    op.ReturnTruth(hosting.safetyLevel == ServerSafetyLevel::kTrusted || HostAskPermission("", ""));
}

void Shutdown(Operation&) {
    RequestWorldShutdown();
}

/// Waits for the child's address, or gives null at once.
void Startup(Operation& op) {
    StartupBuiltin(op.Arguments());
}

/// Waits for the child's end, or gives null at once.
void ShutdownChild(Operation& op) {
    ShutdownChildWorld(op.Text(0), FloatToU16Clamped(op.Number(1)) != 0);
}

constexpr HandlerRow kRows[] = {
    {Opcode::kFormat, Format},
    {Opcode::kOutput, OutputValue},
    {Opcode::kOutputFormat, OutputFormatted},
    {Opcode::kOutputControl, OutputToControl},
    {Opcode::kInput, Input},
    {Opcode::kShellAllowed, ShellAllowed},
    {Opcode::kShutdown, Shutdown},
    {Opcode::kStartup, Startup},
    {Opcode::kShutdownChild, ShutdownChild},
};

}  // namespace

HandlerRows StatementInstructions() {
    return kRows;
}

}  // namespace orvak::server
