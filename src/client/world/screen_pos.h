#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where a screen_loc puts an object on the screen: two corners in tiles, each counted from the view's origin, its far
// edge or its centre, or anchored to the viewport by a fraction.

namespace orvak::client {

/// Bits of `ScreenPos::flags`, for the first corner's x and y and the second's x and y in that order in each group.
enum ScreenPosFlag : uint16_t {
    kFarX1 = 0x1,  ///< Counted from the east or north edge of the view: the value is an offset from it.
    kFarY1 = 0x2,
    kFarX2 = 0x4,
    kFarY2 = 0x8,
    kCentredX1 = 0x10,  ///< Counted from the centre of the view.
    kCentredY1 = 0x20,
    kCentredX2 = 0x40,
    kCentredY2 = 0x80,
    kFractionX1 = 0x1000,  ///< Anchored to an edge of the viewport by a fraction, which the front end resolves.
    kFractionY1 = 0x2000,
    kFractionX2 = 0x4000,
    kFractionY2 = 0x8000,
    kFractionBits = 0xF000,
    kHorizontalFractions = kFractionX1 | kFractionX2,
    kVerticalFractions = kFractionY1 | kFractionY2,
};

/// A parsed screen_loc: two corners in tiles counted from 1, with pixel offsets and fractions of the view.
struct ScreenPos {
    static constexpr int32_t kUnset = -1053;

    int32_t x1 = kUnset, y1 = kUnset, x2 = kUnset, y2 = kUnset;
    int16_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
    uint16_t flags = 0;
    float fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
    std::string map;  ///< The map control whose grid it belongs to; empty for the main map.

    bool Has(ScreenPosFlag flag) const { return (flags & flag) != 0; }
};

/// The screen position of a screen_loc text; nothing for an empty or invalid one.
std::optional<ScreenPos> ReadScreenPos(std::string_view text);

}  // namespace orvak::client
