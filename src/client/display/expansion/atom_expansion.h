#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/map_icons.h"
#include "client/world/client_world.h"
#include "utils/containers/cid.h"

// Turning the objects that the client draws into icons: each mob, obj, turf or area of a tile becomes a run of
// `AtomIcon`s, its underlays, its own icon and its overlays, which the display list then places and orders.

namespace orvak::client {

/// Bits of the call flags of an expansion.
enum ExpandFlag : uint32_t {
    kExpandHidden = 0x1,    ///< Images and visual contents even of an unseen object, and no range test.
    kExpandUnlit = 0x4,     ///< The object lies outside the lit part of the view.
    kExpandScreen = 0x100,  ///< A screen object: drawn where its screen_loc says, without the offsets of its record.
};

/// The default layers of the kinds of atom.
inline constexpr float kAreaLayer = 1, kTurfLayer = 2, kObjLayer = 3, kMobLayer = 4;
/// How deep appearances may nest their overlays and underlays; a cycle ends here.
inline constexpr int kMaxAppearanceDepth = 16;

/// Between the view's positions (the pane's tiles, counted from its lower left corner) and the map's: the view's
/// centre tile is shown at `centreView`. Arithmetic wraps in 16 bits, as positions do on the wire.
struct ViewMapping {
    uint16_t centreX = 0, centreY = 0;  ///< Map tile at the view's centre.
    int16_t centreViewX = 0, centreViewY = 0;

    PixelPoint ViewToMap(int16_t x, int16_t y) const {
        return {static_cast<int16_t>(centreX - centreViewX + x), static_cast<int16_t>(centreY - centreViewY + y)};
    }
    /// Packed as x | y << 16; 65535 for a negative view position.
    uint32_t ViewToMapPacked(int16_t x, int16_t y) const;
    PixelPoint MapToView(uint16_t x, uint16_t y) const {
        return {static_cast<int16_t>(centreViewX - centreX + x), static_cast<int16_t>(centreViewY - centreY + y)};
    }
};

class TileContents;

/// What one frame's expansions share.
struct ExpansionScope {
    ClientWorld& world;
    ViewMapping mapping;
    bool topDown = true;        ///< Equal layers order by position only on top-down maps.
    uint16_t nextInstance = 0;  ///< Given to each expanded object, then counted on.
    uint8_t viewDir = 1;        ///< The view's direction, which turns the atoms' directions.
    bool building = true;       ///< A display list is being built, not one object asked about.
    /// Told of each loaded icon resource whose frames the expansion names; may be empty.
    std::function<void(uint32_t resource)> iconUsed;

    /// An area is expanded once a build, and its icons copied to every tile that shows it.
    struct AreaIcons {
        std::vector<AtomIcon> icons;
        uint32_t base = 0xFFFF;
    };
    std::unordered_map<uint32_t, AreaIcons> areas;
    /// The visual-contents lists being expanded, which an object that holds itself does not enter again.
    std::vector<const void*> busyContents;
    int visDepth = 0;
    /// What the map's tiles hold as the display lists it; without one, a lister with no pane of its own.
    TileContents* tiles = nullptr;
};

/// Appends the icons of the object to `out` and returns the id of its own icon, or none. Mobs, objs, turfs (by
/// coordinates on the current level or by map index), areas, bare appearances and the client's effects; other kinds
/// yield nothing.
uint32_t ExpandAtomIcons(ExpansionScope& scope, Cid cid, std::vector<AtomIcon>& out, uint32_t callFlags,
                         uint32_t sightFlags);

/// Appends the icons of the missiles that fly over map tile (x, y), each offset by how far it has come off the tile.
/// Missiles know no level: those over the tile on any level are drawn.
void ExpandMissileIcons(ExpansionScope& scope, uint16_t x, uint16_t y, uint32_t callFlags, std::vector<AtomIcon>& out);
/// The index of the first missile that is nearest to map tile (x, y) and seen there, or none.
uint32_t FindMissileAt(const ClientWorld& world, uint16_t x, uint16_t y, uint32_t callFlags);

/// The base icon of one appearance drawn alone, in the icon of `iconSource` when it has none of its own.
uint32_t GetAppearanceIcon(ExpansionScope& scope, uint32_t appearance, uint32_t iconSource);

/// How deep visual contents may nest; deeper contents are not drawn.
inline constexpr int kMaxVisContentsDepth = 16;

/// Whether the player sees an object of that appearance (or its fallback while it is a placeholder) on that tile.
bool IsAppearanceVisible(const ClientWorld& world, uint32_t appearance, uint32_t fallback, uint32_t callFlags,
                         uint16_t x, uint16_t y, uint32_t sightFlags);

/// Whether the player sees the mob: his own mob always with SEE_SELF, else as its appearance on its tile, with
/// SEE_MOBS standing for `kExpandHidden`; a mob without a record is not seen.
bool IsMobVisible(const ClientWorld& world, uint32_t index, uint32_t callFlags, uint32_t sightFlags);
/// The same for an obj, with SEE_OBJS.
bool IsObjVisible(const ClientWorld& world, const ClientMovable& record, uint32_t callFlags, uint32_t sightFlags);
/// Whether the player sees the turf of the cell, or the area, on tile (x, y); SEE_TURFS stands for `kExpandHidden`.
bool IsTurfVisible(const ClientWorld& world, const MapCell& cell, uint16_t x, uint16_t y, uint32_t callFlags,
                   uint32_t sightFlags);
bool IsAreaVisible(const ClientWorld& world, const ClientArea& area, uint16_t x, uint16_t y, uint32_t callFlags,
                   uint32_t sightFlags);

/// The turf appearance of the map cell that view position (x, y) shows on the view's level, with its fallback and
/// the cell's area in the outputs that are given; none unless `visible` or SEE_TURFS asks for turfs, or without a
/// cell.
uint32_t GetTurfAppearance(ClientWorld& world, const ViewMapping& mapping, int16_t x, int16_t y, uint32_t* fallback,
                           uint8_t visible, uint32_t sightFlags, uint32_t* area = nullptr);

/// The small amount that orders equal layers by position on a top-down map: rows further up and columns further
/// right come first.
float LayerBias(const ExpansionScope& scope, uint16_t x, uint16_t y, int16_t pixelX, int16_t pixelY, bool moving);

}  // namespace orvak::client
