#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "utils/containers/byte_view.h"

namespace orvak {

/// The bounded cursor through which outside bytes are read. Numbers are little-endian unless the name says otherwise.
///
/// A read past the end gives zero or an empty view and fails the reader for good, so a run of fields needs only one
/// test of `Ok()` after it. The bytes are borrowed, and so are the views handed out.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(ByteView bytes) : bytes(bytes) {}
    explicit ByteReader(std::string_view text) : bytes(AsBytes(text)) {}

    [[nodiscard]] bool Ok() const { return !failed; }
    bool AtEnd() const { return position == bytes.size(); }
    size_t Position() const { return position; }
    size_t Remaining() const { return bytes.size() - position; }
    /// What has not been read yet.
    ByteView Rest() const { return bytes.subspan(position); }

    /// For a field that was there but makes no sense.
    void Fail() {
        failed = true;
        position = bytes.size();
    }

    /// Fails unless `count` more items of `itemSize` bytes can follow. Call it before allocating for an outside count.
    [[nodiscard]] bool Expect(size_t count, size_t itemSize = 1) {
        if (count > Remaining() / itemSize) Fail();
        return Ok();
    }

    void Seek(size_t offset) {
        if (failed || offset > bytes.size()) return Fail();
        position = offset;
    }
    void Skip(size_t count) { ReadBytes(count); }

    uint8_t ReadU8() { return Read<uint8_t>(); }
    uint16_t ReadU16() { return Read<uint16_t>(); }
    uint32_t ReadU32() { return Read<uint32_t>(); }
    uint64_t ReadU64() { return Read<uint64_t>(); }
    int8_t ReadI8() { return Read<int8_t>(); }
    int16_t ReadI16() { return Read<int16_t>(); }
    int32_t ReadI32() { return Read<int32_t>(); }
    float ReadFloat() { return Read<float>(); }
    double ReadDouble() { return Read<double>(); }
    uint16_t ReadBigU16() { return __builtin_bswap16(ReadU16()); }
    uint32_t ReadBigU32() { return __builtin_bswap32(ReadU32()); }

    ByteView ReadBytes(size_t count) {
        if (!Expect(count)) return {};
        position += count;
        return bytes.subspan(position - count, count);
    }

    std::string_view ReadText(size_t length) { return AsText(ReadBytes(length)); }

    /// The text before the next `terminator`, which is consumed too. Fails when there is none.
    std::string_view ReadTextUntil(char terminator) {
        const std::string_view text = ReadText(AsText(Rest()).find(terminator));
        Skip(1);
        return text;
    }
    std::string_view ReadCString() { return ReadTextUntil('\0'); }

private:
    static_assert(std::endian::native == std::endian::little);

    template <typename Number>
    Number Read() {
        Number number{};
        if (const ByteView field = ReadBytes(sizeof number); !field.empty()) {
            std::memcpy(&number, field.data(), sizeof number);
        }
        return number;
    }

    ByteView bytes;
    size_t position = 0;
    bool failed = false;
};

}  // namespace orvak
