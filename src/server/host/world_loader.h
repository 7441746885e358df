#pragma once

#include <optional>
#include <string>

#include "world_format/records/world_flags.h"

namespace orvak::server {

struct LoadOptions {
    std::optional<std::string> executorOptions;
    WorldFlags addedFlags;               ///< What the host wants beyond the file's own flags.
    std::optional<std::string> channel;  ///< In place of the file's.
};

/// Fills the empty world from a compiled file and starts it: the init procs run, then `New` of the areas, the turfs,
/// the map's instances and the world. On failure the log says why and the server is marked shut down.
void LoadWorldFile(const std::string& path, const LoadOptions& options);

}  // namespace orvak::server
