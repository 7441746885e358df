#pragma once

#include <array>
#include <cstdint>

#include "server/procs/builtin_calls.h"
#include "server/procs/reply_waits.h"

// What scripts send to players. A target is a mob, a client, the world or a list of them. `Output` itself is declared
// in server/procs/builtin_calls.h.

namespace orvak::server {

/// The client of a mob, or a client itself; else null.
Value ClientOfTarget(Value target);

/// `kNoId` for a mob without a client, and after the error "bad usr" for anything but a mob.
ClientId GetClientOfUsr(Value usr);

/// Adds a line to the panel that the client's `Stat` is filling. `name` may be `kNoId`.
void StatLine(ClientId client, StringId name, Value value);

void PlaySoundToTarget(Value target, Value file, bool repeats);
void SendLinkToTarget(Value target, StringId address);

/// What the player's program is to do with a file.
enum class FileAction : uint8_t { kSave = 0, kRun = 1, kKey = 2 };

/// `name` may be `kNoId`.
void SendFileToTarget(Value target, Value file, StringId name, FileAction action);

/// To those who see either end.
void SendMissile(Value start, Value end, AppearanceId appearance);

/// `kNoId` for what is not given.
struct AlertTexts {
    StringId message;
    StringId title;
    std::array<StringId, 3> buttons;
};

/// False when it could not be sent. The answer resolves the wait of kind `kAlert` with this key.
bool SendAlert(ClientId client, const AlertTexts& texts, uint32_t key);

/// The `onEnd` of every wait for a client: when the wait is cancelled, the client is told to drop the request.
void WithdrawCancelledRequest(const ReplyWait& wait, WaitEnd end);

}  // namespace orvak::server
