// How a link turns its input into messages. Each step gives true when it has made progress and more may follow.

#include <utility>

#include "net/links/client_socket.h"
#include "utils/bytes/byte_order.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

constexpr uint8_t kTelnetCommand = 0xFF;
constexpr std::string_view kFlashMark = "\xFE\xFE";
constexpr std::string_view kIgnoredLineMark = "\b\b";
constexpr std::string_view kLineEnds[] = {"\r\n", "\n\r", "\r", "\n"};

/// All other protocols but HTTP show within this many bytes. Reading no further leaves the rest to whoever takes over.
constexpr size_t kShortMarkSize = 2;

constexpr uint32_t kMaxIgnoredLineLength = 500;
constexpr uint32_t kMaxPolicyLineLength = 1000;
constexpr int kMaxLines = 100;

}  // namespace

bool ClientSocket::ReadMessages() {
    const RefPtr keepAlive(this);
    if (state == LinkState::kClosed) return false;
    if (socket == kNoSocket) return !socketHandedOver && AbortReading();
    if (IsLoopback()) return ReadLoopback();

    switch (reader.stage) {
        case ReadStage::kFrameStart: return ReadFrameStart();
        case ReadStage::kHeader: return ReadHeader();
        case ReadStage::kBody: return ReadBody();
        case ReadStage::kIgnoredLine:
        case ReadStage::kPolicyLine: return ReadLine();
    }
    return false;
}

bool ClientSocket::AbortReading() {
    Abort();
    return false;
}

bool ClientSocket::ReadLoopback() {
    if (loopbackInput.empty()) {
        partnerEnded ? EndInput() : UpdateCallbacks();
        return false;
    }
    NetMsg message = std::move(loopbackInput.front());
    loopbackInput.pop_front();
    bytesSeen = messageSeen = true;
    HandleMsg(message);
    if (!loopbackInput.empty()) return true;

    UpdateCallbacks();
    if (partner) partner->UpdateCallbacks();
    return false;
}

size_t ClientSocket::ReadData(std::span<uint8_t> buffer) {
    if (!blockInput.IsEmpty()) {
        // A small block may stand for megabytes of frames, which must not keep every other link waiting.
        reader.fromBlock = true;
        const size_t allowed = sockets.TakeReadBudget(socket, std::min(buffer.size(), blockInput.Size()));
        const std::optional<size_t> taken = blockInput.Take(buffer.first(allowed));
        if (!taken) Abort();
        return taken.value_or(0);
    }
    const int32_t count = sockets.ReadSocket(socket, buffer);
    if (count == 0) EndInput();
    if (count <= 0) return 0;
    bytesSeen = true;
    reader.wireBytes += count;
    stats.read.wireBytes += count;
    return count;
}

/// Goes on reading `part`. Whether it is whole.
bool ClientSocket::Fill(std::span<uint8_t> part) {
    while (reader.received < part.size()) {
        const size_t count = ReadData(part.subspan(reader.received));
        if (count == 0) return false;
        reader.received += static_cast<uint32_t>(count);
    }
    return true;
}

bool ClientSocket::ReadFrameStart() {
    // Each frame is a message to handle, however small, so that a flood of empty ones waits its turn too.
    if (!sockets.TakeMessageBudget(socket)) return false;
    if (sequenceMode != SequenceMode::kIncoming) {
        // The mode may yet change before the next frame, so the reader stays idle until a byte of it is there.
        if (!Fill(std::span(reader.header).first(1))) return false;
    } else {
        if (!Fill(std::span(reader.header).first(kSequenceNumberSize))) return false;
        const auto number = LoadBig<uint16_t>(reader.header.data());
        if (number != sequenceNumber) {
            InternalBugPrinter("Sequence number %4X expected but %4X received\n", sequenceNumber, number);
            return AbortReading();
        }
        sequenceNumber = NextSequenceNumber(sequenceNumber, sequenceRuleVersion);
        reader.received = 0;
    }
    reader.stage = ReadStage::kHeader;
    return ReadHeader();
}

bool ClientSocket::ReadHeader() {
    const uint32_t thisAttempt = attempt;
    const bool needsShortMark = !messageSeen && reader.received < kShortMarkSize;
    const bool isWhole = Fill(std::span(reader.header).first(needsShortMark ? kShortMarkSize : kFrameHeaderSize));
    if (attempt != thisAttempt) return false;

    if (!messageSeen && reader.received > 0) {
        if (OfferToOtherProtocols()) {
            reader = {};
            return false;
        }
        const std::string_view held = AsText(reader.header).substr(0, reader.received);
        if (held.starts_with('<')) return BeginLine(ReadStage::kPolicyLine, held);
        if (held == kIgnoredLineMark) return BeginLine(ReadStage::kIgnoredLine, {});
        if (held == kFlashMark) reader.received = 0;
    }
    if (!isWhole || needsShortMark) return isWhole;

    ByteReader header(reader.header);
    const NetMsgType type = header.ReadBigU16();
    return BeginBody(type, header.ReadBigU16());
}

/// Whether the connection has been taken over.
bool ClientSocket::OfferToOtherProtocols() {
    const auto header = reader.header;
    const ByteView bytes = ByteView(header).first(reader.received);
    const std::string_view text = AsText(bytes);
    if (bytes.front() == kTelnetCommand) return StartTelnet({}, bytes);
    if (text == kFlashMark) return StartFlash({});
    if (text == "GET ") return StartHttp(bytes);
    for (const std::string_view lineEnd : kLineEnds) {
        // What follows the line end is typed already.
        if (text.starts_with(lineEnd)) return StartTelnet(lineEnd, bytes.subspan(lineEnd.size()));
    }
    return false;
}

bool ClientSocket::BeginLine(ReadStage stage, std::string_view start) {
    input.Clear();
    input.PutBytes(AsBytes(start));
    reader.stage = stage;
    return true;
}

bool ClientSocket::ReadLine() {
    const bool isPolicy = reader.stage == ReadStage::kPolicyLine;
    while (!AsText(input.Body()).ends_with(isPolicy ? ">" : "\r\n")) {
        if (input.Length() >= (isPolicy ? kMaxPolicyLineLength : kMaxIgnoredLineLength)) return AbortReading();
        uint8_t byte = 0;
        if (ReadData({&byte, 1}) == 0) return false;
        input.PutByte(byte);
    }
    reader = {};
    input.Terminate();
    if (isPolicy) StartFlash(input.Body());
    if (++lineCount > kMaxLines) return AbortReading();
    return !isPolicy;
}

bool ClientSocket::BeginBody(NetMsgType type, uint32_t length) {
    input.Clear();
    input.type = type;
    if (type.number >= kFrameTypeLimit || !input.Resize(length)) {
        if (!messageSeen) RefusedUnknownStart(ByteView(reader.header).first(reader.received));
        return AbortReading();
    }
    reader.stage = ReadStage::kBody;
    reader.received = 0;
    return true;
}

bool ClientSocket::ReadBody() {
    if (!Fill(input.MutableBody())) return false;
    messageSeen = true;
    if (input.type == FrameType::kBig) return TakeBigHeader();
    const FrameReadState frame = std::exchange(reader, {});
    return input.type == FrameType::kCompressedBlock ? TakeCompressedBlock(frame) : TakeMessage(frame);
}

bool ClientSocket::TakeBigHeader() {
    ByteReader fields(input.Body());
    const NetMsgType type = fields.ReadBigU16();
    const uint32_t length = fields.ReadBigU32();
    if (!fields.Ok()) return AbortReading();
    if (length >= NetMsg::kSizeLimit) {
        InternalDebugPrinter("Big message %hu,%u received, shutting down\n", type.number, length);
        return AbortReading();
    }
    return BeginBody(type, length);
}

bool ClientSocket::TakeCompressedBlock(const FrameReadState& frame) {
    // Nothing of an earlier block is left, or this frame would have come from it.
    if (frame.fromBlock || !blockInput.Begin(input.Body())) return AbortReading();
    CountCompression(frame, input.Length(), blockInput.Size());
    input.Clear();
    return true;
}

bool ClientSocket::TakeMessage(const FrameReadState& frame) {
    if (scrambleKey != 0 && !input.Unscramble(scrambleKey)) {
        InternalBugPrinter("Failed to decode message %hu,%u\n", input.type.number, input.Length());
        DecodeFailed();
        FlushHeldOutput();
        return AbortReading();
    }
    if (input.type == FrameType::kCompressed) {
        const uint32_t packedLength = input.Length();
        if (frame.fromBlock || !input.Uncompress()) return AbortReading();
        CountCompression(frame, packedLength, input.Length());
    }
    // A message of its own, so that the handler may keep it, or read this link again.
    NetMsg message = std::move(input);
    HandleMsg(message);
    return true;
}

void ClientSocket::CountCompression(const FrameReadState& frame, uint32_t packedLength, size_t inflatedLength) {
    const uint32_t overhead = frame.wireBytes - packedLength;
    stats.read.Add(
        {.uncompressedBytes = static_cast<uint32_t>(inflatedLength) + overhead, .compressedBytes = frame.wireBytes});
}

}  // namespace orvak
