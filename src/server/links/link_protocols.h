#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/links/client_socket.h"

// One port serves several protocols, which a connection's first bytes tell apart. Each has a subclass of
// `ServerSideLink`, and a factory for it here. A protocol without a factory is refused.

namespace orvak::server {

class ServerSideLink;

enum class LinkProtocol { kTelnet, kBrowser, kHttp };

/// What had been read when the protocol was recognised.
struct FirstBytes {
    ByteView bytes;
    std::string_view lineEnd;  ///< That with which a terminal began. It is not among the bytes.
    /// A terminal that has been asked to hit enter and has not yet pressed it: its first empty line is that answer.
    bool awaitsEnter = false;

    // From the world's web server, for a browser that has asked for a WebSocket.
    bool isWebSocket = false;
    std::string_view greeting;  ///< The answer to its request, to go out before anything else.
    std::string_view origin;    ///< The host that its page came from.
    /// The page that opened it, as the browser names it (web_request.h); nothing when no page did.
    std::optional<std::string_view> page;
};

/// Makes the link that takes over a connection from this address, with its socket and its client. Null refuses it.
using LinkFactory = LinkPtr<ServerSideLink> (*)(const std::string& address);

void RegisterLinkFactory(LinkProtocol protocol, LinkFactory factory);
LinkPtr<ServerSideLink> MakeLinkFor(LinkProtocol protocol, const std::string& address);

}  // namespace orvak::server
