#include "client/world/screen_pos.h"

#include <utility>

#include "world_format/values/screen_loc.h"

namespace orvak::client {

namespace {

/// Words such as EAST stand for this tile, so that a value beyond half of it counts from the far edge.
constexpr int16_t kFarTile = 1000;
constexpr int kHalfFarTile = 500;

/// One coordinate of a corner: where its value and flags live in a `ScreenPos`.
struct Coordinate {
    int32_t ScreenPos::*value;
    ScreenPosFlag far, centred, fraction;
};
constexpr Coordinate kX1{&ScreenPos::x1, kFarX1, kCentredX1, kFractionX1};
constexpr Coordinate kY1{&ScreenPos::y1, kFarY1, kCentredY1, kFractionY1};
constexpr Coordinate kX2{&ScreenPos::x2, kFarX2, kCentredX2, kFractionX2};
constexpr Coordinate kY2{&ScreenPos::y2, kFarY2, kCentredY2, kFractionY2};

/// A value given by its distance from the far edge keeps only that distance.
int32_t FoldFarValue(int32_t value) {
    value %= kFarTile;
    if (value > kHalfFarTile || value < -kHalfFarTile) value -= kFarTile * (value / kHalfFarTile);
    return value;
}

void ReadCoordinate(ScreenPos& pos, const Coordinate& coordinate, int16_t value, bool fraction, bool centred) {
    int32_t& stored = pos.*coordinate.value;
    stored = value;
    if (value == ScreenPoint::kUnset) return;
    if (fraction) {
        pos.flags |= coordinate.fraction;
    } else if (centred) {
        stored = value + 1;
        pos.flags |= coordinate.centred;
    } else if (value > kHalfFarTile || value < -kHalfFarTile) {
        pos.flags |= coordinate.far;
        stored = FoldFarValue(value);
    }
}

/// Exchanges the flag bits of the two corners in each group: `low` holds the first corner's bit of every group.
uint16_t SwapCornerBits(uint16_t flags, uint16_t low) {
    const uint16_t high = static_cast<uint16_t>(low << 2);
    const uint16_t first = flags & low, second = flags & high;
    return static_cast<uint16_t>((flags & ~(low | high)) | first << 2 | second >> 2);
}

/// The corner whose edge lies nearer the view's origin comes first.
void OrderCorners(ScreenPos& pos) {
    constexpr uint16_t kXBits = kFarX1 | kCentredX1 | 0x100 | kFractionX1;
    constexpr uint16_t kYBits = kFarY1 | kCentredY1 | 0x200 | kFractionY1;
    const bool centredX = pos.Has(kCentredX1) || pos.Has(kCentredX2);
    if (pos.x2 != ScreenPos::kUnset && !centredX) {
        const bool far1 = pos.Has(kFarX1), far2 = pos.Has(kFarX2);
        if ((far1 && !far2) || (far1 == far2 && pos.x2 < pos.x1)) {
            std::swap(pos.x1, pos.x2);
            std::swap(pos.px1, pos.px2);
            std::swap(pos.fx1, pos.fx2);
            pos.flags = SwapCornerBits(pos.flags, kXBits);
        }
    }
    const bool centredY = pos.Has(kCentredY1) || pos.Has(kCentredY2);
    if (pos.y2 != ScreenPos::kUnset && !centredY) {
        const bool far1 = pos.Has(kFarY1), far2 = pos.Has(kFarY2);
        if ((far1 && !far2) || (far1 == far2 && pos.y2 < pos.y1)) {
            std::swap(pos.y1, pos.y2);
            std::swap(pos.py1, pos.py2);
            std::swap(pos.fy1, pos.fy2);
            pos.flags = SwapCornerBits(pos.flags, kYBits);
        }
    }
}

}  // namespace

std::optional<ScreenPos> ReadScreenPos(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const ScreenLocRules rules{
        .lowX = 1, .lowY = 1, .highX = kFarTile, .highY = kFarTile, .extended = true, .anchored = false};
    ScreenLoc loc;
    std::string_view rest = text;
    if (ParseScreenLoc(rules, rest, loc) < 1) return std::nullopt;
    ScreenPos pos;
    pos.map = loc.element;
    const auto corner = [&pos](const ScreenPoint& point, const Coordinate& x, const Coordinate& y) {
        ReadCoordinate(pos, x, point.x, point.flags.Has(ScreenPointFlag::kFractionX),
                       point.flags.Has(ScreenPointFlag::kCenterX));
        ReadCoordinate(pos, y, point.y, point.flags.Has(ScreenPointFlag::kFractionY),
                       point.flags.Has(ScreenPointFlag::kCenterY));
    };
    corner(loc.first, kX1, kY1);
    corner(loc.second, kX2, kY2);
    pos.px1 = loc.first.pixelX;
    pos.py1 = loc.first.pixelY;
    pos.px2 = loc.second.pixelX;
    pos.py2 = loc.second.pixelY;
    pos.fx1 = loc.first.fractionX;
    pos.fy1 = loc.first.fractionY;
    pos.fx2 = loc.second.fractionX;
    pos.fy2 = loc.second.fractionY;
    OrderCorners(pos);
    return pos;
}

}  // namespace orvak::client
