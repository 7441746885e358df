#pragma once

#include <optional>

#include "server/model/world/world.h"

namespace orvak::server {

constexpr Value MakeTurfValue(TurfId turf) {
    return {ValueTag::kTurf, turf};
}

inline bool IsTurfOnMap(Value value) {
    return value.Is(ValueTag::kTurf) && value.datum < world.map.extent.TurfCount();
}

/// False only for a turf beyond the map.
inline bool IsTurfIdInMap(Value value) {
    return !value.Is(ValueTag::kTurf) || IsTurfOnMap(value);
}

/// Nothing for a value that is no turf of the map.
inline std::optional<TurfPoint> TurfValueToXYZ(Value turf) {
    return IsTurfOnMap(turf) ? std::optional(world.map.extent.PointOf(turf.datum)) : std::nullopt;
}

/// Null beyond the map.
inline Value GetTurfAt(TurfPoint point) {
    return world.map.extent.Contains(point) ? MakeTurfValue(world.map.extent.IdOf(point)) : kNullValue;
}

/// Null beyond the map. It lasts until the next cell is interned.
inline const MapCell* GetTurfCell(TurfId turf) {
    const TurfMap& map = world.map;
    if (turf >= map.turfCells.size() || map.turfCells[turf] == kNoId) return nullptr;
    return &map.cells.cells[map.turfCells[turf]];
}

inline const MapCell* GetTurfCellOfValue(Value turf) {
    return turf.Is(ValueTag::kTurf) ? GetTurfCell(turf.datum) : nullptr;
}

inline TypeId GetTurfTypeId(Value turf) {
    const MapCell* cell = GetTurfCellOfValue(turf);
    return cell ? cell->type : kNoId;
}

/// Null for a turf with nothing on it.
inline TurfExtra* GetTurfExtra(TurfId turf) {
    return world.map.extras.Find(turf);
}

/// Makes the record when it is missing; null beyond the map. Whoever leaves it empty calls `FreeTurfExtraIfEmpty`.
TurfExtra* GetTurfContentsRecord(TurfId turf);
void FreeTurfExtraIfEmpty(TurfId turf);

/// Frees the record whatever it holds, but for movables and visual links, which must be gone.
void RemoveTurfContentsRecord(TurfId turf);

void ClearTurfVars(TurfId turf);

/// For the loader: a map of this size whose turfs have no cell yet. False when there is no memory for it.
[[nodiscard]] bool CreateMap(const MapExtent& extent);

/// The id of the cell with this content, which is made if need be. `kNoId` when the table is full.
CellId InternMapCell(const CellContent& content);

/// Gives a turf of the map the cell with this content. It tells nobody.
void SetTurfCell(TurfId turf, const CellContent& content);

/// Frees the cells that no turf has. Unless forced it does so at most every 600 ticks, and only when none is free.
void CollectMapCells(bool force = false);

/// Runs the old turf's `Del`, changes the type, clears the vars and runs the new type's init proc.
void SetTurfType(Value usr, TypeId type, Value turf);

/// Carries whole tiles of a pixel offset over into the turf, as far as the map reaches.
void MapPositionToCell(Value& turf, float& x, float& y);

/// Writes `world.maxx`, `maxy` and `maxz`. Turfs keep their coordinates, and every value that names one is renumbered.
/// Does nothing when called from a proc that a resize is running.
void ResizeMap(int maxx, int maxy, int maxz);

}  // namespace orvak::server
