#pragma once

#include <cstdint>
#include <string_view>

// The little of the telnet protocol that the server speaks.

namespace orvak::server::telnet {

enum Code : uint8_t {
    kWindowSizeOption = 31,
    kSubnegotiationEnd = 0xF0,
    kSubnegotiation = 0xFA,
    kWill = 0xFB,
    kWont = 0xFC,
    kDo = 0xFD,
    kDont = 0xFE,
    kCommand = 0xFF,  ///< Doubled, it stands for itself.
};

inline constexpr std::string_view kAskWindowSize = "\xFF\xFD\x1F";
/// The server offers to echo and then does not, which hides what is typed.
inline constexpr std::string_view kHideTyping = "\xFF\xFB\x01";
inline constexpr std::string_view kShowTyping = "\xFF\xFC\x01";

inline constexpr std::string_view kClearScreen = "\x1B[2J";
inline constexpr std::string_view kCursorHome = "\x1B[;H";

}  // namespace orvak::server::telnet
