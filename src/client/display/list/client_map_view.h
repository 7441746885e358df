#pragma once

#include <cstdint>

#include "client/display/expansion/atom_expansion.h"
#include "client/world/client_world.h"
#include "utils/geometry/map_view.h"

// Which tiles of the view the player sees: the world's own sight algorithm, fed from the client's copy of the map, so
// that the client shows what the world's view() would name.

namespace orvak::client {

/// Where the view stands and what it sees with, as the map's last view message left them.
struct SightSetup {
    uint16_t centreX = 0, centreY = 0;  ///< The view's centre tile.
    uint16_t sightX = 0, sightY = 0;    ///< The tile that the player sees from.
    uint16_t viewWidth = 0, viewHeight = 0;
    uint16_t margins[4] = {};  ///< Left, bottom, right and top.
    uint32_t sightFlags = 0;
    uint8_t viewerLight = 0;  ///< How far the player sees in the dark.
    bool ownLight = true;     ///< The player's gliding mob lights the tiles that it passes.
};

class ClientMapView final : public MapView {
public:
    explicit ClientMapView(ClientWorld& world) : world(world) {}

    /// Works out what is seen from the sight position, over the view and its margins.
    void Compute(const SightSetup& setup);
    /// Nothing is seen until the next `Compute`.
    void MakeBlind();
    /// The visibility of a map tile on the current level: none outside the last view.
    Visibilities At(uint16_t x, uint16_t y) const;
    /// What the objects of a map cell do to sight: the largest light and infrared of its turf, objs and mobs, its
    /// area's light, and whether any of them is opaque (a turf that names no defined look is).
    static TileSight GatherTileSight(ClientWorld& world, uint16_t x, uint16_t y, uint16_t z);

    /// Adds the light of the atoms that glide within a tile of the cell, which the cell's own lists no longer hold
    /// or do not hold yet.
    void FoldGlidingLight(uint16_t x, uint16_t y, TileSight& sight) const;

protected:
    TileSight ReadCell(int column, int row) const override;
    void OnVisibleCell(int, int, Visibilities) override {}

private:
    ClientWorld& world;
    int cornerX = 0, cornerY = 0;  ///< The map tile just below and left of the first cell.
    bool blind = true;
    bool ownLight = true;
};

}  // namespace orvak::client
