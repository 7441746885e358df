#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "server/links/server_side_link.h"
#include "server/links/telnet/telnet_input.h"
#include "server/links/telnet/telnet_session.h"

namespace orvak::server {

/// A player at a terminal, who is logged in as a guest on connecting.
class TelnetLink final : public ServerSideLink, private TelnetSession::Peers {
public:
    static constexpr int kMostPerAddress = 5;
    /// A terminal that types more without ending the line is cut off.
    static constexpr size_t kLongestLine = 0x100000;

    /// A `LinkFactory`.
    static LinkPtr<ServerSideLink> Make(const std::string& address);

    ~TelnetLink() override { StopCountingAtAddress(); }
    void Detach() override;

    void Send(MessageView message) override { session.Show(message); }
    void OnTick() override;
    bool IsIdentified() const override { return true; }
    bool QueueFile(OutgoingFile) override { return false; }
    void ExpectTopicFile(uint32_t) override {}

private:
    void Connected() override;
    void TakeFirstBytes(const FirstBytes& first) override;
    bool ReadMessages() override;
    size_t UnfinishedInputMemory() const override;
    void KillLink() override { DropClient(); }

    /// It counts among the terminals of its address from when it is made until its client is dropped.
    void StopCountingAtAddress();

    void WriteToTerminal(std::string_view bytes) override { Write(bytes); }
    void SendToWorld(MessageView message) override { Route(message); }

    /// The lines of one read come at once, and are a flood when the world would not take as many in a tick from one
    /// player, however many turns it takes to handle them.
    void HandleTyping(ByteView bytes);
    /// Moves the complete lines typed so far to those that wait, and says how many there were.
    size_t TakeTypedLines();
    /// Hands the world the lines that wait, one in each turn of the event loop, so that many terminals typing as
    /// fast as they can leave the world's tick its turn. False while one waits for a later turn.
    bool HandleLines();

    std::string countedAddress;  ///< Empty once it no longer counts.
    TelnetInput typing;
    std::deque<std::string> waitingLines;
    /// The enter that answers the greeting of a silent connection is not typed for the world.
    bool awaitsEnter = false;
    TelnetSession session{*this};
};

}  // namespace orvak::server
