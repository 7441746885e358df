#pragma once

#include <cstdint>

#include "world_format/values/ids.h"
#include "world_format/values/value.h"

namespace orvak {

class WorldReader;
class WorldWriter;

struct MapSize {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t z = 0;

    constexpr uint64_t CellCount() const { return uint64_t{x} * y * z; }
    friend bool operator==(const MapSize&, const MapSize&) = default;
};

MapSize ReadMapSize(WorldReader& reader);
void WriteMapSize(MapSize size, WorldWriter& writer);

/// Cells that follow each other (x fastest, then y, then z) and are made alike.
struct MapRun {
    static constexpr uint8_t kMaxCells = 255;

    ResourceRefId turf = kNoId;
    ResourceRefId area = kNoId;
    IdArrayId underlays = kNoId;  ///< The resource references of further turfs and icons beneath the turf.
    uint8_t cells = 0;
};

MapRun ReadMapRun(WorldReader& reader);
void WriteMapRun(const MapRun& run, WorldWriter& writer);

/// An obj or mob that stands on the map, so many cells after the one before it. One of `kNoId` only moves on.
struct MapPlacement {
    uint16_t cellsAhead = 0;
    ResourceRefId instance = kNoId;
};

MapPlacement ReadMapPlacement(WorldReader& reader);
void WriteMapPlacement(MapPlacement placement, WorldWriter& writer);

/// What something on the map is made from: a type, and the proc that applies the map's var edits.
struct ResourceRef {
    Value type;
    ProcId initProc = kNoId;
};

ResourceRef ReadResourceRef(WorldReader& reader);
void WriteResourceRef(const ResourceRef& reference, WorldWriter& writer);

}  // namespace orvak
