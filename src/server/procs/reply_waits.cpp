#include "server/procs/reply_waits.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/model/every_kind/value_walk.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/values/strings.h"
#include "server/procs/call_stack.h"
#include "server/procs/execution.h"
#include "server/procs/scheduler.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/scheduling/thread_manager.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

struct EarlyAnswer {
    ReplySource source;
    Value answer;  ///< With a reference.
};

/// The objects that a wait is filed under: the `src` and the `usr` of the proc that waits, and the client asked.
using FiledUnder = std::array<uint64_t, 3>;

struct WaitTable {
    std::vector<ReplyWait> waits;
    std::vector<FiledUnder> filedUnder;  ///< By slot, as it was when the wait began.
    std::set<uint32_t> freeSlots;        ///< Below the size of `waits`.
    /// The slots of the waits of each object, so that those of one player are found without looking through all.
    /// An entry stays until its wait ends, whatever becomes of the values in the meantime.
    std::unordered_multimap<uint64_t, uint32_t> byObject;
    std::optional<EarlyAnswer> early;
    bool isPollWanted = false;
    std::vector<std::string> knownHubTexts;
};

WaitTable table;

constexpr uint64_t kNotFiled = Value().Bits();

FiledUnder FilingOf(const ReplyWait& wait) {
    FiledUnder under{wait.context->Src().Bits(), wait.context->Usr().Bits(), wait.client.Bits()};
    for (size_t at = 0; at < under.size(); ++at) {
        if (std::find(under.begin(), under.begin() + at, under[at]) != under.begin() + at) under[at] = kNotFiled;
    }
    return under;
}

void File(uint32_t slot) {
    table.filedUnder.resize(std::max<size_t>(table.filedUnder.size(), slot + 1));
    table.filedUnder[slot] = FilingOf(table.waits[slot]);
    for (const uint64_t object : table.filedUnder[slot]) {
        if (object != kNotFiled) table.byObject.emplace(object, slot);
    }
}

void Unfile(uint32_t slot) {
    for (const uint64_t object : std::exchange(table.filedUnder[slot], {})) {
        const auto [first, last] = table.byObject.equal_range(object);
        const auto entry = std::find_if(first, last, [slot](const auto& filed) { return filed.second == slot; });
        if (entry != last) table.byObject.erase(entry);
    }
}

/// Those filed under the object, the last first.
std::vector<uint32_t> SlotsOf(Value object) {
    std::vector<uint32_t> slots;
    const auto [first, last] = table.byObject.equal_range(object.Bits());
    for (auto entry = first; entry != last; ++entry) slots.push_back(entry->second);
    std::ranges::sort(slots, std::greater());
    return slots;
}

bool Answers(const ReplySource& source, const ReplyWait& wait) {
    const bool isAskedClient = source.client.IsNull() ? source.kind.has_value() : source.client == wait.client;
    return wait.context && wait.key == source.key && source.kind.value_or(wait.kind) == wait.kind && isAskedClient;
}

bool IsCommandWait(const ReplyWait& wait) {
    return wait.context && wait.kind == WaitKind::kProcess;
}

uint32_t FirstFreeSlot() {
    return table.freeSlots.empty() ? static_cast<uint32_t>(table.waits.size()) : *table.freeSlots.begin();
}

void ForgetEarlyAnswer() {
    if (const std::optional<EarlyAnswer> early = std::exchange(table.early, std::nullopt)) ValueDecRef(early->answer);
}

void EndWait(ReplyWait& record, WaitEnd end, Value answer, Resume when = Resume::kFromQueue) {
    const auto slot = static_cast<uint32_t>(&record - table.waits.data());
    const ReplyWait wait = std::exchange(record, {});
    Unfile(slot);
    table.freeSlots.insert(slot);
    const RootedValue data(OwnedValue::Adopt(wait.data));
    const RootedValue client(OwnedValue::Adopt(wait.client));
    ProcFrame& frame = *wait.context;
    if (!wait.flags.Has(CallFlag::kNoResult)) ValueIncRef(frame.Extras().answer.emplace(answer));

    // A frame that has not left the running chain yet cannot be run again.
    const bool runsAtOnce = when == Resume::kAtOnce && !callStack.running;
    if (!runsAtOnce) SleepProc(frame);
    if (end == WaitEnd::kCancelled && wait.kind == WaitKind::kProcess) HostCancelShellCommand(wait.key);
    if (wait.onEnd) wait.onEnd(wait, end);
    if (runsAtOnce) ResumeProc(frame);
}

ReplyWait* Find(const ReplySource& source) {
    const auto found = std::ranges::find_if(table.waits, [&](const ReplyWait& wait) { return Answers(source, wait); });
    return found == table.waits.end() ? nullptr : &*found;
}

}  // namespace

uint32_t NextReplyWaitSlot() {
    ForgetEarlyAnswer();
    return FirstFreeSlot();
}

bool WaitForReply(ReplyWait wait) {
    wait.context = callStack.running;
    if (!wait.context || !DetachProc(*wait.context)) return false;
    ValueIncRef(wait.data);
    ValueIncRef(wait.client);
    const uint32_t slot = FirstFreeSlot();
    if (slot == table.waits.size()) table.waits.emplace_back();
    table.freeSlots.erase(slot);
    ReplyWait& record = table.waits[slot] = std::move(wait);
    File(slot);

    if (record.kind == WaitKind::kProcess) UpdateTickTimerIfStopped();
    if (table.early && Answers(table.early->source, record)) {
        EndWait(record, WaitEnd::kAnswered, table.early->answer);
        ForgetEarlyAnswer();
    }
    return true;
}

const ReplyWait* FindReplyWait(const ReplySource& source) {
    return Find(source);
}

bool ResolveReplyValue(const ReplySource& source, Value answer, Resume when) {
    // An answer that nobody holds yet goes if it is not taken.
    const RootedValue held(answer);
    ReplyWait* wait = Find(source);
    if (wait) EndWait(*wait, WaitEnd::kAnswered, answer, when);
    return wait != nullptr;
}

bool ResolveReplyText(const ReplySource& source, std::string_view text) {
    return ResolveReplyValue(source, InternStringValue(text));
}

bool ResolveReplyWait(const ReplySource& source, Value answer, Resume when) {
    if (Find(source)) return ResolveReplyValue(source, answer, when);
    if (table.early) InternalBugPrinter("Doubly premature return value!\n");
    ValueIncRef(answer);
    ForgetEarlyAnswer();
    table.early = {source, answer};
    return false;
}

void PostReplyValueToWorld(uint32_t key, Value answer) {
    WorldTasks().Call([key, answer] { ResolveReplyValue({WaitKind::kReply, key}, answer); });
}

void PostReplyTextToWorld(uint32_t key, std::string text) {
    WorldTasks().Call([key, text = std::move(text)] { ResolveReplyText({WaitKind::kReply, key}, text); });
}

void CancelReplyWaits(const std::function<bool(const ReplyWait&)>& test) {
    for (size_t slot = table.waits.size(); slot-- > 0;) {
        if (slot >= table.waits.size() || !table.waits[slot].context || !test(table.waits[slot])) continue;
        EndWait(table.waits[slot], WaitEnd::kCancelled, kNullValue);
    }
}

void CancelReplyWaitsOf(Value object, const std::function<bool(const ReplyWait&)>& test) {
    for (const uint32_t slot : SlotsOf(object)) {
        if (slot >= table.waits.size() || !table.waits[slot].context || !test(table.waits[slot])) continue;
        EndWait(table.waits[slot], WaitEnd::kCancelled, kNullValue);
    }
}

bool FindWaitingFramesOf(Value object, const std::function<bool(ProcFrame&)>& visit) {
    for (const uint32_t slot : SlotsOf(object)) {
        for (ProcFrame* frame = table.waits[slot].context; frame; frame = frame->waiter) {
            if (visit(*frame)) return true;
        }
    }
    return false;
}

void MarkShellCommandFinished() {
    table.isPollWanted = true;
}

void PollReplyWaits() {
    for (size_t slot = 0; slot < table.waits.size(); ++slot) {
        if (!IsCommandWait(table.waits[slot])) continue;
        const CommandStatus status = HostPollShellCommand(table.waits[slot].key);
        if (!status.finished) continue;
        const Value exitCode = status.exitCode ? MakeNumberValue(static_cast<float>(*status.exitCode)) : kNullValue;
        EndWait(table.waits[slot], WaitEnd::kAnswered, exitCode);
    }
    table.isPollWanted = false;
}

bool IsPollWanted() {
    return table.isPollWanted;
}

bool HasPendingCommands() {
    return std::ranges::any_of(table.waits, IsCommandWait);
}

void TrimReplyWaits() {
    while (!table.waits.empty() && table.freeSlots.erase(static_cast<uint32_t>(table.waits.size() - 1)) == 1) {
        table.waits.pop_back();
    }
    table.filedUnder.resize(table.waits.size());
    table.waits.shrink_to_fit();
    table.filedUnder.shrink_to_fit();
    if (table.byObject.empty()) table.byObject = {};
}

void CancelAllReplyWaits() {
    CancelReplyWaits([](const ReplyWait&) { return true; });
    ForgetEarlyAnswer();
    table = {};
}

void AddKnownHubText(int32_t status, std::string_view text) {
    if (status < 0) return;
    const auto isText = [text](std::string_view known) { return EqualsNoCase(known, text); };
    if (std::ranges::none_of(table.knownHubTexts, isText)) table.knownHubTexts.emplace_back(text);
}

std::span<const std::string> KnownHubTexts() {
    return table.knownHubTexts;
}

std::span<const ReplyWait> ReplyWaits() {
    return table.waits;
}

void VisitReplyWaitValues(ValueVisitor& visitor) {
    for (ReplyWait& wait : table.waits) {
        visitor(wait.data);
        visitor(wait.client);
    }
    if (table.early) visitor(table.early->answer);
}

}  // namespace orvak::server
