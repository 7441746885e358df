#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/links/net_msg.h"
#include "server/players/clients/server_client.h"

// Values as a browser reads them, and the addresses under which it fetches resources. World thread only.

namespace orvak::server {

/// "/cache/" and the resource's CRC, with ".png" for pictures and icons, the file's extension for sounds (".wav" when
/// it has none) and for the rest. Nothing for a resource that the world does not have.
std::optional<std::string> ResourceCacheUrl(uint32_t resource);

/// A reference as a browser reads it: the value's tag in the top byte, and the low 24 bits of its id.
constexpr uint32_t PackedWebRef(Value value) {
    return uint32_t{static_cast<uint8_t>(value.tag)} << 24 | (value.datum & 0xFFFFFF);
}

/// A float as the bits of a u32.
inline void PutFloatBits(NetMsg& message, float number) {
    message.PutLong(std::bit_cast<uint32_t>(number));
}

/// Appends a value in the browser's encoding: its tag byte, then what that tag carries. Lists are written two deep. An
/// atom's appearance is defined first, which may drop the client: then nothing is written.
void WriteWebValue(ServerClient& client, NetMsg& message, Value value, int depth = 0);

/// Reads one value of the server's own encoding and writes it in the browser's.
void CopyWebValue(ServerClient& client, NetMsgReader& input, NetMsg& output, int depth);

/// Message 229 that sets one parameter of one control of the browser's page.
NetMsg WebControlParameter(std::string_view control, std::string_view name, std::string_view value);

/// The browser has let go of an appearance's definition, and must be sent it again before it is named.
void ForgetWebAppearance(ServerClient& client, uint32_t appearance);

}  // namespace orvak::server
