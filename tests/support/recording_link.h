#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/links/server_socket.h"
#include "support/sockets.h"

namespace orvak::test {

/// A link that notes what happens to it.
class RecordingLink : public ClientSocket {
public:
    using Received = std::pair<uint16_t, std::string>;

    void HandleMsg(NetMsg& message) override {
        messages.emplace_back(message.type.number, AsText(message.Body()));
        if (onMessage) onMessage(message);
    }
    bool IsClosed() const { return State() == LinkState::kClosed; }

    std::vector<Received> messages;
    std::function<void(NetMsg&)> onMessage;
    int connections = 0;
    int disconnections = 0;

protected:
    void Connected() override { ++connections; }
    void Disconnected() override { ++disconnections; }
};

/// A free port of this machine, whose connections become links of the given kind.
template <typename Link = RecordingLink>
class LinkPort : public ServerSocket {
public:
    LinkPort() : ServerSocket(&maker) { EXPECT_NE(Open(0, kLocalHostAddress), 0); }
    /// The links that are still open are closed while the maker still holds them.
    ~LinkPort() override { CloseAll(); }

    /// Waits for the next connection. The link lasts as long as the port does.
    Link& NextLink() {
        EXPECT_TRUE(PumpUntil([this] { return maker.made.size() > handedOut; }));
        return *maker.made.at(handedOut++);
    }

    /// Gives the far end.
    Link& ConnectFrom(ClientSocket& link) {
        link.Connect(kLocalHostAddress, std::to_string(Port()));
        EXPECT_TRUE(PumpUntil([&link] { return link.IsConnected(); }));
        return NextLink();
    }

private:
    struct Maker : RecordingLink {
        ClientSocket* CreateLink(LinkIndex, ServerSocket&) override { return made.emplace_back(new Link).Get(); }
        std::vector<RefPtr<Link>> made;
    };

    Maker maker;
    size_t handedOut = 0;
};

}  // namespace orvak::test
