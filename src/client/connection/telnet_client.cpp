// A link to a telnet host: raw reading and writing, and the answers to the host's option negotiation.

#include "client/connection/telnet_client.h"

#include <array>

#include "client/connection/game_connection.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/protocol/message_type.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::client {
namespace {

/// One read takes at most this much.
constexpr size_t kReadSize = 1023;

enum class TelnetCommand : uint8_t {
    kGoAhead = 249,
    kWill = 251,
    kWont = 252,
    kDo = 253,
    kDont = 254,
    kInterpretAsCommand = 255,  ///< Doubled, it stands for itself.
};

enum class TelnetOption : uint8_t {
    kEcho = 1,
    kSuppressGoAhead = 3,
    kStatus = 5,
    kTerminalType = 24,
    kWindowSize = 31,
    kTerminalSpeed = 32,
    kFlowControl = 33,
    kLineMode = 34,
    kDisplayLocation = 35,
    kEnvironment = 36,
    kAuthentication = 37,
    kNewEnvironment = 39,
};

/// What an agreement changes on this side.
enum class OptionEffect : uint8_t {
    kNone,
    kLocalEcho,      ///< The client echoes what is typed.
    kNoLocalEcho,    ///< It stops.
    kHostEchoes,     ///< The host echoes, so the typing is hidden here.
    kHostStopsEcho,  ///< The host no longer echoes, so the client does.
    kNoGoAheads,     ///< The host works by characters.
};

struct OptionRule {
    TelnetCommand received;
    TelnetOption option;
    OptionEffect effect;
    TelnetCommand answer;
};

using enum TelnetCommand;
using enum TelnetOption;

constexpr OptionRule kOptionRules[] = {
    {kDo, kEcho, OptionEffect::kLocalEcho, kWill},       {kDo, kTerminalType, OptionEffect::kNone, kWont},
    {kDo, kWindowSize, OptionEffect::kNone, kWont},      {kDo, kTerminalSpeed, OptionEffect::kNone, kWont},
    {kDo, kDisplayLocation, OptionEffect::kNone, kWont}, {kDo, kEnvironment, OptionEffect::kNone, kWont},
    {kDo, kAuthentication, OptionEffect::kNone, kWont},  {kDo, kNewEnvironment, OptionEffect::kNone, kWont},
    {kDo, kFlowControl, OptionEffect::kNone, kWill},     {kDo, kLineMode, OptionEffect::kNone, kWill},
    {kDont, kEcho, OptionEffect::kNoLocalEcho, kWont},   {kDont, kLineMode, OptionEffect::kNone, kWont},
    {kWill, kEcho, OptionEffect::kHostEchoes, kDo},      {kWill, kSuppressGoAhead, OptionEffect::kNoGoAheads, kDo},
    {kWill, kStatus, OptionEffect::kNone, kDont},        {kWill, kAuthentication, OptionEffect::kNone, kDont},
    {kWont, kEcho, OptionEffect::kHostStopsEcho, kDont},
};

const OptionRule* FindOptionRule(uint8_t command, uint8_t option) {
    for (const OptionRule& rule : kOptionRules) {
        if (static_cast<uint8_t>(rule.received) == command && static_cast<uint8_t>(rule.option) == option) {
            return &rule;
        }
    }
    return nullptr;
}

bool TakesOption(uint8_t command) {
    return command >= static_cast<uint8_t>(kWill) && command <= static_cast<uint8_t>(kDont);
}

}  // namespace

bool TelnetClient::ReadMessages() {
    const RefPtr keepAlive(this);
    if (!IsOpen() || Socket() == kNoSocket) return false;
    std::array<uint8_t, kReadSize> buffer;
    const size_t count = ReadData(buffer);
    if (count == 0) return false;
    NetMsg message(MessageType::kTextLine, ByteView(buffer.data(), count));
    HandleMsg(message);
    return true;
}

bool TelnetClient::SendMsg(const NetMsg& message) {
    switch (message.type.As<MessageType>()) {
        case MessageType::kTextLine: WriteData(message.Body()); break;
        case MessageType::kGoodbye: CloseNow(); return true;
        default: InternalDebugPrinter("Suppressing message %hu\n", message.type.number); break;
    }
    return IsOpen();
}

bool TelnetClient::WriteRaw(std::string_view bytes) {
    return TelnetClient::SendMsg(NetMsg(MessageType::kTextLine, AsBytes(bytes)));
}

void TelnetClient::Connected() {
    if (GameConnection* connection = Connection()) {
        connection->Client().console.telnetLocalEcho = true;
        connection->ForgetTerminalState();
    }
    suppressGoAhead = false;
    GameLink::Connected();
}

void TelnetClient::Disconnected() {
    const RefPtr keepAlive(this);
    if (Connection()) FrontEndPuts("Connection closed.\n");
    GameLink::Disconnected();
}

void TelnetClient::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    GameConnection* connection = Connection();
    if (!connection) return;
    const std::string kept = TakeTelnetCommands(AsText(message.Body()));
    if (kept.empty()) return;
    connection->PrintTerminalText(kept);
    RunTriggers(kept);
}

std::string TelnetClient::TakeTelnetCommands(std::string_view bytes) {
    GameConnection* connection = Connection();
    std::string& leftover = connection->telnetLeftover;
    const std::string input = std::exchange(leftover, {}).append(bytes);
    std::string kept;
    for (size_t at = 0; at < input.size() && Connection(); ++at) {
        const auto byte = static_cast<uint8_t>(input[at]);
        if (byte == '\r' || byte == '\0') continue;
        if (byte != static_cast<uint8_t>(kInterpretAsCommand)) {
            kept += input[at];
            continue;
        }
        const size_t needed = at + 1 < input.size() && TakesOption(static_cast<uint8_t>(input[at + 1])) ? 3 : 2;
        if (input.size() - at < needed) {
            connection->telnetLeftover = input.substr(at);
            break;
        }
        const auto command = static_cast<uint8_t>(input[at + 1]);
        if (command == static_cast<uint8_t>(kGoAhead)) {
            InternalDebugPrinter("Telnet command: %hx\n", static_cast<uint16_t>(command));
        } else if (command == static_cast<uint8_t>(kInterpretAsCommand)) {
            kept += input[at + 1];
        } else if (TakesOption(command)) {
            Negotiate(command, static_cast<uint8_t>(input[at + 2]));
        } else {
            InternalBugPrinter("Unhandled telnet command: %hx\n", static_cast<uint16_t>(command));
        }
        at += needed - 1;
    }
    return kept;
}

void TelnetClient::Negotiate(uint8_t command, uint8_t option) {
    InternalDebugPrinter("Telnet option: %hx,%hx\n", static_cast<uint16_t>(command), static_cast<uint16_t>(option));
    const OptionRule* rule = FindOptionRule(command, option);
    if (!rule) {
        InternalBugPrinter("Unhandled telnet option: %hx,%hx\n", static_cast<uint16_t>(command),
                           static_cast<uint16_t>(option));
        return;
    }
    Console& console = Connection()->Client().console;
    switch (rule->effect) {
        case OptionEffect::kNone: break;
        case OptionEffect::kLocalEcho: console.telnetLocalEcho = true; break;
        case OptionEffect::kNoLocalEcho: console.telnetLocalEcho = false; break;
        case OptionEffect::kHostEchoes:
            console.telnetLocalEcho = false;
            if (!suppressGoAhead) console.SetPromptState(PromptState::kTelnetHidden);
            break;
        case OptionEffect::kHostStopsEcho:
            console.telnetLocalEcho = true;
            if (!suppressGoAhead) console.SetPromptState(PromptState::kTelnet);
            break;
        case OptionEffect::kNoGoAheads: suppressGoAhead = true; break;
    }
    const std::array<char, 3> answer = {static_cast<char>(kInterpretAsCommand), static_cast<char>(rule->answer),
                                        static_cast<char>(option)};
    WriteRaw(std::string_view(answer.data(), answer.size()));
}

void TelnetClient::AddTrigger(std::string_view text, uint32_t value, TriggerCallback callback) {
    triggers.push_back({std::string(text), value, std::move(callback)});
}

void TelnetClient::RunTriggers(std::string_view text) {
    for (const Trigger& trigger : triggers) {
        if (text.find(trigger.text) == std::string_view::npos) continue;
        // The callback may replace the link, and the trigger with it.
        const Trigger fired = trigger;
        fired.callback(fired.text, fired.value);
        return;
    }
}

}  // namespace orvak::client
