#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "api/server_types.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/world_extension.h"
#include "server/players/commands/map_profile.h"

namespace orvak::server {

/// With none of them, the profiler is started or left running.
enum class ProfileCommand : uint8_t { kStop = 1, kClear = 2, kAverage = 4 };

using ProfileCommands = Flags<ProfileCommand>;

/// `world.Profile()`: the figures as a list, or as a text when the format is "json".
OwnedValue ProfileBuiltin(StringId type, ProfileCommands commands, StringId format, CallFlags flags);

void SetProcProfiling(bool on);

/// The procs that have been called, by id.
std::vector<ProfileInfo> CollectProcProfiles();

}  // namespace orvak::server
