/*
 * Deletes objects in two phases: an object with a `Del` proc is first left to that proc, and the
 * teardown then empties the record, frees it and erases the references that remain. The reference
 * count carries a mark from early on, so that releases during the teardown do not start it again.
 * Script code may run while contents and vars are released, so these steps have to cope with
 * things being added meanwhile. For atoms and images the looks go just before the burial.
 */
#include "server/model/objects/deletion.h"

#include <vector>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/atoms/animate.h"
#include "server/model/atoms/particles.h"
#include "server/model/map/areas.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/locations.h"
#include "server/model/map/vis_contents.h"
#include "server/model/objects/mob_links.h"
#include "server/model/objects/tags.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/types.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

/// The `Del` of one movable may put another in its place, without end.
constexpr uint32_t kMaxContentsDelCalls = 65534;

bool HasDelProc(TypeId type) {
    Type* record = GetTypeRecord(type);
    return record && GetTypeProcGroups(*record).hasDel;
}

/// From here on no release brings the count to zero.
void SetDeletionMark(Counted& record) {
    // The mark is added once and keeps the real count readable: 3 references become kDeletionMark
    // + 3, and after two releases Bury finds 1 left.
    if (record.refCount < kDeletionMark) record.refCount += kDeletionMark;
}

/// Whether the object is left for its `Del` proc to delete. While the globals get their first values no `Del` runs.
bool DeleteUnlessItHasDel(Value object) {
    Object* record = object.Is(ValueTag::kClient) ? nullptr : GetObject(object);
    // A count of exactly kDeletionMark means that deletion has begun and no counted reference is
    // left, so there is nothing to start.
    if (!record || record->refCount == kDeletionMark) return false;
    // Without the mark, a reference taken and released in `Del` would bring the count back to zero
    // and start a second deletion.
    if (record->refCount == 0) SetDeletionMark(*record);
    if (HasDelProc(record->type) && !world.globalInitRunning) return true;
    DestroyObject(object);
    return false;
}

/// Frees the record, and erases the references that are left.
template <typename Table>
void Bury(Table& table, Value object, const Counted& record) {
    // Clearing the tag may release a reference, so it comes before the count is read.
    if (record.refCount != kDeletionMark) SetObjectTag(object, kNullValue);
    // Read before Remove, which frees the record.
    const uint32_t referencesLeft = record.refCount - kDeletionMark;
    table.Remove(object.datum);
    // Nothing is left to erase but an area's images.
    if (referencesLeft != 0 || object.Is(ValueTag::kArea)) EraseObject(object, referencesLeft);
}

void BeginDeletingAtom(Value atom, Counted& record) {
    // Goes first, since the steps below may release references.
    SetDeletionMark(record);
    ForgetCachedObject(atom);
    ClearVisContents(atom);
    ClearVisLocs(atom);
    world.extensions.ForEach([atom](WorldExtension& extension) { extension.OnDeleting(atom); });
}

/// References to an atom's filters do not count, so the erasure would leave them to the next owner of its id.
void DisownFilterReferences(Value atom, AppearanceId id) {
    const Appearance* appearance = GetAppearance(id);
    if (!appearance || appearance->filters == kNoId) return;
    world.refRecords.ForEach([atom](uint32_t, RefRecord& reference) {
        if (reference.owner == atom) reference.owner = kNullValue;
    });
}

/// The last step before the burial, since it runs no script code.
void ReleaseLooks(Value atom, VisibleObject& record) {
    DisownFilterReferences(atom, record.appearance);
    ReleaseAnimationChain(record.animation);
    ClearAppearanceSlot(record.appearance);
}

void DismantleMovable(Movable& movable) {
    BeginDeletingAtom(movable.self, movable);
    if (movable.particles != kNoId) SetAtomParticles(movable.self, kNullValue);
    DeleteContents(movable.self);
    MoveMovableTo(movable.self, kNullValue);
    RemoveFromUpdateGrid(movable);
    if (movable.mapInstance != kNoId && movable.mapInstance < world.mapInstances.size()) {
        // Hands the map slot back to CreatePendingMapInstances, whose next call may make the
        // object anew.
        world.mapInstances[movable.mapInstance].state = MapInstance::kPending;
    }

    // The `Del` of what it held may have given it more.
    for (ClearVarStore(movable); movable.particles != kNoId; ClearVarStore(movable)) {
        // Letting go of the datum may run its `Del`, which may fill the vars again, so the loop
        // clears them once more before it looks at particles.
        SetAtomParticles(movable.self, kNullValue);
    }
    OrphanImages(movable.images);
    ReleaseLooks(movable.self, movable);
    ClearAppearanceSlot(movable.shownFor);
    ClearAppearanceSlot(movable.shownAppearance);
}

/// Takes the first movable out and deletes it. False when there is none.
bool DeleteFirstOfContents(Value container, void (*remove)(Value)) {
    const RootedValue first(ContentsItemAt(GetContentsHeads(container), 0));
    if (first->IsNull()) return false;
    // Moved out before the removal, so that the loops in DeleteContents get on even when a `Del`
    // leaves the movable alive.
    MoveMovableTo(first.Get(), kNullValue);
    remove(first.Get());
    return true;
}

/// Whatever its `Del` did, or without one.
void DismantleDatum(DatumId id, Datum& datum) {
    // The flag makes DeleteDatum turn back if releasing the vars leads to it again.
    datum.isBeingDeleted = true;
    SetDeletionMark(datum);
    ClearVarStore(datum);
    Bury(world.datums, {ValueTag::kDatum, id}, datum);
}

/// Its `Del` has had its turn, and is not to get another from the release of the last reference.
void DeleteWithOneDel(Value movable) {
    // The caller still holds the movable, which matters here: DeleteUnlessItHasDel would turn away
    // a count of exactly kDeletionMark.
    if (Movable* record = GetMovable(movable)) SetDeletionMark(*record);
    DeleteAbandonedObject(movable);
}

}  // namespace

void DeleteObject(Value usr, Value object) {
    if (DeleteUnlessItHasDel(object)) CallProcByName(usr, kServerCall, FixedName::kDel, object);
}

void DeleteAbandonedObject(Value object) noexcept {
    if (DeleteUnlessItHasDel(object)) CallDelProc(object);
}

void DeleteAbandonedDatum(DatumId id, Datum& datum) noexcept {
    // A datum without a `Del` needs no look at its type's procs and is dismantled at once.
    if (datum.hasDel) return DeleteAbandonedObject({ValueTag::kDatum, id});
    if (!datum.isBeingDeleted) DismantleDatum(id, datum);
}

// Does not call the object's own `Del`. Turfs and clients are left as they are.
void DestroyObject(Value object) {
    switch (object.tag) {
        case ValueTag::kDatum: return DeleteDatum(object.datum);
        case ValueTag::kObj: return DeleteObj(object.datum);
        case ValueTag::kMob: return DeleteMob(object.datum);
        case ValueTag::kArea: return DeleteArea(object.datum);
        case ValueTag::kImage: return DeleteImage(object.datum);
        default: return;
    }
}

void CallTurfDelProc(Value usr, Value turf) {
    if (HasDelProc(GetTurfTypeId(turf))) CallProcByName(usr, kServerCall, FixedName::kDel, turf);
}

void DeleteObj(ObjId id) {
    Obj* obj = GetObj(id);
    if (!obj || !world.objs.BeginDeletion(id, world.ticks)) return;
    DismantleMovable(*obj);
    Bury(world.objs, obj->self, *obj);
}

void DeleteMob(MobId id) {
    Mob* mob = GetMob(id);
    if (!mob || !world.mobs.BeginDeletion(id, world.ticks)) return;
    DismantleMovable(*mob);
    RemoveAllMobLinks(id);
    ClearStringId(mob->key);
    NoteMobCkey(id, mob->ckey, kNoId);
    ClearStringId(mob->ckey);
    // Read now, because Bury frees the record. The client's reference is dropped and the client
    // dismissed only once the mob is gone.
    const ClientId client = mob->client;
    Bury(world.mobs, mob->self, *mob);

    if (!world.clients.Find(client)) return;
    ValueDecRef({ValueTag::kClient, client});
    if (!world.isEnding) world.viewers->DismissClientOfDeletedMob(client);
}

void DeleteArea(AreaId id) {
    Area* area = GetArea(id);
    if (!area || std::exchange(area->isBeingDeleted, true)) return;
    const Value self{ValueTag::kArea, id};
    BeginDeletingAtom(self, *area);

    // The turfs go to an area of the world's default type. None is looked up before the world is
    // loaded, when this area has that type itself, or when it has no turfs; the heir is then null.
    const bool needsHeir = world.isLoaded && area->type != world.settings.area && !GetAreaFirstTurf(id).IsNull();
    const RootedValue heir(
        MakeRefValue(needsHeir ? GetAreaOfType(kNullValue, world.settings.area) : kNoId, ValueTag::kArea));
    DeleteContents(self);
    DeleteImagesAt(self);
    ClearVarStore(*area);
    ReleaseLooks(self, *area);
    // Comes before the burial, so that no turf still names the freed area.
    ReassignAreaTurfs(id, IdIfType(heir.Get(), ValueTag::kArea));
    Bury(world.areas, self, *area);
}

void DeleteImage(ImageId id) {
    Image* image = GetImage(id);
    if (!image || !world.images.BeginDeletion(id, world.ticks)) return;
    const Value self{ValueTag::kImage, id};
    BeginDeletingAtom(self, *image);
    world.viewers->RemoveImageFromClients(id);
    // Moved out first, so that the image no longer owns it while its references are released.
    if (const auto appearance = std::move(image->mutableAppearance)) {
        MutableAppearanceReleaseRefs(*appearance);
    }
    ClearVarStore(*image);
    DetachImageFromLoc(id);
    ReleaseLooks(self, *image);
    Bury(world.images, self, *image);
}

void DeleteDatum(DatumId id) {
    if (Datum* datum = GetDatum(id); datum && !datum->isBeingDeleted) DismantleDatum(id, *datum);
}

// Up to 65534 movables get their `Del`, which may put new ones in. The second loop destroys what
// is left without that call, so a `Del` that keeps refilling the container cannot hold the first
// loop for ever. Before the world is loaded only the second loop runs.
void DeleteContents(Value container) {
    const RootedValue held(container);
    for (uint32_t calls = 0; world.isLoaded && calls < kMaxContentsDelCalls; ++calls) {
        if (!DeleteFirstOfContents(held.Get(), DeleteWithOneDel)) break;
    }
    if (GetAtomAnimation(held.Get())) AnimateAtom(held.Get());
    while (DeleteFirstOfContents(held.Get(), DestroyObject)) {
    }
}

void DeleteImagesAt(Value loc) {
    world.images.ForEach([loc](ImageId id, const Image& image) {
        if (image.loc == loc) DeleteImage(id);
    });
}

// A datum gives false here even when its own isBeingDeleted is set.
bool IsBeingDeleted(Value object) {
    switch (object.tag) {
        case ValueTag::kObj: return world.objs.DeletionStamp(object.datum) != 0;
        case ValueTag::kMob: return world.mobs.DeletionStamp(object.datum) != 0;
        case ValueTag::kImage: return world.images.DeletionStamp(object.datum) != 0;
        case ValueTag::kArea: return GetArea(object.datum) && GetArea(object.datum)->isBeingDeleted;
        default: return false;
    }
}

}  // namespace orvak::server
