#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/containers/flags.h"

namespace orvak {

enum class ScreenPointFlag : uint8_t {
    kCenterX = 0x1,  ///< x counts from the view's centre.
    kCenterY = 0x2,
    kFractionX = 0x4,  ///< x counts from `fractionX` of the view's width.
    kFractionY = 0x8,
};

/// A place on a client's screen, in tiles, pixels and fractions of the view.
struct ScreenPoint {
    static constexpr int16_t kUnset = -1053;

    int16_t x = 0;
    int16_t y = 0;
    int16_t pixelX = 0;
    int16_t pixelY = 0;
    float fractionX = 0;
    float fractionY = 0;
    Flags<ScreenPointFlag> flags;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

/// A parsed `screen_loc`, such as "NORTH,EAST-1:4" or "map1:1,1 to 5,5".
struct ScreenLoc {
    ScreenPoint first;
    ScreenPoint second;   ///< The far corner of a range; else the same as `first`.
    std::string element;  ///< The map element that it names, if any.
};

/// What the words and fractions of a screen location are measured against.
struct ScreenLocRules {
    // The tiles that WEST, SOUTH, EAST and NORTH stand for.
    int16_t lowX = 1;
    int16_t lowY = 1;
    int16_t highX = 1;
    int16_t highY = 1;
    // The pixels in a tile.
    int iconWidth = 32;
    int iconHeight = 32;
    bool extended = false;  ///< CENTER and percentages are allowed.
    bool anchored = false;  ///< CENTER is stored as half the view, not with a centre flag.
};

/// Parses the front of `text` and drops what it read. Returns the number of points read: 0 on failure, 2 for a range.
int ParseScreenLoc(const ScreenLocRules& rules, std::string_view& text, ScreenLoc& result);

}  // namespace orvak
