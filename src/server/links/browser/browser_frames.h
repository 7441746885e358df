#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/links/net_msg.h"
#include "utils/bytes/byte_reader.h"
#include "utils/strings/heap_memory.h"

// How a browser's messages travel: in WebSocket frames (RFC 6455), whose payload begins with the message type, or in
// the older plug-in's plain framing of a six-byte header. Both readers take bytes in whatever pieces they come and give
// whole messages; neither touches a socket, so either can be driven from a span of bytes alone.

namespace orvak::server {

/// No message, and no frame, is this long.
inline constexpr uint32_t kLongestBrowserMessage = 0x100000;
/// The most that a ping or a pong may carry, as WebSocket's rules have it.
inline constexpr size_t kLongestControlPayload = 125;
/// Nor is the policy request of the plain framing.
inline constexpr size_t kLongestPolicyLine = 1000;

enum class BrowserFrameFault : uint8_t {
    kNone,
    kRefusedFrame,   ///< Text and close frames, and unknown opcodes.
    kTooLong,        ///< A frame, or the message that its fragments make, of 1 MiB or more; a longer ping or pong.
    kNoType,         ///< A message's first frame cannot hold its type.
    kBrokenMessage,  ///< A continuation with no message begun, or a new message in the middle of one.
    kNoRoom,
};

class BrowserFrameSink {
public:
    /// Whether another frame may be read now. A reader that is told no keeps the bytes from that frame on, and reads
    /// them first when it is fed again.
    virtual bool MayTakeFrame() = 0;
    /// False to stop reading.
    virtual bool TakeMessage(NetMsg& message) = 0;
    virtual void TakePing(ByteView payload) = 0;
    /// A line that began with "<", of the plain framing.
    virtual void TakePolicyRequest(std::string_view text) = 0;

protected:
    ~BrowserFrameSink() = default;
};

/// The bytes that a reader was fed and has not read yet, since its sink would take no more frames for now.
class WaitingBytes {
public:
    /// The bytes to read: those that wait, followed by the new ones.
    ByteView Join(ByteView bytes);
    /// Keeps what was not read of what `Join` gave. The memory of what was read goes, so that a reader that waits for
    /// nothing holds nothing.
    void Keep(ByteView rest);
    bool IsEmpty() const { return kept.empty(); }
    size_t Memory() const { return HeapMemory(kept) + HeapMemory(joined); }

private:
    std::string kept;
    std::string joined;
};

/// Frames from a browser. Control frames between the fragments of a message are answered on their own and do not
/// touch it.
class WebSocketReader {
public:
    enum class Opcode : uint8_t { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

    BrowserFrameFault Feed(ByteView bytes, BrowserFrameSink& sink);
    /// Whether bytes that it was fed wait to be read.
    bool HasWaiting() const { return !waiting.IsEmpty(); }
    /// What it holds of a message or of bytes yet to read.
    size_t HeldMemory() const { return message.capacity() + waiting.Memory(); }

private:
    enum class Stage : uint8_t { kHeader, kLength, kMask, kPayload };

    BrowserFrameFault Read(ByteView& bytes, BrowserFrameSink& sink, bool& keepReading);
    size_t Fill(ByteView& bytes, size_t wanted);
    BrowserFrameFault TakeHeader();
    BrowserFrameFault TakeLength();
    void TakePayload(ByteView bytes);
    BrowserFrameFault EndFrame(BrowserFrameSink& sink, bool& keepReading);
    bool IsControl() const { return opcode == Opcode::kPing || opcode == Opcode::kPong; }

    Stage stage = Stage::kHeader;
    std::array<uint8_t, 8> scratch{};
    size_t collected = 0;
    bool fin = false;
    bool masked = false;
    Opcode opcode = Opcode::kContinuation;
    uint8_t shortLength = 0;
    std::array<uint8_t, 4> mask{};
    uint32_t frameLength = 0;
    uint32_t frameRead = 0;  ///< Of the payload of the frame under way.
    std::array<uint8_t, kLongestControlPayload> control{};
    std::vector<uint8_t> message;  ///< The data message so far, type first: a data frame's payload goes straight in.
    bool inMessage = false;
    WaitingBytes waiting;
};

/// The plug-in's framing: big-endian u16 type and u32 length, then the body. Two bytes 254 254 before a header are a
/// marker and are dropped.
class PlainFrameReader {
public:
    BrowserFrameFault Feed(ByteView bytes, BrowserFrameSink& sink);
    bool HasWaiting() const { return !waiting.IsEmpty(); }
    size_t HeldMemory() const { return message.HeapMemory() + orvak::HeapMemory(line) + waiting.Memory(); }

private:
    enum class Stage : uint8_t { kHeader, kBody, kPolicyLine };

    BrowserFrameFault Read(ByteView& bytes, BrowserFrameSink& sink, bool& keepReading);

    std::array<uint8_t, 6> header{};
    size_t collected = 0;
    Stage stage = Stage::kHeader;
    bool frameBegun = false;  ///< Its share of the turn has been taken.
    NetMsg message;
    std::string line;
    WaitingBytes waiting;
};

/// The header of an unmasked frame with FIN set: 2, 4 or 10 bytes.
std::string WebSocketFrameHeader(uint64_t payloadLength, WebSocketReader::Opcode opcode);

}  // namespace orvak::server
