#pragma once

#include <cstdint>

#include "net/links/client_socket.h"
#include "server/links/world_port.h"

namespace orvak::server {

/// Tells a program that asked for it that the world's port has closed: it connects, sends the asker's token once and
/// closes. Nothing is read. Made with `new`; it destroys itself when the connection ends. World thread only.
class GoodbyeNotice final : public ClientSocket {
public:
    static void Send(const GoodbyeRequest& request);
    /// Those that have not ended yet.
    static int InFlight() { return inFlight; }

    ~GoodbyeNotice() override { --inFlight; }

    void HandleMsg(NetMsg&) override {}

private:
    explicit GoodbyeNotice(uint32_t token) : token(token) { ++inFlight; }

    void Connected() override;
    void Disconnected() override { Destroy(); }

    static inline int inFlight = 0;
    uint32_t token;
};

}  // namespace orvak::server
