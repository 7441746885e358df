/*
 * Cuts a browser's byte stream into messages with two resumable state machines, one for WebSocket
 * frames and one for the plain framing, and writes WebSocket headers for the other direction. Each
 * Feed joins the new bytes to those left waiting, lets Read consume what it can, and keeps the
 * rest. Stage and the count of collected bytes live in the reader, so a header, length or body may
 * be split anywhere between feeds. Before each frame the sink is asked whether it may be read, and
 * a finished message goes to the sink, which can stop the reading.
 */
#include "server/links/browser/browser_frames.h"

#include <algorithm>

#include "utils/bytes/byte_order.h"

namespace orvak::server {
namespace {

constexpr uint8_t kFinBit = 0x80;
constexpr uint8_t kMaskBit = 0x80;
constexpr uint8_t kOpcodeBits = 0x0F;
constexpr uint8_t kLengthBits = 0x7F;
constexpr uint8_t kSixteenBitLength = 126;
constexpr uint8_t kSixtyFourBitLength = 127;
constexpr size_t kTypeSize = 2;
constexpr uint8_t kPlugInMark = 0xFE;

}  // namespace

// With nothing waiting, the caller's bytes are read in place without a copy. Otherwise the view
// points into joined, and is good only until Keep is called.
ByteView WaitingBytes::Join(ByteView bytes) {
    if (kept.empty()) return bytes;
    kept.append(AsText(bytes));
    joined.swap(kept);
    kept.clear();
    return AsBytes(joined);
}

// The rest may be a view into joined, so it is copied into kept before joined is freed. Swapping
// with an empty string gives the memory back, which clear need not do.
void WaitingBytes::Keep(ByteView rest) {
    if (rest.empty()) {
        std::string().swap(kept);
    } else {
        kept.assign(AsText(rest));
    }
    std::string().swap(joined);
}

// Gathers bytes in scratch across feeds and tells whether the wanted number is there. The caller
// sets collected back to 0 before the next field. Wanting 0 bytes succeeds at once.
size_t WebSocketReader::Fill(ByteView& bytes, size_t wanted) {
    const size_t taken = std::min(wanted - collected, bytes.size());
    std::copy_n(bytes.begin(), taken, scratch.begin() + collected);
    bytes = bytes.subspan(taken);
    collected += taken;
    return collected == wanted;
}

BrowserFrameFault WebSocketReader::TakeHeader() {
    fin = (scratch[0] & kFinBit) != 0;
    opcode = static_cast<Opcode>(scratch[0] & kOpcodeBits);
    masked = (scratch[1] & kMaskBit) != 0;
    shortLength = scratch[1] & kLengthBits;
    switch (opcode) {
        // A binary frame may only begin a message and a continuation may only go on with one,
        // while pings and pongs may come at any time.
        case Opcode::kBinary: return inMessage ? BrowserFrameFault::kBrokenMessage : BrowserFrameFault::kNone;
        case Opcode::kContinuation: return inMessage ? BrowserFrameFault::kNone : BrowserFrameFault::kBrokenMessage;
        case Opcode::kPing:
        case Opcode::kPong: return BrowserFrameFault::kNone;
        default: return BrowserFrameFault::kRefusedFrame;
    }
}

BrowserFrameFault WebSocketReader::TakeLength() {
    uint64_t length = shortLength;
    // The values 126 and 127 are not lengths but say that 2 or 8 big-endian bytes follow: 126 with
    // the bytes 1 and 0 means 256.
    if (shortLength == kSixteenBitLength) length = LoadBig<uint16_t>(scratch.data());
    if (shortLength == kSixtyFourBitLength) length = LoadBig<uint64_t>(scratch.data());
    if (IsControl() && length > kLongestControlPayload) return BrowserFrameFault::kTooLong;
    const size_t carried = IsControl() ? 0 : message.size();
    // The frame's own length is tested first, so the sum cannot overflow even for a huge 64-bit
    // length. The type's two bytes do not count towards the limit of the message.
    if (length >= kLongestBrowserMessage || carried + length >= kLongestBrowserMessage + kTypeSize) {
        return BrowserFrameFault::kTooLong;
    }
    // Only the first frame needs this check: it puts the whole type into the message, which
    // EndFrame relies on when it loads it.
    if (!IsControl() && !inMessage && length < kTypeSize) return BrowserFrameFault::kNoType;
    frameLength = static_cast<uint32_t>(length);
    frameRead = 0;
    return BrowserFrameFault::kNone;
}

/// Unmasks the bytes as they come. A data frame's go to the end of the message, which grows no further than the frame
/// has said, so that a message holds about as much memory as it has bytes.
void WebSocketReader::TakePayload(ByteView bytes) {
    // The limit of 125 bytes checked in TakeLength keeps this within the control array.
    uint8_t* target = control.data() + frameRead;
    if (!IsControl()) {
        const size_t start = message.size();
        if (start + bytes.size() > message.capacity()) {
            const size_t frameEnd = start + (frameLength - frameRead);
            // Doubles the capacity but stops at the frame's end. With 90 bytes held, a capacity of
            // 100 and a piece of 20, it reserves 200 if the frame has 500 bytes left, but 150 if
            // it has 60.
            message.reserve(std::min(std::max(start + bytes.size(), message.capacity() * 2), frameEnd));
        }
        message.resize(start + bytes.size());
        target = message.data() + start;
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        // The mask goes on from where the last piece ended: after a first piece of 3 bytes, the
        // next begins with mask[3].
        target[at] = masked ? static_cast<uint8_t>(bytes[at] ^ mask[(frameRead + at) % 4]) : bytes[at];
    }
    frameRead += static_cast<uint32_t>(bytes.size());
}

BrowserFrameFault WebSocketReader::EndFrame(BrowserFrameSink& sink, bool& keepReading) {
    stage = Stage::kHeader;
    collected = 0;
    if (opcode == Opcode::kPing) sink.TakePing(ByteView(control.data(), frameLength));
    // Returns before inMessage is touched, so a ping between two fragments leaves their message
    // open. Pongs are dropped.
    if (IsControl()) return BrowserFrameFault::kNone;

    inMessage = !fin;
    if (!fin) return BrowserFrameFault::kNone;
    NetMsg whole(LoadBig<uint16_t>(message.data()), ByteView(message).subspan(kTypeSize));
    // A large message's memory goes with it.
    std::vector<uint8_t>().swap(message);
    if (whole.HasError()) return BrowserFrameFault::kNoRoom;
    whole.Terminate();
    keepReading = sink.TakeMessage(whole);
    return BrowserFrameFault::kNone;
}

BrowserFrameFault WebSocketReader::Feed(ByteView bytes, BrowserFrameSink& sink) {
    ByteView rest = waiting.Join(bytes);
    bool keepReading = true;
    const BrowserFrameFault fault = Read(rest, sink, keepReading);
    // What a link that has closed sent after it is nobody's.
    waiting.Keep(keepReading ? rest : ByteView());
    return fault;
}

BrowserFrameFault WebSocketReader::Read(ByteView& bytes, BrowserFrameSink& sink, bool& keepReading) {
    while (keepReading && (!bytes.empty() || (stage == Stage::kPayload && frameRead == frameLength))) {
        BrowserFrameFault fault = BrowserFrameFault::kNone;
        switch (stage) {
            case Stage::kHeader:
                // Asked only before a frame's first byte, so a frame that is split over several
                // feeds is asked about once.
                if (collected == 0 && !sink.MayTakeFrame()) return BrowserFrameFault::kNone;
                if (!Fill(bytes, 2)) break;
                fault = TakeHeader();
                collected = 0;
                stage = Stage::kLength;
                [[fallthrough]];
            case Stage::kLength: {
                // A fault from the stage above falls through to here and must leave the switch
                // before more bytes are read. A stage resumed by a later feed starts with no
                // fault.
                if (fault != BrowserFrameFault::kNone) break;
                const size_t size = shortLength == kSixteenBitLength ? 2 : shortLength == kSixtyFourBitLength ? 8 : 0;
                if (!Fill(bytes, size)) break;
                fault = TakeLength();
                collected = 0;
                stage = Stage::kMask;
                [[fallthrough]];
            }
            case Stage::kMask:
                if (fault != BrowserFrameFault::kNone) break;
                if (masked) {
                    if (!Fill(bytes, 4)) break;
                    std::copy_n(scratch.begin(), 4, mask.begin());
                }
                collected = 0;
                stage = Stage::kPayload;
                [[fallthrough]];
            case Stage::kPayload: {
                const size_t taken = std::min<size_t>(frameLength - frameRead, bytes.size());
                // An empty payload takes no bytes here and ends its frame in the same pass.
                TakePayload(bytes.first(taken));
                bytes = bytes.subspan(taken);
                if (frameRead == frameLength) fault = EndFrame(sink, keepReading);
                break;
            }
        }
        if (fault != BrowserFrameFault::kNone) return fault;
    }
    return BrowserFrameFault::kNone;
}

BrowserFrameFault PlainFrameReader::Feed(ByteView bytes, BrowserFrameSink& sink) {
    ByteView rest = waiting.Join(bytes);
    bool keepReading = true;
    const BrowserFrameFault fault = Read(rest, sink, keepReading);
    waiting.Keep(keepReading ? rest : ByteView());
    return fault;
}

BrowserFrameFault PlainFrameReader::Read(ByteView& bytes, BrowserFrameSink& sink, bool& keepReading) {
    while (keepReading && (!bytes.empty() || (stage == Stage::kBody && collected == message.Length()))) {
        if (stage == Stage::kPolicyLine) {
            // Without a ">" the search gives npos, and the minimum then takes the whole piece. The
            // loop enters this stage only with bytes left, so the size less one cannot wrap.
            const size_t end = std::min(AsText(bytes).find('>'), bytes.size() - 1);
            line.append(AsText(bytes.first(end + 1)));
            bytes = bytes.subspan(end + 1);
            if (line.size() > kLongestPolicyLine) return BrowserFrameFault::kTooLong;
            if (!line.ends_with('>')) continue;
            sink.TakePolicyRequest(line);
            std::string().swap(line);
            stage = Stage::kHeader;
            frameBegun = false;
            continue;
        }
        if (stage == Stage::kHeader) {
            // The marker before a header is part of its frame.
            if (!frameBegun && !sink.MayTakeFrame()) return BrowserFrameFault::kNone;
            frameBegun = true;
            const size_t taken = std::min(header.size() - collected, bytes.size());
            std::copy_n(bytes.begin(), taken, header.begin() + collected);
            bytes = bytes.subspan(taken);
            collected += taken;
            // A first byte of "<" marks a policy request, so no message type whose high byte is
            // 0x3C can be read here. The bytes already gathered become the start of the line.
            if (collected >= 1 && header[0] == '<') {
                line.assign(reinterpret_cast<const char*>(header.data()), collected);
                collected = 0;
                stage = Stage::kPolicyLine;
                if (line.find('>') != std::string::npos) {
                    line.resize(line.find('>') + 1);
                    sink.TakePolicyRequest(line);
                    std::string().swap(line);
                    stage = Stage::kHeader;
                    frameBegun = false;
                }
                continue;
            }
            if (collected >= 2 && header[0] == kPlugInMark && header[1] == kPlugInMark) {
                // Moves what followed the marker to the front: 254 254 0 5 0 0 leaves 0 5 0 0, and
                // the header still needs two bytes.
                std::copy(header.begin() + 2, header.begin() + collected, header.begin());
                collected -= 2;
                continue;
            }
            if (collected < header.size()) continue;
            const uint32_t length = LoadBig<uint32_t>(header.data() + 2);
            // Checked before Resize, so that a false length cannot claim more than the limit in
            // memory.
            if (length >= kLongestBrowserMessage) return BrowserFrameFault::kTooLong;
            message = NetMsg(LoadBig<uint16_t>(header.data()));
            if (!message.Resize(length)) return BrowserFrameFault::kNoRoom;
            collected = 0;
            stage = Stage::kBody;
        }
        // A new header runs straight on to here, so a message with no body is complete without
        // further bytes.
        const size_t taken = std::min<size_t>(message.Length() - collected, bytes.size());
        std::copy_n(bytes.begin(), taken, message.MutableBody().begin() + collected);
        bytes = bytes.subspan(taken);
        collected += taken;
        if (collected < message.Length()) continue;
        stage = Stage::kHeader;
        frameBegun = false;
        collected = 0;
        // The reader is ready for the next frame, and holds nothing of this message, before the
        // sink is called.
        NetMsg whole = std::move(message);
        message = NetMsg();
        whole.Terminate();
        keepReading = sink.TakeMessage(whole);
    }
    return BrowserFrameFault::kNone;
}

std::string WebSocketFrameHeader(uint64_t payloadLength, WebSocketReader::Opcode opcode) {
    std::string header(1, static_cast<char>(kFinBit | static_cast<uint8_t>(opcode)));
    // Lengths of 126 and 127 already need the longer form, since those values are its marks. A
    // binary payload of 300 bytes gives 0x82, 126, 0x01, 0x2C.
    if (payloadLength < kSixteenBitLength) {
        header += static_cast<char>(payloadLength);
    } else if (payloadLength < 0x10000) {
        header += static_cast<char>(kSixteenBitLength);
        for (int shift = 8; shift >= 0; shift -= 8) header += static_cast<char>(payloadLength >> shift);
    } else {
        header += static_cast<char>(kSixtyFourBitLength);
        for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>(payloadLength >> shift);
    }
    return header;
}

}  // namespace orvak::server
