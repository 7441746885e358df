#pragma once

#include <optional>
#include <string>

#include "server/players/clients/server_client.h"

// What a player's program is told of how the world wants it set up.

namespace orvak::server {

/// Does nothing while the client's vars are being set up, after which it is sent anyway.
void SendClientSettings(ServerClient& client);
void SendTickLag(ServerClient& client);
void SendIconSize(ServerClient& client);
/// Message 56: the client's own appearance, which holds its mouse pointer and its verbs, after its definition, and its
/// pixel offsets. A browser is told of its pointer by its own map pass.
void SendClientPointer(ServerClient& client);

/// Unless a script has set it, the client takes the world's on first use and keeps it.
uint16_t GetControlFreak(ServerClient& client);

/// The skin by its CRC, for a program that may have it already.
void SendSkinInfo(ServerClient& client);
void SendSkinFile(ServerClient& client);
void SendClientScripts(ServerClient& client);

/// The world's script files, each with a line feed after it, and then its own script text. A file that cannot be read
/// is reported and left out.
std::string WorldClientScripts();
/// Nothing when the resource cannot be read.
std::optional<std::string> ReadResourceText(ResourceId id);

}  // namespace orvak::server
