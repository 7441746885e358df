#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "net/keys/child_world_secret.h"
#include "net/links/client_socket.h"
#include "net/links/server_socket.h"

namespace orvak::client {

/// What a world started as a program of its own reports when it calls back: its text, its port and the number that
/// proves it to be that world.
using SlaveReportCallback = std::function<void(std::string_view text, uint32_t port, uint32_t key)>;

/// The link by which a world that the client started as a program of its own calls back. The one on the listener is
/// the prototype of those that it accepts; each of those answers the world's report, passes it on and ends the wait.
/// Only a program of this machine that runs as this user is heard, and only a report that shows the secret that the
/// world was started with; any other message of such a program ends the wait unheard. What others send closes their
/// own link and nothing more. Client thread only.
class SlaveCallback final : public ClientSocket {
public:
    SlaveCallback(const ChildWorldSecret& secret, SlaveReportCallback callback, std::function<void()> finished = {})
        : secret(secret), callback(std::move(callback)), finished(std::move(finished)) {}
    /// Ends the wait, after any report or other message; it should close the listener soon, and the links with it.
    /// Links accepted afterwards take it.
    void SetFinished(std::function<void()> end) { finished = std::move(end); }

    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override {
        return new SlaveCallback(secret, callback, finished);
    }
    void HandleMsg(NetMsg& message) override;

    /// Sent back to the world in answer to its report.
    uint32_t answer = 0;

private:
    ChildWorldSecret secret;
    SlaveReportCallback callback;
    std::function<void()> finished;
};

/// A listener on a free port of the loopback address for one world's call.
struct SlaveListener {
    SlaveListener(const ChildWorldSecret& secret, SlaveReportCallback callback)
        : prototype(secret, std::move(callback)) {}

    SlaveCallback prototype;
    ServerSocket listener{&prototype};
    bool finished = false;
};

}  // namespace orvak::client
