#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/players/clients/server_client.h"

namespace orvak::server {

/// What the medals that a player's program reported say of one medal of a game.
enum class MedalState : int8_t { kUnknown = -1, kLacks = 0, kHas = 1 };

/// Whether the client's player has the medal of the game at `hubPath`. With `list` and an empty medal name, `list`
/// gets all of that game's medals, URL-encoded and separated by ";". Only players' own programs report medals.
MedalState ClientMedalState(const ServerClient& client, std::string_view hubPath, std::string_view medal,
                            std::string* list);

}  // namespace orvak::server
