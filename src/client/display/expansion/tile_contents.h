#pragma once

#include <cstdint>
#include <vector>

#include "client/display/expansion/atom_expansion.h"
#include "client/world/client_world.h"
#include "utils/containers/cid.h"

// What stands on a tile of the map as the player is shown it: the objects that the display expands there, the verb
// commands' test of what the player sees, and the contents of a turf that another atom shows in its visual contents.

namespace orvak::client {

/// What the listings of a view position read of the main map's pane, as the last build placed it.
class PaneSight {
public:
    /// Whether the view position lies within the view and its margins, where the pane shows the map.
    virtual bool InView(int16_t x, int16_t y) const = 0;
    /// Whether the player sees the pane's tile at the view position; false for a place outside the pane.
    virtual bool SeesTile(int16_t x, int16_t y) const = 0;

protected:
    ~PaneSight() = default;
};

/// Lists the objects that the tiles of the map show the player, and tells once of a cell that names an object
/// without a record.
class TileContents {
public:
    /// The `visible` that asks the pane whether the player sees the tile.
    static constexpr uint8_t kWorkOutVisible = 255;
    /// A sight flag of the listings: the position came from a map location, so the view's bounds do not apply and a
    /// turf is named by its map index.
    static constexpr uint32_t kFromMapLocation = 0x80000000u;

    explicit TileContents(ClientWorld& world) : world(world) {}

    /// How the view's positions map to the map's, as the last build placed the view.
    ViewMapping mapping;
    /// The main pane of the last build; without one no tile counts as seen.
    const PaneSight* pane = nullptr;

    /// The objects that view position (x, y) shows on the view's level: all of a seen tile (`visible` 1, or
    /// `kWorkOutVisible` for the pane's word), else those that the sight flags name; mobs, objs, the turf and the
    /// area, then the effects.
    void ListCidsAtLocation(int16_t x, int16_t y, std::vector<Cid>& list, uint8_t visible, uint32_t sightFlags);
    /// The same for a map position (x | y << 16) on a level: through the view when it lies in the window, else from
    /// the cell kept outside it, with `visible` asking for all that the cell holds.
    void ListCidsAtMapLocation(uint32_t position, uint16_t level, std::vector<Cid>& list, uint8_t visible,
                               uint32_t sightFlags);
    /// The mobs, objs, turf (by coordinates) and area of a cell kept outside the window: all with `all`, else those
    /// that the sight flags name.
    void ListOffWindowCellCids(const OffWindowCell& cell, std::vector<Cid>& list, bool all, uint32_t sightFlags);

private:
    void ListCellCids(const MapCell& cell, PixelPoint map, bool visible, uint32_t sightFlags, bool byMapIndex,
                      std::vector<Cid>& list);

    ClientWorld& world;
    /// A map cell that names an object the client has no record of is a fault, told once: of a tile of the window
    /// whatever its kind, and of a tile outside it once for mobs and once for objs.
    struct InvalidReports {
        bool inWindow = false;
        bool offWindowMob = false, offWindowObj = false;
    } invalidReports;
};

}  // namespace orvak::client
