#include "net/links/net_msg.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <utility>

#include "net/links/frame_format.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

constexpr uint16_t kCompactMoreBit = 0x8000;
constexpr int kCompactLowBits = 15;
/// In place of a short length: a long one follows.
constexpr uint16_t kLongLengthMark = 0xFFFF;
constexpr size_t kMaxCapacity = INT32_MAX;

}  // namespace

NetMsg& NetMsg::operator=(const NetMsg& other) {
    if (this == &other) return *this;
    type = other.type;
    key = other.key;
    error = other.error;
    ClearData();
    PutBytes(other.Body());
    Terminate();
    return *this;
}

NetMsg& NetMsg::operator=(NetMsg&& other) noexcept {
    if (this == &other) return *this;
    if (!other.heap) std::copy_n(other.inlineBody.begin(), other.length, inlineBody.begin());
    type = other.type;
    key = other.key;
    error = other.error;
    length = other.length;
    capacity = other.capacity;
    heap = std::move(other.heap);
    Terminate();
    other.Clear();
    return *this;
}

void NetMsg::Clear() {
    type = FrameType::kNoMessage;
    key = 0;
    error = false;
    length = 0;
    capacity = kInlineCapacity;
    heap.reset();
}

void NetMsg::Swap(NetMsg& other) noexcept {
    std::swap(*this, other);
}

bool NetMsg::Grow(size_t size) {
    const size_t wanted = std::max(size, std::min(size_t{capacity} * 2, kMaxCapacity));
    std::unique_ptr<uint8_t[]> larger(size <= kMaxCapacity ? new (std::nothrow) uint8_t[wanted + 1] : nullptr);
    if (!larger) {
        InternalBugPrinter("Message buffer overflow! (%hu,%zu)\n", type.number, size);
        Clear();
        error = true;
        return false;
    }
    std::copy_n(Data(), length, larger.get());
    heap = std::move(larger);
    capacity = static_cast<uint32_t>(wanted);
    return true;
}

bool NetMsg::Resize(size_t size) {
    if (!Reserve(size)) return false;
    length = static_cast<uint32_t>(size);
    return true;
}

std::span<uint8_t> NetMsg::Extend(size_t count) {
    return Resize(length + count) ? MutableBody().last(count) : std::span<uint8_t>();
}

void NetMsg::PutCompactLong(uint32_t number) {
    if (number < kCompactMoreBit) return PutShort(static_cast<uint16_t>(number));
    PutShort(static_cast<uint16_t>(number | kCompactMoreBit));
    PutShort(static_cast<uint16_t>(number >> kCompactLowBits));
}

void NetMsg::PutBytes(ByteView bytes) {
    const std::span<uint8_t> room = Extend(bytes.size());
    std::copy_n(bytes.begin(), room.size(), room.begin());
}

void NetMsg::PutString(std::string_view text) {
    PutBytes(AsBytes(text.substr(0, text.find('\0'))));
    PutByte(0);
}

void NetMsg::PutLongString(std::string_view text) {
    PutShort(static_cast<uint16_t>(std::min<size_t>(text.size(), kLongLengthMark)));
    if (text.size() >= kLongLengthMark) PutLong(static_cast<uint32_t>(text.size()));
    PutBytes(AsBytes(text));
}

bool NetMsg::PutFileBytes(std::FILE* file, size_t count, StreamCipher* cipher) {
    const std::span<uint8_t> room = Extend(count);
    if (room.size() < count) return false;
    if (!ReadBytes(file, room)) {
        length -= static_cast<uint32_t>(count);
        return false;
    }
    if (cipher) cipher->Decrypt(room);
    return true;
}

void NetMsg::Scramble(uint32_t scrambleKey) {
    PutByte(ScrambleBody(MutableBody(), scrambleKey));
}

bool NetMsg::Unscramble(uint32_t scrambleKey) {
    if (length == 0) return false;
    const uint8_t check = Data()[--length];
    return UnscrambleBody(MutableBody(), scrambleKey) == check;
}

bool NetMsg::Uncompress() {
    ByteReader fields(Body());
    const uint32_t size = fields.ReadBigU32();
    const NetMsgType innerType = fields.ReadBigU16();
    const bool isNested = innerType == FrameType::kCompressed || innerType == FrameType::kCompressedBlock;
    error = !fields.Ok() || size >= kSizeLimit || isNested || !Inflate(fields.Rest(), size);
    if (!error) type = innerType;
    return !error;
}

/// Replaces the body. Data that comes out shorter than was declared is refused, as the rest would be stale memory.
bool NetMsg::Inflate(ByteView compressed, uint32_t size) {
    NetMsg inflated(type);
    if (!inflated.Resize(size)) return false;
    uLongf produced = size;
    if (uncompress(inflated.Data(), &produced, compressed.data(), compressed.size()) != Z_OK || produced != size) {
        return false;
    }
    *this = std::move(inflated);
    return true;
}

void NetMsgReader::ReportUnderflow() {
    if (std::exchange(message.error, true)) return;
    InternalBugPrinter("Network message underflow (%hu,%u)\n", message.type.number, message.length);
}

uint32_t NetMsgReader::GetCompactLong() {
    const uint32_t low = GetShort();
    return low < kCompactMoreBit ? low : (low - kCompactMoreBit) | uint32_t{GetShort()} << kCompactLowBits;
}

QXString NetMsgReader::GetText() {
    const std::string_view text = GetString();
    return text.empty() ? QXString("") : QXString(text);
}

QXString NetMsgReader::GetTextOrNull() {
    const std::string_view text = GetString();
    return text.empty() ? QXString() : QXString(text);
}

std::string_view NetMsgReader::GetLongString() {
    const uint16_t shortLength = GetShort();
    return Checked(bytes.ReadText(shortLength == kLongLengthMark ? GetLong() : shortLength));
}

void RunIdWriter::ResetRunIds() {
    lastId = kFirstId;
    repeats = 0;
}

bool RunIdWriter::PutRunId(uint32_t id) {
    constexpr uint32_t kMarkerSize = sizeof kRepeatMarker + sizeof repeats;
    if (message.HasError()) return false;

    const bool isNew = id != lastId;
    if (isNew || repeats == UINT8_MAX) {
        if (repeats == 1) {
            // A single repeat is shorter written out.
            message.Resize(message.Length() - kMarkerSize);
            message.PutLong(lastId);
        }
        message.PutLong(id);
        lastId = id;
        repeats = 0;
    } else if (repeats == 0) {
        message.PutLong(kRepeatMarker);
        message.PutByte(repeats++);
    } else {
        message.MutableBody().back() = repeats++;
    }
    return isNew;
}

}  // namespace orvak
