#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/settings/config_set.h"

// The doors from a world to the machine that it runs on. The safety level opens some; for the others the front end is
// asked, and the world thread waits for the answer.

namespace orvak::server {

enum class FileUse {
    kRead,
    kReadAndWrite,
    kDelete,
    kConnect,  ///< Reading and writing through a socket, which is asked for and granted as reading and writing.
};

/// The one way from a world's name for a file to the file. Gives the absolute path that was checked, free of links and
/// ending with a separator if `path` does: open that, never `path`. A refusal is a runtime error, and where no proc
/// runs it gives nothing. A path that cannot be followed is refused unless the world is trusted; the empty path gives
/// nothing without a word, and so does one that is neither a file nor a folder (nor, to connect to, a socket), as a
/// missing file fails, whatever the level. What the front end grants lasts as long as the world.
[[nodiscard]] std::optional<std::string> CheckFileAccess(std::string_view path, FileUse use);

/// The level at which a world may write this setting of `set`, which may be lower than it asked for. A safe world
/// writes without asking only into settings files that lie in its own folders. A refusal is a runtime error, but for
/// the system level, which silently gives nothing. `owner` names whose settings they are where the set's name does not
/// say, as for the bans that the host keeps for many worlds; the question ends with it.
[[nodiscard]] std::optional<ConfigLevel> CheckConfigWrite(ConfigLevel level, ConfigSetEnum set,
                                                          std::string_view setName, std::string_view key,
                                                          std::optional<std::string_view> value,
                                                          std::string_view owner = {});

/// Whether `OpenPort` may go ahead with this port text. A refusal is no error.
[[nodiscard]] bool CheckPortOpen(std::string_view port);

}  // namespace orvak::server
