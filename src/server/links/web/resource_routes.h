#pragma once

#include <string>
#include <string_view>

#include "net/links/net_msg.h"
#include "server/players/clients/server_client.h"
#include "utils/resources/cache_entry.h"

namespace orvak::server {

class HttpServerLink;

/// The one route that the web server knows, once the fixed ones have passed: the world's resources, pages and icon
/// frames, and the hyperlinks that a player clicked in a page. `path` is not empty. Every path ends in one reply.
void ServeResourceRoute(HttpServerLink& link, std::string path);

/// The resource of that file name; else of the name with backslashes; else of its last part.
const CacheEntry* FindResourceByName(std::string_view name);

/// Passes a message to the client's link as if the client had sent it.
void ForwardToWebClient(NetMsg& message, ClientId index);

}  // namespace orvak::server
