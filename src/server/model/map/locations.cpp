/*
 * Keeps both sides of a location in step: the movable names its `loc`, and the location holds
 * linked chains of objs and mobs by id. MoveMovableTo checks the target, then the movable is
 * unlinked and linked again, with the update grid and the turfs' overlap lists told on the way.
 * Images stand apart, in a plain list on their atom, and take no reference to it. Lookups climb
 * `loc` step by step, so containers must never form a loop.
 */
#include "server/model/map/locations.h"

#include <algorithm>

#include "server/model/map/area_entry.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/change_marks.h"
#include "server/model/objects/deletion.h"
#include "server/model/values/owned_value.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

using enum ValueTag;

/// Null for what has no contents, and for a turf with nothing on it.
Contents* FindContents(Value location) {
    switch (location.tag) {
        case kTurf:
        case kTurfContents: return GetTurfExtra(location.datum) ? &GetTurfExtra(location.datum)->contents : nullptr;
        case kObj:
        case kObjContents:
        case kMob:
        case kMobContents: return GetMovable(location) ? &GetMovable(location)->contents : nullptr;
        case kArea:
        case kAreaContents: return GetArea(location.datum) ? &GetArea(location.datum)->contents : nullptr;
        default: return nullptr;
    }
}

Chain& ChainFor(const Movable& movable, Contents& contents) {
    return movable.IsMob() ? contents.mobs : contents.objs;
}

// The chains rely on `kNoId` coming out as null here, which marks either end.
Movable* Sibling(const Movable& movable, uint32_t id) {
    return movable.IsMob() ? GetMob(id) : GetObj(id);
}

/// Takes the references of both the movable and the location.
void Link(Movable& movable, Value loc) {
    // A bare turf gets its record here. Other locations must have theirs already, which CanHold
    // has checked.
    Chain& chain = ChainFor(movable, loc.Is(kTurf) ? GetTurfContentsRecord(loc.datum)->contents : *FindContents(loc));
    Movable* last = Sibling(movable, chain.last);
    (last ? last->next : chain.first) = movable.Id();
    // With 4 and 9 in the chain, linking 12 sets the `next` of 9 and the chain's `last` to 12, and
    // the `previous` of 12 to 9.
    movable.previous = std::exchange(chain.last, movable.Id());

    movable.loc = loc;
    ValueIncRef(loc);
    ++movable.refCount;
    BumpMovableChangeCounter(movable);
    if (!movable.IsOnTurf()) return;
    QueueMovedMovable(movable);
    AddToCoveredTurfs(movable);
}

/// Leaves both references to the caller.
void Unlink(Movable& movable) {
    Chain& chain = ChainFor(movable, *FindContents(movable.loc));
    Movable* previous = Sibling(movable, movable.previous);
    Movable* next = Sibling(movable, movable.next);
    (previous ? previous->next : chain.first) = movable.next;
    (next ? next->previous : chain.last) = movable.previous;
    movable.next = movable.previous = kNoId;

    // Done while `loc` still names the old turf, which the queue and the overlap lists need. Only
    // a movable with marks in the grid has to be queued. Freeing the record comes last, as `chain`
    // may lie in it.
    if (movable.IsOnTurf()) {
        if (movable.flags.Has(MovableFlag::kInGrid)) QueueMovedMovable(movable);
        RemoveFromCoveredTurfs(movable);
        FreeTurfExtraIfEmpty(movable.loc.datum);
    }
    movable.loc = kNullValue;
    BumpMovableChangeCounter(movable);
}

/// The releases come last, since they may delete either of the two.
void Relink(Movable& movable, Value loc) {
    // The references that the earlier Link took. A movable held only by its location goes from 1
    // to 2 and back to 1 in a move, but from 1 to 0 when it is sent nowhere.
    Value released[] = {movable.self, movable.loc};
    const bool wasSomewhere = !movable.loc.IsNull();
    if (wasSomewhere) Unlink(movable);
    if (!loc.IsNull()) Link(movable, loc);
    if (wasSomewhere) ReleaseDetachedValues(released);
}

bool CanHold(Value loc, const Movable& movable) {
    if (loc.IsNull()) return true;
    if (!IsAtomTag(loc.tag) || IsBeingDeleted(movable.self)) return false;
    if (loc.Is(kTurf)) return IsTurfOnMap(loc);
    // A movable placed within itself would close a loop, and GetValueTurf would climb it for ever.
    return GetObject(loc) && !IsBeingDeleted(loc) && !IsInside(movable.self, loc);
}

void MoveIntoArea(Movable& record, Value target) {
    // The search for a turf asks `Enter`, which may move or delete things. The roots keep both
    // values alive meanwhile, and the movable is looked up and checked again before it is placed;
    // if that fails, it is left as it is.
    const RootedValue movable(record.self);
    const RootedValue area(target);
    Relink(record, kNullValue);
    const Value turf = FindEntryTurf(movable, area);
    const Value loc = turf.IsNull() ? area.Get() : turf;
    if (Movable* survivor = GetMovable(movable.Get()); survivor && CanHold(loc, *survivor)) Relink(*survivor, loc);
}

}  // namespace

Value NormaliseObjValue(Value value) {
    switch (value.tag) {
        case kMobGroup:
        case kImageContents:
        case kMobVars:
        case kObjVars:
        case kTurfVars:
        case kAreaVars:
        case kImageVars: return value;
        case kClientVerbs: return {kClient, value.datum};
        default: {
            const ValueTag kind = ValueBaseKind(value.tag);
            return IsAtomTag(kind) || kind == kImage ? Value{kind, value.datum} : value;
        }
    }
}

Value GetValueLoc(Value value) {
    switch (value.tag) {
        case kObj:
        case kMob: return GetMovable(value) ? GetMovable(value)->loc : kNullValue;
        case kImage: return GetImage(value.datum) ? GetImage(value.datum)->loc : kNullValue;
        case kTurf: return GetTurfCell(value.datum) ? MakeRefValue(GetTurfCell(value.datum)->area, kArea) : kNullValue;
        default: return kNullValue;
    }
}

Value GetValueTurf(Value value) {
    // For other values the climb ends at a turf or at null, since an area has no loc.
    if (ValueIsFalse(value)) return value;
    while (!value.IsNull() && !value.Is(kTurf)) value = GetValueLoc(value);
    return value;
}

// Starts with the value itself. The loc of a turf is its area, so an area also contains what is on
// its turfs.
bool IsInside(Value container, Value value) {
    for (; ValueIsTrue(value); value = GetValueLoc(value)) {
        if (value == container) return true;
    }
    return false;
}

Contents GetContentsHeads(Value location) {
    const Contents* contents = FindContents(location);
    return contents ? *contents : Contents();
}

Value ContentsItemAt(const Contents& contents, uint32_t index) {
    // Index 2 is counted down over 2, 1 and 0, and so matches the third movable visited.
    const Movable* found = FindInContents(contents, [&](const Movable&) { return index-- == 0; });
    return found ? found->self : kNullValue;
}

bool MoveMovableTo(Value value, Value loc) {
    Movable* movable = GetMovable(value);
    if (!movable || !CanHold(loc, *movable)) return false;
    if (loc.Is(kArea)) {
        MoveIntoArea(*movable, loc);
    } else {
        Relink(*movable, loc);
    }
    // Says that the target was accepted. The movable may be gone by now, so the pointer must not
    // be used again.
    return true;
}

void SetImageLoc(ImageId id, Value loc) {
    Image* image = GetImage(id);
    if (!image) return;
    // Comes first, so an image that is then given an atom that does not exist ends up without a
    // loc.
    DetachImageFromLoc(id);
    if (!IsAtomTag(loc.tag)) {
        // Any other value is only kept, for the image to give back.
        ValueIncRef(loc);
        image->loc = loc;
        return;
    }
    if (!IsTurfOnMap(loc) && !GetObject(loc)) return;

    // No reference is taken here, unlike above; `HoldsLoc` is asked on detaching whether there is
    // one to release.
    image->loc = loc;
    // A bare turf has no image list until its record is made.
    if (loc.Is(kTurf)) GetTurfContentsRecord(loc.datum);
    if (std::vector<ImageId>* images = GetAtomImageList(loc)) images->push_back(id);
    MarkAtomChanged(loc);
}

void DetachImageFromLoc(ImageId id) {
    Image* image = GetImage(id);
    if (!image) return;
    if (image->HoldsLoc()) return ValueDecRef(std::exchange(image->loc, kNullValue));
    const Value loc = std::exchange(image->loc, kNullValue);
    MarkAtomChanged(loc);
    // The image has to leave the list before the turf's record can count as empty.
    if (std::vector<ImageId>* images = GetAtomImageList(loc)) std::erase(*images, id);
    if (loc.Is(kTurf)) FreeTurfExtraIfEmpty(loc.datum);
}

void OrphanImages(std::vector<ImageId>& images) {
    for (const ImageId id : std::exchange(images, {})) {
        // Unlike DetachImageFromLoc, this neither marks the atom as changed nor frees a turf's
        // record.
        GetImage(id)->loc = kNullValue;
        world.viewers->MarkClientsHoldingImage(id);
    }
}

std::vector<ImageId>* GetAtomImageList(Value atom) {
    if (Movable* movable = GetMovable(atom)) return &movable->images;
    TurfExtra* extra = atom.Is(kTurf) ? GetTurfExtra(atom.datum) : nullptr;
    return extra ? &extra->images : nullptr;
}

bool SetAtomLoc(Value atom, Value loc) {
    if (!atom.Is(kImage)) return IsMovableTag(atom.tag) && MoveMovableTo(atom, loc);
    // Narrower than SetImageLoc: for an image, only a turf in the map is accepted.
    if (!IsTurfIdInMap(loc)) return false;
    SetImageLoc(atom.datum, loc);
    world.viewers->MarkClientsHoldingImage(atom.datum);
    return true;
}

}  // namespace orvak::server
