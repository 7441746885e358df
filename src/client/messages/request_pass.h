#pragma once

#include <cstdint>
#include <span>

namespace orvak::client {

class ZalkClientCore;

/// Asks the world for what the client has met and lacks: resource files by priority (message 60), then the
/// definitions of appearance lists, appearances, mobs, objs, areas and verbs, one message for each table. Reports a
/// change of the effects that the client shows first. Runs only while the pending-request flag is set, and clears it.
void SendResourceRequests(ZalkClientCore& client);

/// Tells the world of the appearances that the state sweep released (message 115); nothing for an empty list.
void SendAppearanceRelease(ZalkClientCore& client, std::span<const uint32_t> ids);

}  // namespace orvak::client
