#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

#include "net/protocol/message_codec.h"
#include "utils/bytes/byte_reader.h"
#include "utils/strings/qx_string.h"

namespace orvak {

class StreamCipher;

/// The types that mean the same on every link. Each protocol has an enum of its own for the rest.
enum class FrameType : uint16_t {
    kGoodbye = 0,
    kNoMessage = 64,  ///< Sending it closes the link.
    kRawBytes = 76,   ///< A piece of a connection that has no frames.
    kBig = 160,
    kCompressed = 161,
    kCompressedBlock = 228,
};

/// A message type: a number, or an enumerator of any protocol. It compares with both.
struct NetMsgType {
    constexpr NetMsgType(uint16_t number = 0) : number(number) {}
    template <typename Enum>
    requires std::is_enum_v<Enum>
    constexpr NetMsgType(Enum type) : number(static_cast<uint16_t>(type)) {}

    template <typename Enum>
    constexpr Enum As() const {
        return static_cast<Enum>(number);
    }
    friend constexpr bool operator==(NetMsgType, NetMsgType) = default;

    uint16_t number;
};

/// One message of a link: a type and a body, which is built by appending little-endian fields and read through a
/// `NetMsgReader`. A small body never touches the heap, and sending leaves a message as it was.
class NetMsg {
public:
    /// No body is this long, whether sent whole or compressed.
    static constexpr uint32_t kSizeLimit = 0x1000000;

    explicit NetMsg(NetMsgType type = FrameType::kNoMessage) : type(type) {}
    NetMsg(NetMsgType type, ByteView body) : type(type) { PutBytes(body); }
    NetMsg(MessageView message) : NetMsg(message.type, message.body) {}
    NetMsg(const Message& message) : NetMsg(message.type, message.body) {}
    NetMsg(const NetMsg& other) { *this = other; }
    NetMsg(NetMsg&& other) noexcept { *this = std::move(other); }
    NetMsg& operator=(const NetMsg& other);
    NetMsg& operator=(NetMsg&& other) noexcept;

    uint32_t Length() const { return length; }
    ByteView Body() const { return {Data(), length}; }
    std::span<uint8_t> MutableBody() { return {Data(), length}; }
    MessageView View() const { return {type.As<MessageType>(), Body()}; }
    /// Set by a read past the end and by a body that could not grow. Such a message is never sent.
    bool HasError() const { return error; }
    /// What its body holds on the heap: nothing while it is small.
    size_t HeapMemory() const { return heap ? capacity : 0; }

    /// Back to no message at all.
    void Clear();
    /// Empties the body only.
    void ClearData() { length = 0; }
    void Swap(NetMsg& other) noexcept;
    /// On failure these report it, set the error flag and empty the message. New bytes are not initialised.
    bool Reserve(size_t size) { return size <= capacity || Grow(size); }
    bool Resize(size_t size);
    /// Puts a zero after the body, for those who take it as a C string. Messages from a link have one.
    void Terminate() { Data()[length] = 0; }

    void PutByte(uint8_t number) { Put(number); }
    void PutShort(uint16_t number) { Put(number); }
    void PutLong(uint32_t number) { Put(number); }
    void PutLongLong(uint64_t number) { Put(number); }
    void PutFloat(float number) { Put(number); }
    void PutShortOrLong(uint32_t number, bool asLong) { asLong ? Put(number) : Put(static_cast<uint16_t>(number)); }
    /// Two bytes below 32768 and four up to 2^31 - 1.
    void PutCompactLong(uint32_t number);
    void PutBytes(ByteView bytes);
    /// Up to its first NUL, if it has one, and a terminator.
    void PutString(std::string_view text);
    /// Its length and then its bytes.
    void PutLongString(std::string_view text);
    /// From the file's position, through `cipher` if there is one. False when the file has fewer.
    [[nodiscard]] bool PutFileBytes(std::FILE* file, size_t count, StreamCipher* cipher);
    /// Appends bytes for the caller to fill; empty on failure.
    std::span<uint8_t> Extend(size_t count);

    /// Scrambling adds a check byte, which unscrambling tests and removes.
    void Scramble(uint32_t scrambleKey);
    [[nodiscard]] bool Unscramble(uint32_t scrambleKey);
    /// Turns a `kCompressed` message into the one that it carries.
    [[nodiscard]] bool Uncompress();

    NetMsgType type;
    uint32_t key = 0;  ///< To scramble it with in place of the link's key.

private:
    friend class NetMsgReader;
    static constexpr uint32_t kInlineCapacity = 1024;

    uint8_t* Data() { return heap ? heap.get() : inlineBody.data(); }
    const uint8_t* Data() const { return heap ? heap.get() : inlineBody.data(); }
    bool Grow(size_t size);
    bool Inflate(ByteView compressed, uint32_t size);

    template <typename Number>
    void Put(Number number) {
        if (!Reserve(size_t{length} + sizeof number)) return;
        std::memcpy(Data() + length, &number, sizeof number);
        length += sizeof number;
    }

    mutable bool error = false;
    uint32_t length = 0;
    uint32_t capacity = kInlineCapacity;  ///< There is always one more byte, for `Terminate`.
    std::unique_ptr<uint8_t[]> heap;
    std::array<uint8_t, kInlineCapacity + 1> inlineBody;
};

/// Reads the fields of a message, which must outlive it and the views that it hands out.
///
/// A read past the end gives zero or an empty text. The first such read of a message is reported as a bug and sets the
/// message's error flag.
class NetMsgReader {
public:
    explicit NetMsgReader(const NetMsg& message) : message(message), bytes(message.Body()) {}

    [[nodiscard]] bool Ok() const { return bytes.Ok(); }
    bool AtEnd() const { return bytes.AtEnd(); }
    size_t Position() const { return bytes.Position(); }
    size_t Remaining() const { return bytes.Remaining(); }
    /// The cursor itself, for decoders that take a `ByteReader`. Its failures are silent.
    ByteReader& Cursor() { return bytes; }

    uint8_t GetByte() { return Checked(bytes.ReadU8()); }
    uint16_t GetShort() { return Checked(bytes.ReadU16()); }
    uint32_t GetLong() { return Checked(bytes.ReadU32()); }
    uint64_t GetLongLong() { return Checked(bytes.ReadU64()); }
    float GetFloat() { return Checked(bytes.ReadFloat()); }
    uint32_t GetShortOrLong(bool asLong) { return asLong ? GetLong() : GetShort(); }
    uint32_t GetCompactLong();
    /// Fewer at the end of the body, which is no failure.
    ByteView GetBytes(size_t count) { return bytes.ReadBytes(std::min(count, Remaining())); }
    ByteView GetRest() { return GetBytes(Remaining()); }
    std::string_view GetString() { return Checked(bytes.ReadCString()); }
    QXString GetText();
    /// Null in place of an empty text.
    QXString GetTextOrNull();
    std::string_view GetLongString();
    /// Reports the message as cut short, as a read past its end does, for decoders that read it another way.
    void ReportCutShort() { ReportUnderflow(); }

private:
    template <typename Field>
    Field Checked(Field field) {
        if (!bytes.Ok()) ReportUnderflow();
        return field;
    }
    void ReportUnderflow();

    const NetMsg& message;
    ByteReader bytes;
};

/// Appends 32-bit ids to a message, and shortens runs of the same one to the id, a marker and a count. Nothing else may
/// be appended in the middle of a run.
class RunIdWriter {
public:
    /// Followed by a byte n: the id before it occurs n + 1 more times.
    static constexpr uint32_t kRepeatMarker = 0xFFFFFFFF;

    explicit RunIdWriter(NetMsg& message) : message(message) {}

    void ResetRunIds();
    /// Whether the id differs from the last.
    bool PutRunId(uint32_t id);

private:
    static constexpr uint32_t kFirstId = 0xFFFF;

    NetMsg& message;
    uint32_t lastId = kFirstId;
    uint8_t repeats = 0;
};

}  // namespace orvak
