#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "utils/bytes/byte_reader.h"

/// Numbers in a fixed byte order, at a known place in memory or in an open file. For a run of fields in memory, and for
/// any bytes from outside, use `ByteReader` and `ByteWriter`.
namespace orvak {

// In memory. The caller vouches for the room.

template <typename Number>
Number LoadLittle(const uint8_t* bytes) {
    Number number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

template <typename Number>
void StoreLittle(uint8_t* bytes, Number number) {
    std::memcpy(bytes, &number, sizeof number);
}

template <std::unsigned_integral Number>
constexpr Number LoadBig(const uint8_t* bytes) {
    Number number = 0;
    for (size_t i = 0; i < sizeof number; ++i) number = static_cast<Number>(number << 8 | bytes[i]);
    return number;
}

template <std::unsigned_integral Number>
constexpr void StoreBig(uint8_t* bytes, Number number) {
    for (size_t i = 0; i < sizeof number; ++i) bytes[i] = static_cast<uint8_t>(number >> 8 * (sizeof number - 1 - i));
}

/// Scrambles bytes with a rolling key that begins at `startKey`. Doing it again restores them.
void ScrambleBytes(std::span<uint8_t> bytes, uint8_t startKey);

// In files. Bytes past the end read as 0xFF, and nothing is reported: test the stream after a run of calls.

uint16_t ReadU16LE(FILE* file);
uint32_t ReadU32LE(FILE* file);
inline float ReadFloatLE(FILE* file) {
    return std::bit_cast<float>(ReadU32LE(file));
}
inline uint16_t ReadScrambledU16(FILE* file, uint16_t key) {
    return ReadU16LE(file) ^ key;
}
void ReadScrambledBytes(std::span<uint8_t> out, FILE* file, uint8_t startKey);

void WriteU16LE(uint16_t number, FILE* file);
void WriteU32LE(uint32_t number, FILE* file);
inline void WriteScrambledU16(uint16_t number, FILE* file, uint16_t key) {
    WriteU16LE(number ^ key, file);
}
void WriteScrambledBytes(ByteView bytes, FILE* file, uint8_t startKey);

}  // namespace orvak
