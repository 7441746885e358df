#pragma once

#include <deque>
#include <optional>
#include <string>

#include "net/http/http_request.h"
#include "net/links/client_socket.h"

namespace orvak {

/// The link that carries `HttpRequest`s, one at a time, connecting to each one's server as need be. Its requests share
/// it: make it with `MakeLink` and convert that to a `std::shared_ptr`.
class HttpClient : public ClientSocket {
public:
    /// Null stands for the request that is being served. Cancelling that one drops the connection.
    void CancelRequest(HttpRequest* request);

    /// Both deal in `FrameType::kRawBytes`.
    void HandleMsg(NetMsg& message) override;
    bool SendMsg(const NetMsg& message) override;

    /// Sends each request over the present connection, whatever its host.
    bool sendToCurrentServer = false;

protected:
    /// Beside the request's own `Completed`.
    virtual void RequestFinished(HttpRequest&) {}

    /// The request that the connection is for says.
    bool MayConnectTo(const SocketAddress& found) override;
    void Connected() override { SendNext(); }
    void Disconnected() override;
    bool ReadMessages() override;

private:
    friend class HttpRequest;

    struct Server {
        std::string host;
        std::string port;
        bool operator==(const Server&) const = default;
    };

    static Server ServerOf(const HttpRequest& request);
    void Enqueue(HttpRequest& request);
    void SendNext();
    void DropConnection();
    RefPtr<HttpRequest> TakeFirst();
    void Finish(HttpRequest& request);

    std::deque<RefPtr<HttpRequest>> queue;
    std::optional<Server> server;
};

}  // namespace orvak
