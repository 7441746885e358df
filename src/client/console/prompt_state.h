#pragma once

#include <cstdint>
#include <string_view>

namespace orvak::client {

/// What a typed line means to the console.
enum class PromptState : uint32_t {
    kKey = 0,         ///< A key name, or a key command.
    kAddress = 1,     ///< The address of a world.
    kPassword = 2,    ///< The chosen key's password; an empty line changes it.
    kPlaying = 3,     ///< A command for the world.
    kConnecting = 4,  ///< Only "cancel" and console commands.
    kOldPassword = 5,
    kNewPassword = 6,  ///< Typed twice.
    kReserved = 7,     ///< Nothing enters it; a line returns to the resume state.
    kHub = 8,
    kQuestion = 9,  ///< The answer to the open question.
    kTelnet = 10,
    kTelnetLogin = 11,   ///< One line sent unechoed, then back to telnet.
    kTelnetHidden = 12,  ///< Lines sent unechoed.
    kIrc = 13,
    kDebug = 14,
    kLoggingIn = 15,
};

struct PromptStateInfo {
    std::string_view title;
    bool echo;           ///< Typed characters may be shown.
    bool defaultInLine;  ///< The default is offered for the input line, not shown after the prompt.
};

inline constexpr PromptStateInfo kPromptStates[] = {
    {"Key", true, false},
    {"URL", true, false},
    {"Password", false, false},
    {"", true, true},
    {"", true, false},
    {"Old password", false, false},
    {"New password", false, false},
    {"Password", false, false},
    {"Hub", true, false},
    {"", true, true},
    {"telnet", true, true},
    {"Password", false, false},
    {"Password", false, false},
    {"irc", true, true},
    {"Debug", true, false},
    {"Logging In", true, false},
};

/// Playing, in a world, on a telnet host or on IRC: only there is the history kept and do lines go to the world.
constexpr bool IsConnectedState(PromptState state) {
    return state == PromptState::kPlaying || state == PromptState::kTelnet || state == PromptState::kIrc;
}

constexpr bool IsPasswordState(PromptState state) {
    switch (state) {
        case PromptState::kPassword:
        case PromptState::kOldPassword:
        case PromptState::kNewPassword:
        case PromptState::kReserved:
        case PromptState::kTelnetLogin:
        case PromptState::kTelnetHidden: return true;
        default: return false;
    }
}

}  // namespace orvak::client
