#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "icons/operations/color_operations.h"
#include "icons/operations/state_operations.h"
#include "utils/bytes/byte_writer.h"

// An operation stream is a recipe for an icon: a small program for a stack of icons, colours, numbers and texts. It is
// stored and sent in place of the pixels, and played by whoever needs those.

namespace orvak {

/// Each with its operands in the stream, and in brackets the values that it takes off the stack, above the icon it
/// changes.
enum class IconOpcode : uint8_t {
    kEnd = 0,
    kPushRef = 1,     ///< Resource id (u32), how many directions it is taken to have (u8).
    kPushColor = 3,   ///< r, g, b, a.
    kPushNumber = 4,  ///< A float.
    kPushText = 5,    ///< Up to a zero byte.
    kDuplicate = 6,
    kNothing = '?',
    kExtract = 64,           ///< dir, frame, moving (i8 each). [state]
    kInsert = 65,            ///< The same, and the delay (i32). [icon, state]
    kBlend = 66,             ///< Mode (u8). [icon or colour]
    kIntensity = 67,         ///< Three floats.
    kFlip = 68,              ///< dir (i8).
    kTurn = 69,              ///< Degrees (float).
    kTurnSmooth = 70,        ///< The same.
    kShift = 71,             ///< dir (i8), offset (i16), wrap (u8).
    kSwapColor = 72,         ///< Whether alpha must match (u8). [old colour, new colour]
    kDrawBox = 73,           ///< x1, y1, x2, y2 (i16 each). [colour]
    kMapColors = 74,         ///< A count (u8) and so many floats.
    kScale = 75,             ///< Width, height (i16 each).
    kCrop = 76,              ///< x1, y1, x2, y2 (i16 each).
    kBlendAt = 77,           ///< Mode (u8), x, y (i16 each). [icon or colour]
    kInsertFractional = 78,  ///< As `kInsert`, with a float for the delay.
};

/// The resource id of the icon without states.
inline constexpr uint32_t kBlankIconRef = 0xFFFF;

/// No world scales or crops an icon to a side longer than this, so a stream that does is not played so far.
inline constexpr int64_t kLongestRecordedSide = 4096;

constexpr bool IsRecordableSize(int64_t width, int64_t height) {
    return std::max(width, height) <= kLongestRecordedSide;
}

/// Records operations. Numbers beyond their fields are clamped.
class IconOpStream {
public:
    IconOpStream() = default;
    explicit IconOpStream(ByteView bytes) { out.WriteBytes(bytes); }

    ByteView Bytes() const { return out.Bytes(); }
    size_t Size() const { return out.Size(); }
    void Clear() { out.Clear(); }

    /// Makes it the marker by which a holder notes that it has the pixels and records no more. It plays as nothing.
    void Begin();
    bool IsMarker() const { return Size() > 0 && Bytes()[0] == ToUnderlying(IconOpcode::kNothing); }

    /// The resource, if the stream is nothing but a reference to it.
    std::optional<uint32_t> SingleRef() const;

    void AddRef(uint32_t id, uint8_t dirs);
    void AddColor(ColRGBA color);
    void AddFloat(float number);
    void AddString(std::string_view text);
    void AddDup() { Add(IconOpcode::kDuplicate); }
    void AddStream(const IconOpStream& other) { out.WriteBytes(other.Bytes()); }

    /// Whether the selection's numbers fit into a stream.
    static bool CanRecord(const IconSelection& selection) { return selection.frame <= INT8_MAX; }

    void AddExtract(const IconSelection& selection);
    /// These two follow what pushes their operand.
    void AddInsert(const IconSelection& place, float delay);
    void AddBlend(IconBlendMode mode, int x = 1, int y = 1);
    void AddIntensity(float r, float g, float b);
    void AddFlip(int dirIndex);
    void AddTurn(float degrees, bool antialias);
    void AddShift(int dirIndex, int offset, bool wrap);
    void AddSwapColor(ColRGBA from, ColRGBA to, bool matchAlpha);
    void AddDrawBox(ColRGBA color, int x1, int y1, int x2, int y2);
    void AddMapColors(std::span<const float> matrix);
    void AddScale(int width, int height);
    void AddCrop(int x1, int y1, int x2, int y2);

    /// As a file: a mark, the length (u32) and the bytes.
    static bool IsFile(ByteView file);
    static std::optional<IconOpStream> Read(ByteView file);
    std::vector<uint8_t> Write() const;

private:
    void Add(IconOpcode opcode) { out.WriteU8(ToUnderlying(opcode)); }
    void AddShorts(std::initializer_list<int> numbers);
    void AddSelection(IconOpcode opcode, const IconSelection& selection);

    ByteWriter out;
};

/// One operation of a stream.
struct IconOp {
    IconOpcode opcode;
    ByteReader operands;
    bool isKnown;
    size_t needs;  ///< The values that must be on the stack.
};

/// Nothing at the end of the stream, and for an operation that is cut short.
std::optional<IconOp> NextIconOp(ByteReader& stream);

/// The resources that it names, in order, without the blank one.
std::vector<uint32_t> IconOpStreamRefs(const IconOpStream& stream);

/// For an operation that `isKnown` denies.
void ReportUnknownIconOp();

}  // namespace orvak
