#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/bytes/byte_writer.h"

// The layers around a key's contents: check bytes, scrambling and the printable form.

namespace orvak {

/// An empty key changes nothing.
void KeyScramble(std::span<uint8_t> bytes, ByteView key);
void KeyUnscramble(std::span<uint8_t> bytes, ByteView key);

inline constexpr size_t kCheckByteCount = 2;

uint8_t XorCheck(ByteView bytes);
uint8_t SumCheck(ByteView bytes);
void AppendCheckBytes(ByteWriter& writer);
bool EndsWithCheckBytes(ByteView bytes);

/// Lines of text, the last of which marks the end.
std::string EncodeKeyText(ByteView bytes);
std::optional<std::vector<uint8_t>> DecodeKeyText(std::string_view text);

/// Days since 1970 began.
uint32_t CurrentDayNumber();

/// A short text with two day stamps, by which the hub vouches for a player to a world.
struct KeyMessage {
    std::string text;
    uint16_t issueStamp = 0;
    uint16_t expiryStamp = 0;  ///< 0 for never.

    int32_t DaysLeft() const { return expiryStamp == 0 ? 0 : expiryStamp - static_cast<int32_t>(CurrentDayNumber()); }
};

/// `key` is the receiver's own, and may be empty. A text is cut to 254 bytes.
std::vector<uint8_t> EncodeKeyMessage(const KeyMessage& message, std::string_view key);
std::optional<KeyMessage> DecodeKeyMessage(ByteView bytes, std::string_view key);

}  // namespace orvak
