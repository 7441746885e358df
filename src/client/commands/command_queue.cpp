/*
 * Paces the commands that the client sends and holds those whose arguments the world must settle
 * first. A command goes out at once if the pacing allows it and nothing is queued before it;
 * otherwise it is queued, or dropped when too many wait, and a one-shot timer drains the queue.
 * Arguments are settled in order before sending; one that needs an answer parks the whole command
 * in irqCom, which holds one at a time. The answer replaces the argument, and the command starts
 * over, from the head of the queue if others wait. Event serials tie the commands of one event
 * together.
 */
#include "client/commands/command_queue.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>

#include "client/front_end.h"
#include "client/resources/uploads.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_server.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {
namespace {

/// Exempt commands that may pass between two runs of the pacing timer, and within one run.
constexpr uint16_t kExemptPerSend = 20;
constexpr uint16_t kExemptPerRun = 200;
/// Plain commands beyond this many flood limits are dropped.
constexpr int kPlainQueueFactor = 4;

constexpr uint32_t kDeferredObjectId = 0x22000000;

/// A list of a verb's argument keeps the argument's types in the low bits of its index and its range in the top byte.
constexpr uint32_t kListTypeBits = 0xFFF;
// An index of 0x02000011 thus holds the types 0x011 and the range 2.
constexpr uint32_t kListRangeShift = 24;
constexpr uint32_t kNoVerbNamed = 0xFFFF;

bool SameEvent(const WaitCom& a, const WaitCom& b) {
    return a.event.kind == b.event.kind && a.event.serial == b.event.serial;
}

bool IsExemptOrAnswer(const WaitCom& command) {
    return command.exempt || command.IsPromptAnswer();
}

}  // namespace

// Upload, file choice and cached file arguments have no form here and end up as null with a
// message, so ExecuteWaitCom has to replace them or give the command up before it is sent.
orvak::CommandArgument WireFormOf(const CommandArg& arg) {
    CommandArgument wire;
    switch (arg.type) {
        case CommandArgType::kObject:
            wire.object = {CidToServerRefType(arg.ref.kind), CidToServerRefId(arg.ref)};
            break;
        case CommandArgType::kNumber:
            wire.kind = ArgumentKind::kNumber;
            wire.number = arg.number;
            break;
        case CommandArgType::kText:
            wire.kind = ArgumentKind::kText;
            wire.text = arg.text;
            // The world reads the text up to its first zero byte; one that holds a zero goes as the empty text.
            if (arg.text.find('\0') != std::string::npos) {
                InternalBugPrinter("Error in UserStringDecode (len = %hu,str = '%s')\n",
                                   static_cast<unsigned short>(arg.text.size()), arg.text.c_str());
                wire.text = {};
            }
            break;
        case CommandArgType::kCommandText:
            wire.kind = ArgumentKind::kRawText;
            wire.text = arg.text;
            break;
        case CommandArgType::kResolve: {
            // A name that the world is to match: against a list of a verb's argument, by its types and range, or
            // against the whole world.
            wire.kind = ArgumentKind::kName;
            wire.text = arg.text;
            const uint32_t index = arg.ref.index;
            if (arg.ref.kind == CidKind::kServerList) {
                wire.nameTypes = static_cast<uint16_t>(index & kListTypeBits);
                wire.nameVerb = index >> kListRangeShift;
            } else {
                wire.nameTypes = static_cast<uint16_t>(index);
                wire.nameVerb = kNoVerbNamed;
            }
            break;
        }
        case CommandArgType::kNull: wire.object = {}; break;
        default: InternalBugPrinter("Unexpected arg type (%hu)\n", static_cast<uint16_t>(arg.type)); wire.object = {};
    }
    return wire;
}

// SendOrQueueCommand and TimerFired hold such a command back while another is parked, because
// irqCom has room for one.
bool WaitCom::NeedsRoundTrip() const {
    return std::ranges::any_of(args, [](const CommandArg& arg) {
        return arg.type == CommandArgType::kUpload || arg.type == CommandArgType::kChooseFile ||
               arg.type == CommandArgType::kResolve || arg.type == CommandArgType::kCachedFile;
    });
}

// Tells repeats for the flood limit: header and arguments count, while the event, the exempt flag
// and the prompt are left out.
bool operator==(const WaitCom& a, const WaitCom& b) {
    if (a.header.code != b.header.code || a.header.id != b.header.id || !(a.header.source == b.header.source) ||
        a.args.size() != b.args.size()) {
        return false;
    }
    for (size_t index = 0; index < a.args.size(); ++index) {
        const CommandArg& x = a.args[index];
        const CommandArg& y = b.args[index];
        if (x.type != y.type) return false;
        switch (x.type) {
            case CommandArgType::kObject:
            case CommandArgType::kChooseFile:
                if (!(x.ref == y.ref)) return false;
                break;
            case CommandArgType::kNumber:
                if (x.number != y.number) return false;
                break;
            case CommandArgType::kText:
            case CommandArgType::kUpload:
            case CommandArgType::kResolve:
            case CommandArgType::kCommandText:
                if (x.text != y.text) return false;
                break;
            default: break;
        }
    }
    return true;
}

ObjectCodeKind CidToServerRefType(CidKind kind) {
    using enum CidKind;
    switch (kind) {
        case kNone:
        case kNullReference: return ObjectCodeKind::kNull;
        case kMob: return ObjectCodeKind::kMob;
        case kObj: return ObjectCodeKind::kObj;
        case kTurf: return ObjectCodeKind::kTurfAtPoint;
        case kWholeNumber:
        case kNumber: return ObjectCodeKind::kNumber;
        case kArea: return ObjectCodeKind::kArea;
        case kResource: return ObjectCodeKind::kResource;
        case kWorldString: return ObjectCodeKind::kString;
        case kTurfIndex: return ObjectCodeKind::kTurf;
        case kClientObject: return ObjectCodeKind::kOwnClient;
        case kWorldObject:
        case kUnmatchedWord: return ObjectCodeKind::kPackedValue;
        default:
            InternalBugPrinter("Unexpected cid type %hu\n", static_cast<uint16_t>(kind));
            return ObjectCodeKind::kNull;
    }
}

uint32_t CidToServerRefId(Cid cid) {
    using enum CidKind;
    switch (cid.kind) {
        case kNone:
        case kMob:
        case kObj:
        case kArea:
        case kResource:
        case kWorldString:
        case kTurfIndex:
        case kClientObject:
        case kNumber:
        case kWorldObject: return cid.index;
        case kTurf: return cid.index;  // Both sides pack x low and y high.
        // Numbers travel as float bits: 5 becomes 5.0 and is sent as 0x40A00000. The index is read
        // as signed, so 0xFFFFFFFF is -1. A kNumber index already has that form and is passed on
        // unchanged.
        case kWholeNumber: return std::bit_cast<uint32_t>(static_cast<float>(static_cast<int32_t>(cid.index)));
        case kUnmatchedWord: return kDeferredObjectId;
        default: InternalBugPrinter("Unexpected cid type %hu\n", static_cast<uint16_t>(cid.kind)); return 0;
    }
}

// Not a full inverse: a whole number comes back as kNumber with its float bits, and kTurfAtPoint
// and kOwnClient end in the message and a null.
Cid ServerRefToCid(uint8_t refType, uint32_t id) {
    switch (static_cast<ObjectCodeKind>(refType)) {
        case ObjectCodeKind::kNull: return Cid::Null();
        case ObjectCodeKind::kObj: return MakeObjCid(id);
        case ObjectCodeKind::kMob: return MakeMobCid(id);
        case ObjectCodeKind::kArea: return MakeAreaCid(id);
        case ObjectCodeKind::kResource: return {CidKind::kResource, id};
        case ObjectCodeKind::kString: return {CidKind::kWorldString, id};
        case ObjectCodeKind::kTurf: return MakeTurfIndexCid(id);
        case ObjectCodeKind::kPackedValue: return {CidKind::kWorldObject, id};
        case ObjectCodeKind::kNumber: return {CidKind::kNumber, id};
        default: InternalBugPrinter("Unexpected com id type %hu\n", static_cast<uint16_t>(refType)); return Cid::Null();
    }
}

CommandQueue::CommandQueue(ZalkClientCore& client) : client(client), pacing(client.timers) {}

void CommandQueue::SetCommandEvent(uint8_t kind, uint16_t value, bool newEvent) {
    event.kind = kind;
    event.value = value;
    // Commands sent while the serial stands belong to one event, and SendOrQueueCommand keeps or
    // drops them by it.
    if (kind != 0 && newEvent) ++event.serial;
}

void CommandQueue::SetTiming(uint32_t intervalMicroseconds, uint16_t limit) {
    interval = intervalMicroseconds;
    // At least 1, so that the products and halves taken of it never reach zero.
    floodLimit = std::max<uint16_t>(limit, 1);
}

void CommandQueue::SendVerbCommand(const CommandHeader& header, std::vector<CommandArg> args, bool exempt) {
    WaitCom command{.header = header, .args = std::move(args), .exempt = exempt};
    if (event.kind != 0) command.event = event;
    SendOrQueueCommand(command);
}

void CommandQueue::SendReplyCommand(CommandArg arg, uint32_t promptId) {
    WaitCom command{.args = {std::move(arg)}, .target = promptId, .exempt = true};
    SendOrQueueCommand(command);
}

int64_t CommandQueue::MicrosecondsSinceLastSend() const {
    // Before the first send any interval counts as over.
    if (!lastSend) return INT64_MAX;
    return std::chrono::duration_cast<std::chrono::microseconds>(client.timers.CurrentTime() - *lastSend).count();
}

bool CommandQueue::IsKeyHeld(uint8_t kind, uint16_t value) const {
    const auto key = std::pair(static_cast<uint8_t>(kind & ~CommandEventState::kRelease), value);
    return std::ranges::find(heldKeys, key) != heldKeys.end();
}

void CommandQueue::SendOrQueueCommand(const WaitCom& submitted) {
    WaitCom command = submitted;
    const uint8_t kind = command.event.kind;
    const uint8_t serial = command.event.serial;
    // An earlier command of this event was dropped, so the rest of the event is dropped with it.
    if (kind != 0 && serial == lastSerial && !serialHeld) return;
    if (kind & CommandEventState::kExemptInOrder) command.exempt = true;

    const int64_t sinceLastSend = MicrosecondsSinceLastSend();
    const bool mayPass =
        sinceLastSend > interval || (command.exempt && replyCount < kExemptPerSend) || command.IsPromptAnswer();
    // Even a command that may pass waits behind a filled queue, or it would overtake what was
    // submitted earlier. One that needs a round trip also waits while irqCom is taken.
    if (mayPass && queue.empty() && (!irqCom || !command.NeedsRoundTrip())) {
        if (kind != 0 && serial != 0 && !command.exempt) {
            lastSerial = serial;
            serialHeld = true;
        }
        return ExecuteWaitCom(std::move(command));
    }
    // A running timer keeps its time, so a stream of new commands cannot put off the next send.
    if (!pacing.IsRunning()) ArmTimer(sinceLastSend);

    // Where it goes, and how many like it wait already.
    const int limit = kind == CommandEventState::kHalfFloodLimit ? (floodLimit + 1) / 2 : floodLimit;
    bool force = (kind & CommandEventState::kNeverDrop) != 0;
    // The release of a key whose press was already executed has to be sent too, or the key would
    // seem to stay down.
    if (!force && (kind & CommandEventState::kRelease)) force = IsKeyHeld(kind, command.event.value);
    int plain = 0;
    int run = 0;
    const WaitCom* runStart = nullptr;
    const WaitCom* last = nullptr;
    auto insertAt = queue.end();
    for (auto entry = queue.begin(); entry != queue.end(); ++entry) {
        const WaitCom& queued = *entry;
        // An in-order command goes ahead of the first queued plain command that is neither at the
        // head nor of the head's event. Breaking off leaves the counts short, but they do not
        // matter to it, as it was made exempt above.
        if ((kind & CommandEventState::kExemptInOrder) && entry != queue.begin() &&
            !(queued.event.kind & CommandEventState::kExemptInOrder) && !SameEvent(queued, queue.front()) &&
            !IsExemptOrAnswer(queued)) {
            insertAt = entry;
            break;
        }
        if (!IsExemptOrAnswer(queued)) ++plain;
        if ((kind & CommandEventState::kRelease) && !(kind & CommandEventState::kNeverDrop) &&
            queued.event.value == command.event.value && (queued.event.kind | CommandEventState::kRelease) == kind) {
            // The latest queued command for the same key decides: after a press the release has to
            // follow, while after another release one more may be dropped. This overrides the
            // answer from heldKeys.
            force = !(queued.event.kind & CommandEventState::kRelease);
        }
        // run counts the queued commands from the first equal one on, as long as they are of its
        // event. An entry of another event sets it back to zero and may itself begin the next run,
        // so only a run that reaches the end of the queue counts.
        if (runStart && SameEvent(queued, *runStart)) {
            ++run;
        } else if (runStart) {
            runStart = nullptr;
            run = 0;
        }
        if (!runStart && queued == command) {
            ++run;
            runStart = &queued;
        }
        last = &queued;
    }
    if (last && kind != 0 && SameEvent(*last, command)) force = true;

    const bool mustQueue = (kind != 0 && serial == lastSerial && serialHeld) || force || command.exempt ||
                           command.IsPromptAnswer() || queue.empty();
    // With a limit of 5 a command is dropped when its run is 6 or longer, or when 20 plain
    // commands wait. The half limit rounds up, so 5 becomes 3 and the second bound 12.
    if (!mustQueue && (run > limit || plain >= kPlainQueueFactor * limit)) {
        if (kind != 0 && serial != 0) {
            // Clearing serialHeld under this serial is what makes the early return above drop the
            // rest of the event.
            serialHeld = false;
            lastSerial = serial;
        }
        return;
    }
    queue.insert(insertAt, command);
    if (kind != 0 && serial != 0 && !command.exempt) {
        lastSerial = serial;
        serialHeld = true;
    }
}

void CommandQueue::ArmTimer(int64_t sinceLastSend) {
    // With an interval of 50000, 20000 since the last send leave a delay of 30000; 50000 or more
    // give a whole interval.
    const int64_t delay = sinceLastSend < interval ? interval - sinceLastSend : interval;
    pacing.Start(std::chrono::microseconds(delay), TimerMode::kOneShot, [this] { TimerFired(); });
}

// One run takes at most one plain command and stops at the second, so exempt commands behind that
// one wait for the next run.
void CommandQueue::TimerFired() {
    replyCount = 0;
    bool tookPlain = false;
    for (auto entry = queue.begin(); entry != queue.end();) {
        if (orvak_crash_trace) {
            InternalCrashTraceMsg("command queue: irq_com=%p, verb=%hu\n",
                                  static_cast<const void*>(irqCom ? &*irqCom : nullptr), entry->header.code);
        }
        // Commands behind this one may overtake it; stopping here would block the queue until the
        // world answers.
        if (irqCom && entry->NeedsRoundTrip()) {
            ++entry;
            continue;
        }
        if (!entry->exempt && tookPlain) break;
        if (entry->exempt && replyCount >= kExemptPerRun) break;
        tookPlain |= !entry->exempt;
        WaitCom command = std::move(*entry);
        entry = queue.erase(entry);
        ExecuteWaitCom(std::move(command));
    }
    if (!queue.empty()) {
        pacing.Start(std::chrono::microseconds(interval), TimerMode::kOneShot, [this] { TimerFired(); });
    }
}

void CommandQueue::ExecuteWaitCom(WaitCom command) {
    const uint8_t kind = command.event.kind;
    // Recorded on execution, not on queuing, so IsKeyHeld leaves out presses that still wait in
    // the queue; the scan in SendOrQueueCommand looks for those.
    if (kind != 0 && command.event.value != 0) {
        const auto key = std::pair(static_cast<uint8_t>(kind & ~CommandEventState::kRelease), command.event.value);
        const auto held = std::ranges::find(heldKeys, key);
        if (kind & CommandEventState::kRelease) {
            if (held != heldKeys.end()) heldKeys.erase(held);
        } else if (held == heldKeys.end()) {
            heldKeys.push_back(key);
        }
    }
    if (command.exempt && command.IsPromptAnswer()) ++replyCount;

    // A command that was parked runs through here again from its first argument. Those settled
    // earlier are objects by then, so the loop passes on to the next unsettled one.
    for (size_t index = 0; index < command.args.size(); ++index) {
        CommandArg& arg = command.args[index];
        switch (arg.type) {
            case CommandArgType::kUpload:
            case CommandArgType::kCachedFile: {
                const std::optional<Cid> file = arg.type == CommandArgType::kUpload
                                                    ? UploadFileArgument(client, arg.text)
                                                    : ResolveCachedFileArgument(client, arg.ref.index);
                if (!file) return;
                if (file->IsNull()) {
                    // The world names the file's resource when it has stored it.
                    AddIrqCommand(command);
                    return;
                }
                arg = {.type = CommandArgType::kObject, .ref = *file};
                break;
            }
            case CommandArgType::kChooseFile: return;
            case CommandArgType::kResolve: {
                lastResolveText = arg.text;
                const bool byVerb = arg.ref.kind == CidKind::kServerList;
                const uint32_t types = arg.ref.index & kListTypeBits;
                if (byVerb) {
                    std::vector<CommandArgument> before;
                    for (size_t earlier = 0; earlier < index; ++earlier) {
                        // The loop goes in order, so the arguments before this one are already
                        // settled and have a wire form.
                        before.push_back(WireFormOf(command.args[earlier]));
                    }
                    client.connection.Send(
                        to_server::ArgumentLookup{.verb = command.header.id,
                                                  .types = InputTypes::FromBits(types),
                                                  .source = {CidToServerRefType(command.header.source.kind),
                                                             CidToServerRefId(command.header.source)},
                                                  .arguments = std::move(before),
                                                  .text = arg.text});
                } else {
                    client.connection.Send(
                        to_server::WorldLookup{.types = InputTypes::FromBits(types), .text = arg.text});
                }
                // The argument stays kResolve in the parked copy, which is how AddIrqInfoCid finds
                // it.
                AddIrqCommand(command);
                return;
            }
            default: break;
        }
    }
    SendNow(command);
}

void CommandQueue::SendNow(const WaitCom& command) {
    // Answers set the time too, so a plain command after one waits out the interval.
    lastSend = client.timers.CurrentTime();
    if (command.IsPromptAnswer()) {
        const CommandArg none;
        const CommandArg& answer = command.args.empty() ? none : command.args.front();
        client.connection.Send(to_server::PromptAnswer{.answer = WireFormOf(answer), .request = command.target});
        return;
    }
    to_server::Command message{
        .kind = static_cast<to_server::CommandKind>(command.header.code),
        .verb = command.header.id,
        .source = {CidToServerRefType(command.header.source.kind), CidToServerRefId(command.header.source)},
    };
    for (const CommandArg& arg : command.args) message.arguments.push_back(WireFormOf(arg));
    client.connection.Send(std::move(message));
}

void CommandQueue::AddIrqCommand(const WaitCom& command) {
    if (irqCom) {
        InternalBugPrinter("Unexpected call to AddIrqCommand()\n");
        return;
    }
    irqCom = command;
}

void CommandQueue::AddIrqInfoCid(CommandArgType type, Cid ref) {
    if (!irqCom) {
        InternalBugPrinter("Unexpected call to AddIrqInfoCid()\n");
        return;
    }
    for (CommandArg& arg : irqCom->args) {
        // An answer about a cached file comes under kUpload, so both are matched alike. Only the
        // first match is filled, since a command waits for one argument at a time.
        const CommandArgType argType = arg.type == CommandArgType::kCachedFile ? CommandArgType::kUpload : arg.type;
        if (argType != type) continue;
        arg = {.type = CommandArgType::kObject, .ref = ref};
        break;
    }
    DoIrqCommand();
}

void CommandQueue::DoIrqCommand() {
    if (!irqCom) {
        InternalBugPrinter("Unexpected call to DoIrqCommand()\n");
        return;
    }
    WaitCom command = std::move(*irqCom);
    // The slot has to be free before the command runs, as its next argument may park it again.
    irqCom.reset();
    if (!queue.empty()) {
        // At the head it keeps its turn before the commands that came while it waited, and the
        // timer sends it.
        queue.push_front(std::move(command));
        return;
    }
    ExecuteWaitCom(std::move(command));
}

void CommandQueue::CancelIrqCommand() {
    if (!irqCom) return;
    // An ordinary command is simply dropped, but a prompt is still answered, with null in place of
    // each argument.
    if (!irqCom->IsPromptAnswer()) {
        irqCom.reset();
        return;
    }
    for (CommandArg& arg : irqCom->args) arg = {.type = CommandArgType::kNull};
    DoIrqCommand();
}

void CommandQueue::HandleLookupAnswer(uint8_t refType, uint32_t refId) {
    if (refId != 0xFFFF) return AddIrqInfoCid(CommandArgType::kResolve, ServerRefToCid(refType, refId));
    ClientPrintf("Invalid argument: %s\n", lastResolveText.c_str());
    CancelIrqCommand();
}

std::optional<std::pair<int32_t, int32_t>> CommandQueue::UnqueueCommand(uint16_t code, uint16_t id, uint8_t kind) {
    if (queue.empty()) return std::nullopt;
    auto looked = std::prev(queue.end());
    // Looks for the last of the in-order commands at the front of the queue: those are inserted
    // ahead of plain ones, so the newest need not be at the end.
    if (kind & CommandEventState::kExemptInOrder) {
        for (auto entry = std::next(queue.begin()); entry != queue.end(); ++entry) {
            if (!(entry->event.kind & CommandEventState::kExemptInOrder)) {
                looked = std::prev(entry);
                break;
            }
        }
    }
    const CommandHeader& header = looked->header;
    // An id of 0xFFFF matches any id; a code of 0 matches only with that wildcard.
    if (header.code != code || (id != 0xFFFF && (code == 0 || header.id != id))) return std::nullopt;
    // The first two numbers: a wheel's two steps, which follow the object it turns over.
    std::vector<int32_t> found;
    for (const CommandArg& arg : looked->args) {
        if (arg.type == CommandArgType::kNumber) found.push_back(static_cast<int32_t>(std::trunc(arg.number)));
    }
    // Missing numbers become 0: a lone 3 gives 3 and 0.
    found.resize(std::max<size_t>(found.size(), 2));
    const std::pair<int32_t, int32_t> numbers{found[0], found[1]};
    // header refers into this entry and must not be used after the erase.
    queue.erase(looked);
    return numbers;
}

void CommandQueue::Clear() {
    queue.clear();
    pacing.Abort();
    // The queue has to be empty by now: a parked answer is then sent as null at once instead of
    // being queued again.
    CancelIrqCommand();
    irqCom.reset();
}

}  // namespace orvak::client
