#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/connection/game_link.h"

namespace orvak::client {

/// A game link to a telnet host instead of a world. It reads and writes raw bytes, which still travel inside the
/// client as text-line messages, so that the console needs no road of its own: what the host sends has its telnet
/// commands answered and is shown as terminal text, and each line typed goes out as it is. Client thread only.
class TelnetClient : public GameLink {
public:
    /// Runs when the trigger's text turns up in what the host sends.
    using TriggerCallback = std::function<void(std::string_view text, uint32_t value)>;

    explicit TelnetClient(GameConnection& connection) : GameLink(connection) {}

    /// A text line of raw bytes from the host.
    void HandleMsg(NetMsg& message) override;
    /// A text line goes out as its bytes; the graceful close closes at once; nothing else reaches a telnet host.
    bool SendMsg(const NetMsg& message) override;

    /// After the others: only the first trigger whose text is seen in a piece of the host's text runs.
    void AddTrigger(std::string_view text, uint32_t value, TriggerCallback callback);

protected:
    void Connected() override;
    void Disconnected() override;
    bool ReadMessages() override;

    /// The host's bytes with its commands taken out and answered; a command cut off waits for the next piece.
    std::string TakeTelnetCommands(std::string_view bytes);
    bool WriteRaw(std::string_view bytes);

private:
    void Negotiate(uint8_t command, uint8_t option);
    void RunTriggers(std::string_view text);

    struct Trigger {
        std::string text;
        uint32_t value;
        TriggerCallback callback;
    };
    std::vector<Trigger> triggers;
    /// The host has agreed to send no go-aheads: it works by characters, so its echo does not hide the typing.
    bool suppressGoAhead = false;
};

}  // namespace orvak::client
