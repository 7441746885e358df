#pragma once

#include <optional>
#include <string>

/// The files in which the system tells about itself, its processes, its sockets and the machine (under /proc and
/// /etc), read whole. They stand below the folders of the platform, so that the ones that ask the system about
/// processes and sockets need nothing of the file layer, which stands on them in turn.
namespace orvak::platform {

/// Nothing when the file cannot be opened or read.
std::optional<std::string> ReadSystemFile(const std::string& path);

/// Where a symbolic link points; nothing when the path is no link.
std::optional<std::string> ReadSystemLink(const std::string& path);

}  // namespace orvak::platform
