#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/strings/unicode/utf8.h"

/// The bare bit layout of UTF-8, with no judgement of the values, for the decoders that each have their own rules.
namespace orvak {

inline constexpr int kUtf8BitsPerContinuation = 6;
inline constexpr uint8_t kUtf8ContinuationMask = 0x3F;

constexpr size_t ShortestUtf8Length(char32_t value) {
    if (value < 0x80) return 1;
    if (value < 0x800) return 2;
    return value < 0x10000 ? 3 : 4;
}

struct Utf8Sequence {
    char32_t value = 0;
    size_t length = 0;  ///< 0 when the bytes are no sequence.

    constexpr bool IsOverlong() const { return length > ShortestUtf8Length(value); }
};

/// The sequence at the start of a text that is not empty.
constexpr Utf8Sequence ReadUtf8Sequence(std::string_view text, size_t longest = kMaxUtf8CharLength) {
    const auto lead = static_cast<uint8_t>(text.front());
    const auto length = static_cast<size_t>(std::countl_one(lead));
    if (length == 0) return {lead, 1};
    if (length == 1 || length > longest || length > text.size()) return {};

    char32_t value = lead & (0x7Fu >> length);
    for (const char byte : text.substr(1, length - 1)) {
        if (!IsUtf8Continuation(byte)) return {};
        value = value << kUtf8BitsPerContinuation | (byte & kUtf8ContinuationMask);
    }
    return {value, length};
}

/// Writes up to four bytes and returns their end.
constexpr char* WriteUtf8Sequence(char* out, char32_t value) {
    constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    const size_t length = ShortestUtf8Length(value);
    for (size_t i = length - 1; i > 0; --i, value >>= kUtf8BitsPerContinuation) {
        out[i] = static_cast<char>(0x80 | (value & kUtf8ContinuationMask));
    }
    out[0] = static_cast<char>(kLeadMarks[length - 1] | value);
    return out + length;
}

}  // namespace orvak
