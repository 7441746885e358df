#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "utils/containers/cid.h"

namespace orvak::client {

class ZalkClientCore;

/// A local file that a command gives as an argument: the world's own resource when it has the file already (a resource
/// `Cid`), else the file goes into the cache and to the world, and the null `Cid` says that the command waits for the
/// world's answer (message 41). Nothing when the file cannot be given, and the command is abandoned.
std::optional<Cid> UploadFileArgument(ZalkClientCore& client, std::string_view path);

/// The same for a file that the cache holds by its CRC.
std::optional<Cid> ResolveCachedFileArgument(ZalkClientCore& client, uint32_t crc);

}  // namespace orvak::client
