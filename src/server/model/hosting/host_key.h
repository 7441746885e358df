#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "utils/bytes/byte_reader.h"
#include "world_format/records/world_settings.h"

// The key under which an old world file's host is known, which the file carries with its password. Files of this
// compiler carry none. World thread only.

namespace orvak::server {

/// The body of the host's key, unlocked with its password. Nothing when either text is empty; nothing, after a line in
/// the server log, when the key cannot be read.
std::optional<std::vector<uint8_t>> ReadHostKey(std::string_view password, std::string_view keyText);

/// Keeps the host key of the loaded world's settings, with the canonical form of its hub path.
void LoadHostKey(const WorldSettings& settings);

/// Empty when the world has none. It goes with each topic that the world sends another.
ByteView WorldHostKey();

}  // namespace orvak::server
