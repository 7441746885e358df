#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "net/links/client_socket.h"
#include "net/links/server_socket.h"
#include "net/protocol/handshake.h"
#include "net/protocol/message_codec.h"

namespace orvak::test {

/// A world that a test scripts: it listens on loopback, answers the client's hello as a world would, and keeps every
/// message that the client sends after it. What else it says, the test tells it.
class ScriptedWorld {
public:
    struct Options {
        uint32_t version = kProtocolVersion;
        bool usesCertificates = false;
    };

    explicit ScriptedWorld(Options options);
    ScriptedWorld() : ScriptedWorld(Options{}) {}
    ~ScriptedWorld();

    uint16_t Port() const { return listener.Port(); }
    std::string Address() const;

    /// Turns the event loop until the client has sent a message of that type; false when it does not come.
    [[nodiscard]] bool AwaitMessage(MessageType type);
    /// Until the client has connected and logged in.
    [[nodiscard]] bool AwaitLogin() { return AwaitMessage(MessageType::kKey); }
    void Send(const NetMsg& message);
    template <typename Fields>
    void Send(Fields fields) {
        Send(NetMsg(EncodeMessage(std::move(fields), format)));
    }
    void Close();
    bool IsConnected() const;

    size_t Count(MessageType type) const;
    /// The client's messages of that type, in order.
    std::vector<NetMsg> Received(MessageType type) const;
    /// The first of them, which stays where it is while the world lives; there must be one.
    const NetMsg& First(MessageType type) const;

    std::deque<NetMsg> received;
    std::optional<Hello> hello;

private:
    class Link;
    Link* Current() const;

    Options options;
    WireFormat format;
    ServerSocket listener;
    std::unique_ptr<Link> prototype;
};

}  // namespace orvak::test
