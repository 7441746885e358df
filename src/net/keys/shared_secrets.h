#pragma once

#include <array>
#include <cstdint>
#include <string>

// What every program that handles keys must agree on. Changing one makes stored keys unreadable.

namespace orvak {

// These are settings of the set "orvak", for whoever runs a hub of their own.

/// "key-message-key": scrambles every key message.
std::string KeyMessageKey();
/// "password-salt": two characters.
std::string PasswordSalt();
/// "guest-prefix": goes into a guest's check value.
std::string GuestCheckPrefix();

// The printable form of a key.
inline constexpr char kKeyLineLengthBase = 'z';
inline constexpr char kKeyCharacterOffset = '0';
/// Which six bits of three bytes, counted from the highest, each character of a group carries.
inline constexpr std::array<int, 4> kKeyCharacterOrder = {2, 0, 3, 1};

inline constexpr uint16_t kKeySectionNumberMask = 0x5A3C;
inline constexpr uint32_t kKeySectionLengthMask = 0x6B1D47E9;

/// Scales a byte to a place among a certificate's digits.
inline constexpr float kCertificatePositionFactor = 1.0f / 256;

}  // namespace orvak
