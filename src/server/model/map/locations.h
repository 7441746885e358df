#pragma once

#include <cstdint>
#include <vector>

#include "server/model/world/world.h"

// Where things are. Nothing here calls `Move`, `Entered` or the like.

namespace orvak::server {

/// One of an atom's special lists becomes the atom itself; `vars`, a mob's `group`, an image's `contents` and all other
/// values stay as they are.
Value NormaliseObjValue(Value value);

/// The `loc` of an obj, mob or image, a turf's area, or null.
Value GetValueLoc(Value value);

/// The turf that an atom is on, through any containers; else null. A false value is returned as it is.
Value GetValueTurf(Value value);

/// Whether `value` is the container or lies in it, however deep.
bool IsInside(Value container, Value value);

/// Of a turf, area, obj or mob, or of its `contents` list. Empty for anything else.
Contents GetContentsHeads(Value location);

/// Calls `visit(Movable&)` for the objs in the location and then the mobs, until it returns true, and gives that
/// movable. `visit` must not move anything.
template <typename Visit>
Movable* FindInContents(const Contents& contents, Visit visit) {
    for (Obj* obj = GetObj(contents.objs.first); obj; obj = GetObj(obj->next)) {
        if (visit(*obj)) return obj;
    }
    for (Mob* mob = GetMob(contents.mobs.first); mob; mob = GetMob(mob->next)) {
        if (visit(*mob)) return mob;
    }
    return nullptr;
}

template <typename Visit>
void ForEachInContents(const Contents& contents, Visit visit) {
    FindInContents(contents, [&](Movable& movable) {
        visit(movable);
        return false;
    });
}

/// Counting from 0, objs first. Null beyond the end.
Value ContentsItemAt(const Contents& contents, uint32_t index);

/// Puts an obj or mob at the end of the contents of a turf, obj or mob, or nowhere for null. For an area it takes the
/// first turf of the area whose `Enter` agrees, or else the area itself. False, with nothing changed, for any other
/// target and for one inside the movable. A movable that is left without a reference is deleted.
bool MoveMovableTo(Value movable, Value loc);

/// Only a turf, obj or mob lists the images on it.
void SetImageLoc(ImageId image, Value loc);
void DetachImageFromLoc(ImageId image);

/// Leaves the images on an atom without a loc, and empties the list.
void OrphanImages(std::vector<ImageId>& images);

/// Null for an atom that cannot have any, and for a turf with nothing on it.
std::vector<ImageId>* GetAtomImageList(Value atom);

/// `MoveMovableTo` or `SetImageLoc`.
bool SetAtomLoc(Value atom, Value loc);

}  // namespace orvak::server
