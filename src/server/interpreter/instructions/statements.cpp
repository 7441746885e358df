// Texts with embedded values, the plain forms of output, and other statements without a result.

#include <algorithm>
#include <array>

#include "server/interpreter/operation.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/tables/value_text.h"
#include "server/players/client_lists.h"
#include "server/players/output.h"
#include "server/procs/proc_lookup.h"
#include "server/procs/reply_waits.h"
#include "utils/numbers/conversions.h"
#include "world_format/fixed_names.h"
#include "world_format/var_reference.h"

namespace orvak::server {
namespace {

Value FormattedText(const Operation& op, std::span<const Value> values) {
    return InternStringValue(FormatTextWithValues(StringText(NameFromWord(op.Word(0))), values));
}

void Format(Operation& op) {
    op.Return(FormattedText(op, op.Arguments()));
}

/// The world's `operator<<` serves every target that has none of its own.
void SendToTarget(Operation& op, Value value) {
    const Value args[] = {value, op[0]};
    for (const Value owner : {op[0], kWorldValue}) {
        const OperatorProc found = FindOperatorProc(owner, Opcode::kOutput);
        if (found) return ValueDecRef(CallProcWithArgs(op.Usr(), kServerQuery, found.proc, 0, owner, args));
    }
    Output(op[0], value);
}

void OutputValue(Operation& op) {
    SendToTarget(op, op[1]);
}

void OutputFormatted(Operation& op) {
    const OwnedValue text(FormattedText(op, op.Arguments().subspan(1)));
    SendToTarget(op, text.Get());
}

void Stat(Operation& op) {
    const ClientId client = GetClientOfUsr(op.Usr());
    if (client != kNoId) StatLine(client, op.TextId(0), op[1]);
}

void OutputSoundRepeat(Operation& op) {
    PlaySoundToTarget(op[0], op[1], FloatToU16Clamped(op.Number(2)) != 0);
}

void OutputLink(Operation& op) {
    if (op[1].IsNull()) return;
    op[1].IsString() ? SendLinkToTarget(op[0], op[1].datum) : RuntimeError("bad url");
}

template <FileAction kAction>
void OutputFile(Operation& op) {
    using enum ValueTag;
    constexpr std::array kFileTags{kNull, kString, kResource, kDatum, kFile, kInternalObject};
    if (std::ranges::count(kFileTags, op[1].tag) == 0) return RuntimeError("bad file");
    SendFileToTarget(op[0], op[1], op.TextId(2), kAction);
}

void Missile(Operation& op) {
    SendMissile(op[1], op[2], GetValueAppearanceId(op[0]));
}

/// The target may be left out, and is then `usr`.
void Alert(Operation& op) {
    const size_t first = op[0].IsString() ? 0 : 1;
    const Value client = ClientOfTarget(first == 0 ? op.Usr() : op[0]);
    const Value firstButton = ValueIsTrue(op[first + 2]) ? op[first + 2] : MakeStringValue(FixedName::kOk);
    const AlertTexts texts{op.TextId(first),
                           op.TextId(first + 1),
                           {IdIfType(firstButton, ValueTag::kString), op.TextId(first + 3), op.TextId(first + 4)}};
    const uint32_t key = NextReplyWaitSlot();
    if (client.IsNull() || !SendAlert(client.datum, texts, key)) return op.Return(firstButton);
    WaitForReply({.kind = WaitKind::kAlert, .key = key, .client = client, .onEnd = WithdrawCancelledRequest});
}

void FlickState(Operation& op) {
    Flick(op[0], op[1]);
}

void Shutdown(Operation&) {
    RequestWorldShutdown();
}

constexpr HandlerRow kRows[] = {
    {Opcode::kFormat, Format},
    {Opcode::kOutput, OutputValue},
    {Opcode::kOutputFormat, OutputFormatted},
    {Opcode::kStat, Stat},
    {Opcode::kOutputSoundRepeat, OutputSoundRepeat},
    {Opcode::kOutputLink, OutputLink},
    {Opcode::kOutputFtp, OutputFile<FileAction::kSave>},
    {Opcode::kOutputRun, OutputFile<FileAction::kRun>},
    {Opcode::kOutputKey, OutputFile<FileAction::kKey>},
    {Opcode::kMissile, Missile},
    {Opcode::kAlert, Alert},
    {Opcode::kFlick, FlickState},
    {Opcode::kShutdown, Shutdown},
};

}  // namespace

HandlerRows StatementInstructions() {
    return kRows;
}

}  // namespace orvak::server
