#include "utils/bytes/checksums.h"

#include <array>

#include "utils/bytes/byte_order.h"
#include "utils/bytes/file_pieces.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr uint32_t kPolynomial = 0x000000AF;
constexpr size_t kBytesPerStride = 8;

/// Table n holds what a byte does to the CRC when n more bytes follow it, so a stride needs no chain of look-ups.
constexpr auto kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, kBytesPerStride> tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte << 24;
        for (auto& table : tables) {
            for (int bit = 0; bit < 8; ++bit) crc = crc << 1 ^ (crc >> 31 ? kPolynomial : 0);
            table[byte] = crc;
        }
    }
    return tables;
}();

}  // namespace

uint32_t Crc32Update(uint32_t crc, ByteView bytes) {
    for (; bytes.size() >= kBytesPerStride; bytes = bytes.subspan(kBytesPerStride)) {
        const uint64_t stride = LoadBig<uint64_t>(bytes.data()) ^ uint64_t { crc } << 32;
        crc = 0;
#pragma GCC unroll 8
        for (size_t i = 0; i < kBytesPerStride; ++i) crc ^= kCrcTables[i][stride >> 8 * i & 0xFF];
    }
    for (const uint8_t byte : bytes) crc = crc << 8 ^ kCrcTables[0][crc >> 24 ^ byte];
    return crc;
}

uint32_t Crc32UpdateSkipCR(uint32_t crc, std::string_view text) {
    do {
        crc = Crc32Update(crc, ConsumeUntil(text, "\r"));
    } while (ConsumePrefix(text, "\r"));
    return crc;
}

uint32_t Crc32File(uint32_t crc, FILE* file) {
    if (!file) return crc;
    std::rewind(file);
    ForEachFilePiece(file, [&crc](ByteView piece) { crc = Crc32Update(crc, piece); });
    return crc;
}

uint32_t TextHash32(std::string_view text) {
    uint32_t hash = kTextHash32Start;
    uint32_t shift = 0;
    for (const char byte : text) {
        hash += static_cast<uint32_t>(static_cast<int8_t>(byte)) << shift;
        shift = (hash >> shift) % 32;
    }
    return hash;
}

}  // namespace orvak
