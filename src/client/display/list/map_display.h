#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/map_icons.h"
#include "client/display/expansion/atom_expansion.h"
#include "client/display/list/client_map_view.h"
#include "client/world/client_world.h"

// The display list of the main map, built each frame from the client's copy of the world: the view's tiles are
// filled with the icons of their objects, each icon is placed in the list's image, what lies outside the view goes,
// and the rest is put in the order in which the front end draws it.

namespace orvak::client {

/// -1 when `a` is drawn before `b`, 1 after; never 0 for two entries of one list. A NaN layer is drawn last.
int CompareDrawOrder(const MapIcon& a, const MapIcon& b);

/// Puts the first `count` entries of the list in their drawing order; `scratch` is room to move them through, which
/// is best kept from one call to the next.
void SortMapIcons(MapIconList& list, std::vector<MapIcon>& scratch);

/// Removes the entries whose visual bounds lie wholly outside the list's image, keeping an overlay while the icon
/// that it belongs to stays.
void PurgeOutOfView(MapIconList& list);

/// Appends an entry for each icon, placed as the frame's build places the icons of the pane tile `tile` whose pixels
/// begin at `pixel`, in the list's context; false, with the entries added so far, when the list cannot grow.
bool AddAtomIconsToList(MapIconList& list, std::span<const AtomIcon> icons, PixelPoint tile, PixelPoint pixel,
                        const ViewMapping& mapping);

/// Sets each entry's bounds from its size, transform, map text and position.
void SetIconBounds(MapIconList& list);

/// The pair of lists of the main map: the one handed to the front end, and the one before it, against which a new
/// build is compared. Client thread only, but for the front end's reading under each list's lock.
class MapDisplay {
public:
    explicit MapDisplay(ClientWorld& world) : world(world) {}

    /// The display list of the map control `mapId` (empty for the main map) in `*out`. With `rebuild` the list is
    /// built anew; the answer is then 1 when it differs from the one before. A null `out` frees both lists.
    int8_t BuildMapIcons(std::string_view mapId, MapIconList** out, bool textMode, bool rebuild);

    AuxMapIconInfo& Working() { return working; }
    /// The working list as the last build left it, as JSON text.
    std::string WorkingListJson();

    /// The session setup's word that the player sees from the view's centre, not from the sight position, and that
    /// the player's mob carries no light of its own.
    bool sightFromViewCentre = false;

    /// The front end's loaded icon of a resource; see `ExpansionScope`.
    std::function<const QXIcon*(uint32_t resource)> findIcon;

private:
    /// One tile of the view and the run of the frame's icons that its objects gave.
    struct PaneTile {
        int16_t x = 0, y = 0;
        uint16_t pixelX = 0, pixelY = 0;
        uint32_t first = 0, end = 0;
    };

    bool IsUnchanged() const;
    void SetViewGeometry(MapIconContext& context, ViewMapping& mapping) const;
    void FillPanes(const MapIconContext& context, ExpansionScope& scope);
    /// What the player sees this frame, from the view message's sight position and flags.
    void ComputeSight();
    /// Whether an unseen tile is drawn dark, by the sight flags and its place in the pane.
    bool IsDarkTile(int16_t x, int16_t y, const MapIconContext& context) const;
    void AddDarkness();
    /// The objects of a tile that the player is shown: all of a seen tile, else those the sight flags name.
    void ListCidsAt(const MapCell& cell, PixelPoint map, bool visible, std::vector<Cid>& cids) const;
    void Populate(MapIconList& list);
    bool Differs(const MapIconList& list, const MapIconList& before) const;

    ClientWorld& world;
    AuxMapIconInfo working;
    MapIconListEx previous;
    /// The frame's icons, of every tile: one arena, kept between frames.
    std::vector<AtomIcon> arena;
    std::vector<PaneTile> tiles;
    std::vector<Cid> cids;
    std::vector<MapIcon> sortScratch;
    ViewMapping mapping;
    ClientMapView sightView{world};
    /// The world's change count when the working list was last built.
    uint32_t builtAt = 0;
    bool built = false;
};

}  // namespace orvak::client
