#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "utils/bytes/byte_reader.h"

namespace orvak {

/// Where a fresh CRC starts. To sum several pieces, start each from the result of the one before.
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFF;

/// The CRC of all our files and messages: polynomial 0xAF, highest bit first, no final complement. It is not zlib's.
[[nodiscard]] uint32_t Crc32Update(uint32_t crc, ByteView bytes);
[[nodiscard]] inline uint32_t Crc32Update(uint32_t crc, std::string_view text) {
    return Crc32Update(crc, AsBytes(text));
}

/// Passes over carriage returns, so that a text sums the same with either kind of line end.
[[nodiscard]] uint32_t Crc32UpdateSkipCR(uint32_t crc, std::string_view text);

/// Rewinds the file and sums all of it. A null file adds nothing.
[[nodiscard]] uint32_t Crc32File(uint32_t crc, FILE* file);

/// The short hash of a text that hub, pager and client compare.
uint32_t TextHash32(std::string_view text);

}  // namespace orvak
