#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "world_format/values/value.h"

// What a running world asks of its links to other worlds, other processes and web servers. Defined in
// server/links/worlds. World thread only.

namespace orvak::server {

/// `world.Export`: sends the topic of a world address, with the file and the keys of the clients, or fetches an "http"
/// address. The answer later resolves the wait of kind `kReply` under `waitKey`, with null when the other side is
/// gone. False, with nothing sent, for an address of neither kind.
[[nodiscard]] bool ExportToWorld(StringId address, Value file, uint32_t waitKey, uint16_t keepOpen, Value clients);

/// Sends a topic that nobody waits to hear answered.
bool SendTopicToWorld(std::string_view address);

/// Starts a world process that reports its port back to this one, keyed by `slaveKey`. Gives its process id, or
/// nothing when the launch was refused or failed.
[[nodiscard]] std::optional<uint32_t> LaunchChildWorld(std::string_view worldFile, std::string_view port,
                                                       uint32_t slaveKey, std::span<const std::string> options);

/// Whether this world was started by another one, which it reports back to.
bool IsChildWorld();

/// Asks the hub where the world of a hub path is; `again` passes over what is known of it already. The answer has a
/// status above 0 and the entry's parameters, 0 and the hub's reason, or a status below 0. It may come before this
/// returns. Defined in server/host.
void LookUpWorldOnHub(std::string_view hubPath, bool again, std::function<void(int8_t, std::string_view)> answer);

/// How many messages the world's hub link has had from the hub: a lookup that waits compares two counts to learn
/// whether the hub has said anything meanwhile. Defined in server/host.
uint32_t MessagesFromHub();

}  // namespace orvak::server
