#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/model/map/atom_geometry.h"

// Bounding boxes on the map. A box is kept as a tile and an offset from it, so that a fraction of a pixel is as exact
// at the far corner of a large map as at its origin.

namespace orvak::server {

/// Lengths that differ by less are equal.
inline constexpr float kPixelTolerance = 1.0f / 1024;

struct PixelVector {
    float x = 0;
    float y = 0;

    /// The larger of its components.
    float Length() const;
    bool IsZero() const { return Length() < kPixelTolerance; }

    friend PixelVector operator+(PixelVector a, PixelVector b) { return {a.x + b.x, a.y + b.y}; }
    friend PixelVector operator-(PixelVector a, PixelVector b) { return {a.x - b.x, a.y - b.y}; }
    friend PixelVector operator*(PixelVector a, float factor) { return {a.x * factor, a.y * factor}; }
};

PixelVector TileSize();

struct PlacedBox {
    TurfPoint tile;
    PixelVector corner;  ///< Its lower left one, from that of the tile.
    PixelVector size;

    /// Nothing for what is neither a turf nor directly on one.
    static std::optional<PlacedBox> Of(Value atom);

    /// From its corner to the other's. Levels are not compared.
    PixelVector OffsetTo(const PlacedBox& other) const;

    /// The distance between their edges along each axis: negative where they overlap.
    PixelVector GapTo(const PlacedBox& other) const;

    bool Overlaps(const PlacedBox& other) const;

    /// The same place, from the tile that the corner is in, as far as the map reaches.
    PlacedBox Normalised() const;

    /// Its own tile and those that it reaches into.
    std::vector<Value> CoveredTurfs() const;
};

/// The gap in pixels between the boxes of two atoms: negative when they overlap, and infinite unless both are turfs, or
/// directly on turfs, of one level.
float BoundsDistance(Value first, Value second);

enum class Contact : uint8_t { kNone, kTouches, kBlocks };

/// Shortens `allowed`, a part of the `planned` step, so that the mover stops at the obstacle. It keeps its direction.
Contact SweepBoxes(const PlacedBox& mover, const PlacedBox& obstacle, PixelVector planned, PixelVector& allowed);

/// The part of a step that keeps the box on the map.
PixelVector ClipAtMapEdges(const PlacedBox& mover, PixelVector step);

}  // namespace orvak::server
