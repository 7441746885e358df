#pragma once

#include "server/model/world/world.h"

namespace orvak::server {

/// `del` of an obj, mob, area, image or datum: calls its `Del`, whose built-in end calls `DestroyObject`. An object
/// whose `Del` never gets there stays. While the globals get their first values it is destroyed at once, unasked.
void DeleteObject(Value usr, Value object);

/// The same for an object that has lost its last reference or its container. It never throws.
void DeleteAbandonedObject(Value object) noexcept;

/// The same for a datum whose count has just reached zero, which goes the short way when its type has no `Del`: nothing
/// else can see its deletion but the release of its vars.
void DeleteAbandonedDatum(DatumId id, Datum& datum) noexcept;

/// Takes the object out of everything that names it, releases what it holds, frees its id and has the references to it
/// erased. Does nothing for an object that is gone or going.
void DestroyObject(Value object);

/// Calls the `Del` of a turf that is about to be replaced or dropped, if its type has one.
void CallTurfDelProc(Value usr, Value turf);

void DeleteObj(ObjId id);
void DeleteMob(MobId id);
void DeleteArea(AreaId id);
void DeleteImage(ImageId id);
void DeleteDatum(DatumId id);

/// Stops an atom's animation and deletes the movables in it, whether their `Del` agrees or not.
void DeleteContents(Value container);

void DeleteImagesAt(Value loc);

/// Whether the deletion of this obj, mob, area or image has begun. Nothing more can be put into it or linked to it.
bool IsBeingDeleted(Value object);

}  // namespace orvak::server
