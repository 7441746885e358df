#pragma once

#include <cstdint>

#include "server/model/world/turf_map.h"
#include "utils/geometry/map_view.h"

namespace orvak::server {

/// What a viewer makes out among the things on the tiles that sight reaches.
struct Eyesight {
    /// An `invisibility` from here on hides from every sight but that of a loop over contents.
    static constexpr int kAbsoluteInvisibility = 101;

    Value viewer;
    SightFlags sight;
    int seeInvisible = kAbsoluteInvisibility - 1;
    int seeInDark = 0;

    /// A mob's own; for anything else, plain sight that invisibility does not deceive.
    static Eyesight Of(Value viewer);

    /// Needs no light and no line of sight.
    static Eyesight ForRange(int seeInvisible = kAbsoluteInvisibility - 1);

    /// For a view computed from the viewer: `visibility` is that of the atom's tile.
    bool CanViewerSee(Value atom, AppearanceId appearance, Visibilities visibility) const;

    /// For a view computed from the target: whether its tile is lit, and the viewer's in line of sight.
    bool CanMobSee(Value target, Visibilities visibility) const;
};

/// The larger of the distances along x and y. Levels are not compared.
int TileDistance(TurfPoint from, TurfPoint to);

/// `get_dist()`: -1 from a value to itself, and at most 127, which is also the answer for what is not on the map.
int GetDist(Value from, Value to);

}  // namespace orvak::server
