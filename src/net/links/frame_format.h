#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "net/links/byte_queue.h"
#include "net/links/net_msg.h"

/// How messages lie on a connection. A frame is a sequence number (u16, if the link uses them), the type (u16), the
/// length (u16) and the body, its numbers big-endian. A longer body follows a `kBig` frame that holds its type (u16)
/// and its length (u32).
namespace orvak {

inline constexpr size_t kSequenceNumberSize = 2;
inline constexpr size_t kFrameHeaderSize = 4;
inline constexpr size_t kBigFrameBodySize = 6;
inline constexpr uint32_t kMaxPlainFrameLength = 0xFFFF;
inline constexpr uint16_t kFrameTypeLimit = 1024;

/// Which frames of a link are numbered.
enum class SequenceMode : uint8_t { kNone = 0, kIncoming = 1, kOutgoing = 2 };

/// What a link is reading: a frame, or a line that a connection of another kind may begin with.
enum class ReadStage : uint8_t { kFrameStart, kHeader, kBody, kIgnoredLine, kPolicyLine };

/// How far the frame or line under way has come.
struct FrameReadState {
    ReadStage stage = ReadStage::kFrameStart;
    std::array<uint8_t, kFrameHeaderSize> header{};  ///< First the sequence number, then the header.
    uint32_t received = 0;                           ///< Of the part that is being read.
    uint32_t wireBytes = 0;
    bool fromBlock = false;  ///< Some of it came out of a compressed block.
};

/// Peers before version 413 simply count.
uint16_t NextSequenceNumber(uint16_t number, uint32_t ruleVersion);

/// Both work in place and give the check byte.
uint8_t ScrambleBody(std::span<uint8_t> body, uint32_t key);
uint8_t UnscrambleBody(std::span<uint8_t> body, uint32_t key);

/// Appends a whole frame. Key 0 leaves the body plain.
void AppendFrame(ByteQueue& out, NetMsgType type, ByteView body, uint32_t key = 0,
                 std::optional<uint16_t> sequenceNumber = std::nullopt);

/// A `kCompressed` message that carries `message`, and a `kCompressedBlock` that carries whole frames.
NetMsg CompressMessage(const NetMsg& message);
NetMsg CompressFrames(ByteView frames);

}  // namespace orvak
