#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/connection/telnet_client.h"

namespace orvak::client {

/// A game link to an IRC server. The console's default lines lead the player through registration (a nickname, then
/// the user line) and into a channel; after that, a line that begins with "MSG " goes to every channel joined. What
/// the server sends is shown a line at a time, with its source and command as a label and its text encoded for the
/// client's tagged text. Client thread only.
class IrcClient : public TelnetClient {
public:
    /// The nickname is at first the current key's name.
    IrcClient(GameConnection& connection, std::string_view serverName, std::string_view nickname);

    /// Raw bytes from the server, which end anywhere.
    void HandleMsg(NetMsg& message) override;
    /// The console's text lines, with the registration lines that they begin.
    bool SendMsg(const NetMsg& message) override;

    /// What one line of the server shows; nothing for a line that is only answered.
    std::optional<std::string> HandleLine(std::string_view line);
    /// The server's bold and underline codes as tags of the terminal styles, all closed at the end.
    std::string FormatText(std::string_view text);
    /// The line that the console offers next; `chatting` tells whether the command prefix is a chat one.
    std::optional<std::string> DefaultPromptText(bool chatting) const;

    const std::vector<std::string>& Channels() const { return channels; }
    const std::string& Nickname() const { return nickname; }
    bool IsRegistered() const { return registered; }

    /// An incomplete line from the server does not grow beyond this; a longer one is taken as a line of its own.
    static constexpr size_t kLongestLine = 8192;

private:
    std::optional<std::string> HandleNumericReply(int number, std::string_view rest, std::string& label);
    std::string HandleNamedCommand(std::string_view command, std::string_view source, std::string_view rest);
    void AnswerPing(std::string_view line);
    void AddChannel(std::string_view name);
    void RemoveChannel(std::string_view name);
    void ChannelsChanged();
    void ClientLinesChanged();
    std::string UserLine() const;
    bool IsMe(std::string_view nick) const;

    std::string partialLine;
    std::string serverName;
    std::string nickname;
    std::vector<std::string> channels;
    /// What a "MSG " line becomes, while a channel is joined.
    std::optional<std::string> messagePrefix;
    bool nickSent = false;
    bool userSent = false;
    bool inChannel = false;
    bool chatModeSet = false;
    bool registered = false;
    /// The end of the message of the day is followed by an empty line.
    bool endOfMessageOfTheDay = false;
};

}  // namespace orvak::client
