#pragma once

#include "server/model/world/world.h"

// An area needs no reference, and goes only when it is deleted. Each maker gives `kNoId` when the table is full.

namespace orvak::server {

/// A turf's area, or an area itself.
AreaId GetAreaIdOf(Value value);

void SetTurfArea(Value turf, AreaId area);

/// The area's turf with the lowest id, or null.
Value GetAreaFirstTurf(AreaId area);

/// Its next turf after `start`, or its first when that is no turf.
Value FindTurfInArea(AreaId area, Value start);

/// With its init proc run, and without `New`.
AreaId CreateAreaRecord(Value usr, TypeId type, ResourceRefId ref = kNoId);

/// With `New` too.
AreaId NewArea(Value usr, TypeId type);

/// The lowest id of exactly this type, or `kNoId`.
AreaId FindAreaOfType(TypeId type);

/// That area, or else a `NewArea`.
AreaId GetAreaOfType(Value usr, TypeId type);

/// For the loader: the one area made from this reference, with its var edits applied.
AreaId GetAreaInstance(Value usr, ResourceRefId ref);

struct FoundArea {
    AreaId id = kNoId;
    bool isNew = false;
};

/// Moves the turf into the area of this type, which is made, without `New`, when there is none.
FoundArea FindOrCreateAreaOfType(Value usr, TypeId type, Value turf);

/// The same, and then a new area's `New`.
void PlaceTurfInAreaType(Value usr, TypeId type, Value turf);

void ReassignAreaTurfs(AreaId from, AreaId to);

}  // namespace orvak::server
