#pragma once

#include <array>
#include <cstdint>

/// The arbitrary numbers and names on which every program that shares a file or a link must agree. Changing one makes
/// stored files unreadable and peers unreachable.
namespace orvak {

/// What the rolling key of `ScrambleBytes` grows by after each byte.
inline constexpr uint8_t kScrambleStep = 0x3B;

/// The constants of the six steps of `StreamCipher`'s mixing hash.
inline constexpr std::array<uint32_t, 6> kCipherMixConstants = {0x7ED55D16, 0xC761C23C, 0x165667B1,
                                                                0xD3A2646C, 0xFD7046C5, 0xB55A4F09};

/// The key under which an enciphered cache entry stores its CRC.
inline constexpr uint32_t kCacheCrcKey = 0x6F72766B;

inline constexpr uint32_t kTextHash32Start = 0x2F6B4D19;

/// From one frame's sequence number to the next: times the multiplier, modulo the prime.
inline constexpr uint32_t kSequenceMultiplier = 17;
inline constexpr uint32_t kSequenceModulus = 65521;

/// Stand-ins for the services of whoever operates a hub. They never resolve.
inline constexpr char kDefaultHubHost[] = "hub.orvak.invalid";
inline constexpr char kDefaultWebHost[] = "www.orvak.invalid";
inline constexpr char kDefaultSupportHost[] = "support.orvak.invalid";

}  // namespace orvak
