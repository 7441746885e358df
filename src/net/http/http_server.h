#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "net/http/http_server_request.h"
#include "net/links/byte_queue.h"
#include "net/links/socket_lib.h"
#include "utils/containers/ref_counted.h"

namespace orvak {

/// A small HTTP/1.1 server for a front end to embed. It understands request lines and the "Connection" header, passes
/// over request bodies, and leaves all else to `HandleRequest`. It belongs to the event loop's thread.
class OrvakHttpServer {
public:
    OrvakHttpServer() = default;
    /// Connections finish their output, and then close.
    virtual ~OrvakHttpServer();
    OrvakHttpServer(const OrvakHttpServer&) = delete;
    OrvakHttpServer& operator=(const OrvakHttpServer&) = delete;

    /// Gives the port in use, a free one when asked for 0. Gives 0 on failure.
    [[nodiscard]] uint16_t Open(uint16_t wantedPort, std::string_view address = {});
    /// Stops listening. Connections stay.
    void Close();
    uint16_t Port() const { return port; }
    size_t LinkCount() const { return links.size(); }
    /// Takes one waiting connection. The event loop does so by itself.
    void AcceptLinks();

    /// Answer the request now or, holding a reference to it, later. The next on the same connection waits until then.
    virtual void HandleRequest(OrvakHttpRequest& request) { request.Reply(HttpStatus::kInternalServerError); }

private:
    friend class OrvakHttpServerLink;

    SocketId socket = kNoSocket;
    uint16_t port = 0;
    std::unordered_set<OrvakHttpServerLink*> links;
};

/// One connection to an `OrvakHttpServer`. Its first reference is its own, and goes when it has closed.
class OrvakHttpServerLink : public RefCounted<OrvakHttpServerLink> {
public:
    OrvakHttpServerLink(OrvakHttpServer& server, SocketId socket);

    bool IsClosed() const { return socket == kNoSocket; }
    /// Dropped once the output has ended.
    void WriteBuffer(ByteView bytes);
    /// Hands the waiting requests to the server, up to one that is not answered at once.
    void NextRequest();

    /// Ends the output when all of it has gone, and closes when the peer has ended its own.
    void Shutdown();
    /// Drops what has not been sent or answered.
    void ShutdownNow();
    /// Forgets the server, and shuts down.
    void Detach();

private:
    void OnSocketEvent(SocketEvents events);
    bool ReadMsg();
    void ParseInput(std::string_view input);
    void ParseLine(std::string_view text);
    void SendBuf();
    void RegisterCallbacks();

    OrvakHttpServer* server;
    SocketId socket;
    bool closing = false;
    bool inputEnded = false;
    bool outputEnded = false;
    bool closeAfterReplies = false;

    std::string line;
    char pairedLineEnd = '\0';  ///< Would be the second half of the last line end, if it came next.
    size_t requestSize = 0;
    uint64_t bodyToSkip = 0;
    RefPtr<OrvakHttpRequest> arriving;

    std::deque<RefPtr<OrvakHttpRequest>> queue;
    bool firstIsWithServer = false;
    bool inNextRequest = false;
    ByteQueue output;
};

}  // namespace orvak
