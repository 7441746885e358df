#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/bytes/byte_reader.h"

namespace orvak {

/// Builds the bytes that a `ByteReader` takes apart. Numbers are little-endian unless the name says otherwise.
class ByteWriter {
public:
    /// All the bytes written, including those already let go by `Release`.
    size_t Size() const { return released + bytes.size(); }
    /// The bytes written since the last `Release`.
    ByteView Bytes() const { return bytes; }
    /// Hands the bytes over and leaves the writer empty.
    std::vector<uint8_t> Take() {
        released = 0;
        return std::exchange(bytes, {});
    }
    void Clear() {
        released = 0;
        bytes.clear();
    }
    /// Lets go of the bytes held, once they have gone out, but goes on counting them: `Size` and the offsets of
    /// the patches still count from the first byte ever written. Only bytes since the last release can be patched.
    void Release() {
        released += bytes.size();
        bytes.clear();
    }

    void WriteU8(uint8_t number) { bytes.push_back(number); }
    void WriteU16(uint16_t number) { Write(number); }
    void WriteU32(uint32_t number) { Write(number); }
    void WriteU64(uint64_t number) { Write(number); }
    void WriteI8(int8_t number) { Write(number); }
    void WriteI16(int16_t number) { Write(number); }
    void WriteI32(int32_t number) { Write(number); }
    void WriteFloat(float number) { Write(number); }
    void WriteDouble(double number) { Write(number); }
    void WriteBigU16(uint16_t number) { Write(__builtin_bswap16(number)); }
    void WriteBigU32(uint32_t number) { Write(__builtin_bswap32(number)); }

    void WriteBytes(ByteView more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void WriteText(std::string_view text) { WriteBytes(AsBytes(text)); }
    void WriteCString(std::string_view text) {
        WriteText(text);
        WriteU8(0);
    }

    /// Fill in a field written earlier, such as a count that was not known then.
    void PatchU8(size_t offset, uint8_t number) { bytes[offset - released] = number; }
    void PatchU16(size_t offset, uint16_t number) { Patch(offset, number); }
    void PatchU32(size_t offset, uint32_t number) { Patch(offset, number); }

private:
    /// Appends the number's own bytes: the vector grows by doubling and nothing is cleared first. Byte by byte, since
    /// a range insert costs a call and a copy of its own for the two or four bytes of most numbers.
    template <typename Number>
    void Write(Number number) {
        uint8_t own[sizeof number];
        std::memcpy(own, &number, sizeof number);
        for (const uint8_t byte : own) bytes.push_back(byte);
    }

    template <typename Number>
    void Patch(size_t offset, Number number) {
        std::memcpy(&bytes[offset - released], &number, sizeof number);
    }

    std::vector<uint8_t> bytes;
    size_t released = 0;
};

}  // namespace orvak
