#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "net/links/client_socket.h"
#include "net/links/server_socket.h"

namespace orvak::client {

/// What a world started as a program of its own reports when it calls back: its text, its port and the key it was
/// started under.
using SlaveReportCallback = std::function<void(std::string_view text, uint32_t port, uint32_t key)>;

/// The link by which a world that the client started as a program of its own calls back. The one on the listener is
/// the prototype of those that it accepts; each of those answers the world's report, passes it on and ends the wait.
/// Only a program on this machine is heard. Client thread only.
class SlaveCallback final : public ClientSocket {
public:
    explicit SlaveCallback(SlaveReportCallback callback, std::function<void()> finished = {})
        : callback(std::move(callback)), finished(std::move(finished)) {}
    /// Ends the wait, after any report or other message; it should close the listener soon, and the links with it.
    /// Links accepted afterwards take it.
    void SetFinished(std::function<void()> end) { finished = std::move(end); }

    ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return new SlaveCallback(callback, finished); }
    void HandleMsg(NetMsg& message) override;

    /// Sent back to the world in answer to its report.
    uint32_t answer = 0;

private:
    SlaveReportCallback callback;
    std::function<void()> finished;
};

/// A listener on a free port of the loopback address for one world's call.
struct SlaveListener {
    explicit SlaveListener(SlaveReportCallback callback) : prototype(std::move(callback)) {}

    SlaveCallback prototype;
    ServerSocket listener{&prototype};
    bool finished = false;
};

}  // namespace orvak::client
