#include "utils/bytes/byte_order.h"

#include <algorithm>
#include <vector>

#include "platform/files/file_faults.h"
#include "utils/bytes/protocol_constants.h"

namespace orvak {
namespace {

void ReadOrFill(std::span<uint8_t> out, FILE* file) {
    if (out.empty()) return;
    std::ranges::fill(out.subspan(platform::ReadFromStream(file, out.data(), out.size())), static_cast<uint8_t>(EOF));
}

template <typename Number>
Number ReadLittle(FILE* file) {
    uint8_t bytes[sizeof(Number)];
    ReadOrFill(bytes, file);
    return LoadLittle<Number>(bytes);
}

template <typename Number>
void WriteLittle(Number number, FILE* file) {
    uint8_t bytes[sizeof number];
    StoreLittle(bytes, number);
    platform::WriteToStream(file, bytes, sizeof bytes);
}

}  // namespace

void ScrambleBytes(std::span<uint8_t> bytes, uint8_t startKey) {
    uint8_t key = startKey;
    for (uint8_t& byte : bytes) {
        byte ^= key;
        key += kScrambleStep;
    }
}

uint16_t ReadU16LE(FILE* file) {
    return ReadLittle<uint16_t>(file);
}

uint32_t ReadU32LE(FILE* file) {
    return ReadLittle<uint32_t>(file);
}

void ReadScrambledBytes(std::span<uint8_t> out, FILE* file, uint8_t startKey) {
    ReadOrFill(out, file);
    ScrambleBytes(out, startKey);
}

void WriteU16LE(uint16_t number, FILE* file) {
    WriteLittle(number, file);
}

void WriteU32LE(uint32_t number, FILE* file) {
    WriteLittle(number, file);
}

void WriteScrambledBytes(ByteView bytes, FILE* file, uint8_t startKey) {
    if (bytes.empty()) return;
    std::vector<uint8_t> scrambled(bytes.begin(), bytes.end());
    ScrambleBytes(scrambled, startKey);
    platform::WriteToStream(file, scrambled.data(), scrambled.size());
}

}  // namespace orvak
