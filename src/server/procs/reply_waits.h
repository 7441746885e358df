#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/procs/proc_frame.h"

// Procs that wait for an answer from a player, the host, the hub or another world. A built-in that asks goes
//
//     const uint32_t key = NextReplyWaitSlot();
//     if (SendRequest(key)) WaitForReply({.kind = WaitKind::kWindowQuery, .key = key, .client = client});
//
// and returns as usual. The proc leaves when its instruction ends, and the answer later replaces that instruction's
// result. An answer that comes while the request is still being sent is kept for the wait.

namespace orvak::server {

enum class WaitKind : uint8_t {
    kProcess = 0,  ///< The end of a command of the host, whose id is the key. It is polled, and stopped on cancelling.
    kPrompt = 2,
    kReply = 3,  ///< From another world or thread.
    kChildWorld = 4,
    kAlert = 5,
    kTransfer = 6,  ///< Or a savefile's lock.
    kWindowQuery = 7,
    kHubReply = 8,  ///< `data` is the mode of the exchange, as a number.
    kHubData = 9,
    kTextMeasure = 11,
    kSoundQuery = 12,
    kPlatformCall = 13,
    kRender = 15,
};

enum class WaitEnd : bool { kAnswered, kCancelled };

struct ReplyWait {
    WaitKind kind = WaitKind::kReply;
    uint32_t key = 0;
    Value data;       ///< Whatever the asker wants at hand for the answer. The wait holds a reference to it.
    Value client;     ///< The only one whose answer counts, if it is a client that is asked.
    CallFlags flags;  ///< With `kNoResult`, the instruction keeps the result that it has.

    /// Called before the proc goes on. This is where a cancelled request is withdrawn.
    std::function<void(const ReplyWait&, WaitEnd)> onEnd;

    ProcFrame* context = nullptr;  ///< Null while the record is free.
};

/// A key that no waiting request of a client has: the place that the next wait will take. Forgets an early answer.
uint32_t NextReplyWaitSlot();

/// Makes the running proc wait. False, with nothing done, when no proc is running or it is waiting already.
bool WaitForReply(ReplyWait wait);

/// Who answers what. `client` is null unless the answer comes from one.
struct ReplySource {
    std::optional<WaitKind> kind;  ///< Nothing for a client's answer that serves several kinds.
    uint32_t key = 0;
    Value client;
};

/// The wait that this would answer, or null. It lasts until the next call of this header.
const ReplyWait* FindReplyWait(const ReplySource& source);

enum class Resume : bool { kFromQueue, kAtOnce };

/// Hands the answer to the proc that waits for it. False when none does, and the answer is dropped.
bool ResolveReplyValue(const ReplySource& source, Value answer, Resume when = Resume::kFromQueue);
bool ResolveReplyText(const ReplySource& source, std::string_view text);

/// The same, but an answer that finds no wait is kept as the early answer.
bool ResolveReplyWait(const ReplySource& source, Value answer, Resume when = Resume::kFromQueue);

/// From any thread: the answer to a wait of kind `kReply`. The value is one without a count.
void PostReplyValueToWorld(uint32_t key, Value answer);
void PostReplyTextToWorld(uint32_t key, std::string text);

/// Lets the procs whose waits pass the test go on, with null for an answer. From the last wait to the first.
void CancelReplyWaits(const std::function<bool(const ReplyWait&)>& test);
/// The same among the waits of one object only: those of procs whose `src` or `usr` it was when they began to wait,
/// and those that ask it as a client. It costs what that object's waits are, not what all are.
void CancelReplyWaitsOf(Value object, const std::function<bool(const ReplyWait&)>& test);

/// The frames of the waits of one object, as above, each followed by the callers that wait with it, until `visit`
/// returns true. Whether it did.
bool FindWaitingFramesOf(Value object, const std::function<bool(ProcFrame&)>& visit);

/// The hub's answers. A negative status is a failure.
void CompleteHubReplyWait(std::optional<std::string_view> text, uint32_t key, int32_t status);
void CompleteHubDataReplyWait(int32_t status, std::optional<std::string_view> text, uint32_t key);

/// Keeps a text that the hub answered with, once whatever its case. A failed answer (negative status) keeps nothing.
/// The texts last as long as the world.
void AddKnownHubText(int32_t status, std::string_view text);
std::span<const std::string> KnownHubTexts();

/// The host has seen a command end, so the scheduler's pass polls once more.
void MarkShellCommandFinished();

// For the scheduler and for deletion.

void PollReplyWaits();
bool IsPollWanted();
bool HasPendingCommands();
void CancelAllReplyWaits();
/// Gives back the slots above the last wait, which a crowd that each waited at once has left behind. Not while the
/// waits are being looked through.
void TrimReplyWaits();

/// The free records too.
std::span<const ReplyWait> ReplyWaits();
void VisitReplyWaitValues(ValueVisitor& visitor);

}  // namespace orvak::server
