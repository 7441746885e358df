#include "net/links/frame_format.h"

#include <zlib.h>

#include <array>

#include "utils/bytes/byte_order.h"
#include "utils/bytes/protocol_constants.h"

namespace orvak {
namespace {

constexpr uint32_t kFirstMultiplyingVersion = 413;

uint8_t ScrambleOffset(uint32_t key, uint8_t sum) {
    return static_cast<uint8_t>((key >> sum % 32) + sum);
}

/// All that stands before a body.
class FrameHeader {
public:
    template <typename Number>
    void Add(Number number) {
        StoreBig(&bytes[size], number);
        size += sizeof number;
    }
    ByteView Bytes() const { return {bytes.data(), size}; }

private:
    std::array<uint8_t, kSequenceNumberSize + kFrameHeaderSize + kBigFrameBodySize> bytes;
    size_t size = 0;
};

void AppendDeflated(NetMsg& message, ByteView plain) {
    const uint32_t start = message.Length();
    const std::span<uint8_t> room = message.Extend(compressBound(plain.size()));
    uLongf size = room.size();
    if (compress(room.data(), &size, plain.data(), plain.size()) != Z_OK) return message.Clear();
    message.Resize(start + size);
}

}  // namespace

uint16_t NextSequenceNumber(uint16_t number, uint32_t ruleVersion) {
    if (ruleVersion < kFirstMultiplyingVersion) return static_cast<uint16_t>(number + 1);
    const auto next = static_cast<uint16_t>(number * kSequenceMultiplier % kSequenceModulus);
    return next == 0 ? 1 : next;
}

uint8_t ScrambleBody(std::span<uint8_t> body, uint32_t key) {
    uint8_t sum = 0;
    for (uint8_t& byte : body) {
        const uint8_t plain = byte;
        byte += ScrambleOffset(key, sum);
        sum += plain;
    }
    return sum;
}

uint8_t UnscrambleBody(std::span<uint8_t> body, uint32_t key) {
    uint8_t sum = 0;
    for (uint8_t& byte : body) {
        byte -= ScrambleOffset(key, sum);
        sum += byte;
    }
    return sum;
}

void AppendFrame(ByteQueue& out, NetMsgType type, ByteView body, uint32_t key, std::optional<uint16_t> sequenceNumber) {
    const size_t length = body.size() + (key != 0);
    FrameHeader header;
    if (sequenceNumber) header.Add(*sequenceNumber);
    if (length <= kMaxPlainFrameLength) {
        header.Add(type.number);
        header.Add(static_cast<uint16_t>(length));
    } else {
        header.Add(ToUnderlying(FrameType::kBig));
        header.Add(uint16_t{kBigFrameBodySize});
        header.Add(type.number);
        header.Add(static_cast<uint32_t>(length));
    }
    out.Append(header.Bytes());
    out.Append(body);
    if (key == 0) return;
    const uint8_t check = ScrambleBody(out.Last(body.size()), key);
    out.Append({&check, 1});
}

NetMsg CompressMessage(const NetMsg& message) {
    FrameHeader fields;
    fields.Add(message.Length());
    fields.Add(message.type.number);
    NetMsg compressed(FrameType::kCompressed, fields.Bytes());
    compressed.key = message.key;
    AppendDeflated(compressed, message.Body());
    return compressed;
}

NetMsg CompressFrames(ByteView frames) {
    NetMsg block(FrameType::kCompressedBlock);
    block.PutLong(static_cast<uint32_t>(frames.size()));
    AppendDeflated(block, frames);
    return block;
}

}  // namespace orvak
