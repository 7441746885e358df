#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/wire_values.h"
#include "server/procs/upward_calls.h"

// What scripts send to players. A target is a mob, a client, a place, the world or a list of mobs and clients. `Output`
// itself is declared in server/procs/upward_calls.h.

namespace orvak::server {

/// With a line end, unless it ends in the code that asks for none.
std::string AsOutputLine(std::string_view text);

/// The client of a mob, or a client itself; else null.
Value ClientOfTarget(Value target);

/// The client of the mob in `usr`; else `kNoId`, after the error "bad usr".
ClientId GetClientOfUsr(Value usr);

/// The clients that the target names and that take output, each once.
std::vector<ClientId> RecipientsOf(Value target);

/// Adds a line to the panel that the client's `Stat` is filling. `name` may be `kNoId`.
void StatLine(ClientId client, StringId name, Value value);

/// The arguments are the file, `repeat`, `wait`, `channel` and `volume`, as far as they are given.
void PlaySoundToTarget(Value target, std::span<const Value> arguments);
/// The same from a list of arguments, where a call names them: the positional ones first, then the names, each with
/// its value associated.
void PlaySoundToTargetNamed(Value target, Value arguments);
/// `sound` is a `/sound` datum, or else a file.
void PlaySoundDatum(Value target, Value sound);

void SendLinkToTarget(Value target, StringId address);

/// `name` may be `kNoId`. For browsing it holds the options.
void SendFileToTarget(Value target, Value file, StringId name, FileAction action);

/// `load_resource()`: files, each followed at some point by the number of ticks for which they are to stay loaded.
void PreloadResources(Value target, std::span<const Value> arguments);

/// `target << image`: shows the image to each client of the target. It lives with the rest of what a client is
/// shown of its images.
void OutputImage(Value target, Value image);

/// To those who see either end.
void SendMissile(Value start, Value end, AppearanceId appearance);

}  // namespace orvak::server
