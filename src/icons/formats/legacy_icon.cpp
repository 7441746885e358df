/*
 * Decodes a binary icon format into the states and frames of a QXIcon. LegacyReader goes over the
 * bytes once: palette, states with their frames, then hotspots if the version has them. Frames
 * that refer to others stay blank in that pass until ResolveReferences fills them, after which
 * RenumberBlocks sets the block numbers used in memory. Both walk `modes` and the icon's frames
 * side by side, so they need one mode for each frame. Damage is recorded in the ByteReader, and
 * Read turns it into a failure.
 */
#include "icons/formats/legacy_icon.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "icons/model/pixel_geometry.h"
#include "world_format/values/direction.h"

namespace orvak {
namespace {

constexpr std::string_view kMagic = "QXI";
enum Version : uint8_t { kOldest = 2, kWithDirs = 3, kWithHotspots = 4 };
// The oldest header has no direction byte, so LegacyIconDirs answers with this.
constexpr int kDirsOfOldest = 4;

constexpr int kTileSide = 32;
constexpr size_t kTilePixels = kTileSide * kTileSide;
constexpr size_t kMostColors = 256;
constexpr int kHotspotColumnBits = 5;
/// From this hotspot mode on, frames that refer to others stay blank.
constexpr uint8_t kUnresolvedHotspotMode = 2;

/// A frame either holds its pixels or refers to an earlier one that does, by its block number.
enum class FrameMode : uint16_t { kStored = 0, kSame = 1, kMirrored = 2, kUpsideDown = 4 };

/// The version, or 0 when it is no such file.
uint8_t ReadVersion(ByteReader& in) {
    const uint8_t version = in.ReadU8();
    return version >= kOldest && version <= kWithHotspots && in.ReadText(kMagic.size()) == kMagic ? version : 0;
}

class LegacyReader {
public:
    LegacyReader(ByteView file, QXIcon& icon) : in(file), icon(icon) {}

    [[nodiscard]] bool Read();

private:
    void ReadPalette();
    QXGraphic ReadState();
    void ReadFrame(QXFrame& frame);
    PixBits ReadTile();
    std::vector<ColRGBA> ReadPackedColors(size_t count);
    void ReadHotspot(QXFrame& frame);
    void ResolveReferences();
    void RenumberBlocks();

    ByteReader in;
    QXIcon& icon;
    uint8_t version = 0;
    std::vector<ColRGBA> palette;
    // What frames start as; a reference whose source is not found stays this way.
    PixBitsShared blank;
    int64_t frameCount = 0;
    std::vector<FrameMode> modes;  ///< Of all frames, in order.
};

bool LegacyReader::Read() {
    version = ReadVersion(in);
    if (version == 0) return false;
    // This is the direction count that LegacyIconDirs reports. Each state brings its own, so it is
    // not needed here.
    if (version >= kWithDirs) in.Skip(1);
    ReadPalette();
    icon.width = icon.isNative ? kTileSide : icon.tileWidth();
    icon.height = icon.isNative ? kTileSide : icon.tileHeight();
    blank = PixBits(icon.width, icon.height);

    for (int states = in.ReadU16(); states > 0 && in.Ok(); --states) icon.insert(ReadState());
    const uint8_t hotspotMode = version >= kWithHotspots ? in.ReadU8() : 0;
    if (hotspotMode > 0) icon.ForEachFrame([this](QXFrame& frame) { ReadHotspot(frame); });
    // Has to come before the two passes below: after a failure `modes` can be shorter than the
    // list of frames, and they would run off its end.
    if (!in.Ok()) return false;
    if (hotspotMode < kUnresolvedHotspotMode) {
        // Finds sources by the block numbers of the file, which RenumberBlocks overwrites, so it
        // must go first.
        ResolveReferences();
        RenumberBlocks();
    }
    return true;
}

void LegacyReader::ReadPalette() {
    const size_t count = in.ReadU16();
    if (count > kMostColors) return in.Fail();
    palette.assign(count, kOpaqueBlack);
    for (ColRGBA& color : palette) {
        color.r = in.ReadU8();
        color.b = in.ReadU8();
        color.g = in.ReadU8();
    }
    if (count > 0) palette[0].a = 0;
}

QXGraphic LegacyReader::ReadState() {
    const int dirs = in.ReadU16();
    const int frames = in.ReadU16();
    const float delay = std::max<uint16_t>(in.ReadU16(), 1);
    const StateFlags flags = StateFlags::FromBits(in.ReadU8()) & StateFlags{StateFlag::kRewind, StateFlag::kMovement};
    const std::string_view name = in.ReadText(in.ReadU16());
    // Summed over all states, in 64 bits because 65535 by 65535 overflows an int. The limit is
    // checked before the state creates its frames.
    frameCount += int64_t{dirs} * frames;
    if (!FitsInIcon(icon.width, icon.height, frameCount)) in.Fail();
    if (!in.Ok()) return {};

    QXGraphic state(dirs, frames, flags, 0, blank);
    state.name = name.substr(0, name.find('\0'));
    for (QXFrame& frame : state.Frames()) {
        frame.delay = delay;
        if (in.Ok()) ReadFrame(frame);
    }
    return state;
}

void LegacyReader::ReadFrame(QXFrame& frame) {
    // Block and mode take one byte each up to version 3, and two from version 4 on.
    const auto readHalf = [this]() -> uint16_t { return version >= kWithHotspots ? in.ReadU16() : in.ReadU8(); };
    frame.block = readHalf();
    modes.push_back(static_cast<FrameMode>(readHalf()));
    if (modes.back() != FrameMode::kStored) return;
    const PixBits tile = ReadTile();
    // An icon 64 high gets the tile at y 32, one of 32 or less at 0.
    frame.EditBits().Paste(tile, 0, std::max(icon.height - kTileSide, 0));
}

PixBits LegacyReader::ReadTile() {
    const ByteView runs = in.ReadBytes(in.ReadU16());
    if (runs.size() > kTilePixels) in.Fail();
    // No runs means 1024 colours, one for each pixel. Otherwise there is one for each run, padded
    // to a multiple of 8 so that the packed indexes end on a whole byte: 10 runs take 16 colours.
    std::vector<ColRGBA> pixels = ReadPackedColors(runs.empty() ? kTilePixels : (runs.size() + 7) / 8 * 8);
    if (!runs.empty() && in.Ok()) {
        const std::vector<ColRGBA> colors = std::exchange(pixels, {});
        // Runs of 3 and 2 with colours A and B give A A A B B. As the reader is still Ok, there
        // are at least as many colours as runs.
        for (size_t run = 0; run < runs.size(); ++run) pixels.insert(pixels.end(), runs[run], colors[run]);
    }
    PixBits tile(0, 0);
    tile.AssignBits(std::move(pixels), kTileSide, kTileSide);
    return tile;
}

/// Indexes take as few bits as the palette allows, the lowest bits of each byte first. `count` is a multiple of 8.
std::vector<ColRGBA> LegacyReader::ReadPackedColors(size_t count) {
    // 16 colours take 4 bits and 17 take 5. A single colour takes 0, so no bytes are read; an
    // empty palette also takes 0, and fails at the first index.
    const auto bits = static_cast<int>(std::bit_width(std::max<size_t>(palette.size(), 1) - 1));
    std::vector<ColRGBA> colors;
    uint32_t window = 0;
    for (int held = 0; colors.size() < count && in.Ok(); held -= bits) {
        // An index has at most 8 bits, so one more byte is enough. With 5 bits, the first byte
        // leaves 3 over, and the next byte goes in above them.
        if (held < bits) {
            window |= uint32_t{in.ReadU8()} << held;
            held += 8;
        }
        const uint32_t index = window & ((1u << bits) - 1);
        window >>= bits;
        index < palette.size() ? colors.push_back(palette[index]) : in.Fail();
    }
    return colors;
}

void LegacyReader::ReadHotspot(QXFrame& frame) {
    const int place = in.ReadU16();
    const int x = place & ((1 << kHotspotColumnBits) - 1);
    const int y = place >> kHotspotColumnBits;
    // A place of 70 means x 6 and y 2, which in an icon 64 wide becomes 2 * 64 + 6 = 134. A place
    // outside the frame gives no hotspot.
    frame.SetHotspot(frame.Bits().Contains(x, y) ? y * icon.width + x : kNoHotspot);
    in.Skip(1);
}

void LegacyReader::ResolveReferences() {
    std::unordered_map<int, const QXFrame*> stored;
    auto nextMode = modes.begin();
    icon.ForEachFrame([&](QXFrame& frame) {
        const FrameMode mode = *nextMode++;
        if (mode == FrameMode::kStored) stored[frame.block] = &frame;
        const auto source = stored.find(frame.block);
        if (source == stored.end()) return;
        if (mode == FrameMode::kSame) frame.SetBits(source->second->SharedBits());
        if (mode == FrameMode::kMirrored) frame.SetBits(FlipPixels(source->second->Bits(), kEast));
        if (mode == FrameMode::kUpsideDown) frame.SetBits(FlipPixels(source->second->Bits(), kNorth));
    });
}

/// The file gives flipped frames no numbers of their own; in memory they have them, and the others make room.
void LegacyReader::RenumberBlocks() {
    // Maps block numbers of the file to those in memory. Stored, mirrored and stored frames get 0,
    // 1 and 2 and leave {0, 2} here, so a later kSame frame with block 1 gets 2.
    std::vector<int> newNumbers;
    int next = 0;
    auto nextMode = modes.begin();
    icon.ForEachFrame([&](QXFrame& frame) {
        const FrameMode mode = *nextMode++;
        const auto known = static_cast<int>(newNumbers.size());
        if (mode == FrameMode::kSame) {
            // A number not seen yet moves up by the count of flipped frames so far, which is next
            // - known.
            frame.block =
                frame.block < known ? newNumbers[static_cast<size_t>(frame.block)] : frame.block + next - known;
            return;
        }
        if (mode != FrameMode::kMirrored && mode != FrameMode::kUpsideDown) newNumbers.push_back(next);
        frame.block = next++;
    });
}

}  // namespace

bool IsLegacyIconFile(ByteView file) {
    ByteReader in(file);
    return ReadVersion(in) != 0;
}

std::optional<int> LegacyIconDirs(ByteView file) {
    ByteReader in(file);
    const uint8_t version = ReadVersion(in);
    const int dirs = version == kOldest ? kDirsOfOldest : in.ReadU8();
    return version != 0 && dirs != 0 ? std::optional(dirs) : std::nullopt;
}

bool ReadLegacyIcon(ByteView file, QXIcon& icon) {
    icon.clear();
    if (LegacyReader(file, icon).Read()) return true;
    // Removes the states that were read before the damage. The width and height set by Read are
    // not reset here.
    icon.clear();
    return false;
}

}  // namespace orvak
