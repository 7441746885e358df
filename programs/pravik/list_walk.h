#pragma once

#include <cstdint>

#include "api/map_icons.h"

// The one order in which pravik draws a display list, in the window and in the pictures of single objects: where each
// entry stands and the colour that the groups holding it lend it.

namespace pravik {

/// An entry as it is drawn: its list's place for it is (x, y) + (entry.x, entry.y), and `tint` is the colour of the
/// groups that hold it (kNoColor outside any group), which its own colour is multiplied by.
struct PlacedEntry {
    const orvak::client::MapIcon& entry;
    int x = 0, y = 0;
    uint32_t tint = orvak::client::kNoColor;
};

/// The product of two packed colours, channel by channel; kNoColor is white.
constexpr uint32_t MultiplyColours(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t channel = (a >> shift & 0xFF) * (b >> shift & 0xFF) / 255;
        product |= channel << shift;
    }
    return product;
}

/// Whether an entry is a render target named with an asterisk: such a target is seen only where other entries draw
/// it, which pravik does not do, so neither it nor what it encloses is drawn in its own place.
inline bool IsHiddenTarget(const orvak::client::MapIcon& entry) {
    return entry.render_target.View().starts_with('*');
}

/// Hands `draw` the entries of [first, end) of `list` in the order they are drawn. A group's children lie relative to
/// it and take its colour; those before its first over child go beneath it, the rest over it. `place(entry, x, y)`
/// gives the point from which an entry is drawn when its parent is drawn from (x, y).
template <typename Place, typename Draw>
void WalkEntries(const orvak::client::MapIconList& list, uint32_t first, uint32_t end, int x, int y, uint32_t tint,
                 const Place& place, const Draw& draw) {
    for (uint32_t i = first; i < end && i < list.total_count && i < list.icons.size(); ++i) {
        const orvak::client::MapIcon& entry = list.icons[i];
        if (IsHiddenTarget(entry)) continue;
        const auto [atX, atY] = place(entry, x, y);
        const uint32_t inner = MultiplyColours(tint, entry.color);
        if (entry.child_end != 0) {
            WalkEntries(list, entry.first_child, entry.first_over_child, atX + entry.x, atY + entry.y, inner, place,
                        draw);
        }
        draw(PlacedEntry{entry, atX, atY, tint});
        if (entry.child_end != 0) {
            WalkEntries(list, entry.first_over_child, entry.child_end, atX + entry.x, atY + entry.y, inner, place,
                        draw);
        }
    }
}

/// The place of an entry drawn where its list puts it.
struct AsListed {
    struct Point {
        int x, y;
    };
    Point operator()(const orvak::client::MapIcon&, int x, int y) const { return {x, y}; }
};

}  // namespace pravik
