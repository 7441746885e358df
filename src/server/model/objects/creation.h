#pragma once

#include <cstdint>
#include <span>

#include "server/model/tables/types.h"
#include "server/model/values/owned_value.h"
#include "server/model/world/world.h"

// Making objects. Each result is null when the table is full, or when an init proc or `New` has deleted the object.

namespace orvak::server {

/// `new`: makes an object of the type that the path value names, at the first argument, and calls its `New` with them
/// all. A turf type changes the turf in place. An area type with a turf moves it into the area of that type.
OwnedValue CreateInstance(Value usr, Value type, std::span<const Value> args = {}, uint32_t mapInstance = kNoId);

/// All of that but the call of `New`.
OwnedValue CreateInstanceNoNew(Value usr, Value type, Value loc = kNullValue, uint32_t mapInstance = kNoId);

/// A type with var edits. `New` is called only for a map instance.
OwnedValue CreateFromResourceRef(Value usr, ResourceRefId ref, Value loc, uint32_t mapInstance = kNoId);

// By kind, with their init procs run and without `New`.
OwnedValue NewDatum(Value usr, TypeId type, uint32_t mapInstance = kNoId);
OwnedValue NewObj(Value usr, TypeId type, Value loc, uint32_t mapInstance = kNoId);
OwnedValue NewMob(Value usr, MobTypeId mobType, Value loc, uint32_t mapInstance = kNoId);
OwnedValue NewImage(AppearanceId appearance, TypeId type, Value loc);

/// The record of a new datum, with its one reference, when its type has no init proc to run: all that `NewDatum` does
/// then. Null when the table is full.
inline Value AddDatumRecord(TypeId type, Type* record) {
    const auto [id, datum] = world.datums.Add();
    if (!datum) return kNullValue;
    datum->type = type;
    if (record) {
        datum->flags = record->typeFlags;
        datum->hasDel = GetTypeProcGroups(*record).hasDel;
    }
    return {ValueTag::kDatum, id};
}

/// Whether an image of this type is a mutable appearance.
bool MakesMutableAppearances(TypeId type);

/// Does nothing for a type that has not defined it.
void CallNewProc(Value usr, Value object, std::span<const Value> args = {});

void RunTypeInitProc(Value usr, Value object, TypeId type);

/// Writes those of the type's built-in vars that its appearance does not carry.
void ApplyBuiltinVarInits(Value object, TypeId type);

/// One pass over the map's instances, at the start and on `Repop`: makes each one that is not there.
void CreatePendingMapInstances();

/// The turf that the map placed an obj or mob on, a turf's area, or null.
Value GetPendingInstanceLoc(Value atom);

}  // namespace orvak::server
