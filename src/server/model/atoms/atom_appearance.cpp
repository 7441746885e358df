/*
 * Stores new looks in atoms of every kind and tells the viewers. Appearances are shared by id, so
 * a change does not edit one in place but finds the id of another and puts that in the atom's
 * slot. `SetLocsAppearance` hands the id to the function for the atom's kind, which also drops
 * what was built from the old look and marks what must be sent. Movables and clients keep their
 * pixel offsets in their own records, and movables their direction too, so the setters for these
 * write there first.
 */
#include "server/model/appearances/atom_appearance.h"

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/atoms/atom_lists.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/change_marks.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak::server {
namespace {

/// What says how an atom behaves rather than how it looks, and so survives a new `appearance`.
constexpr AppearanceFlags kFlagsKeptByAtom{AppearanceFlag::kDense, AppearanceFlag::kHasMouseHandlers,
                                           AppearanceFlag::kHasMouseMove, AppearanceFlag::kHasMouseWheel};

// Two missing appearances count as the same, a missing and a present one as different.
bool ShowSameIconState(const Appearance* a, const Appearance* b) {
    return a && b ? a->icon == b->icon && a->iconState == b->iconState : a == b;
}

/// An icon's animation starts over when the atom turns to another icon or state.
void ShowAppearance(VisibleObject& object, AppearanceId id) {
    // The comparison needs the old id, so it comes before the slot is overwritten.
    if (!ShowSameIconState(GetAppearance(object.appearance), GetAppearance(id))) object.iconStartTime = world.time;
    SetAppearanceSlot(object.appearance, id);
}

void SetMovableAppearance(Movable* movable, AppearanceId id, const char* error) {
    if (!movable) return RuntimeError(error);
    const Appearance* appearance = GetAppearance(id);
    // An appearance with pixel offsets is split: the movable's own slot gets it without them,
    // while `shownAppearance` keeps it whole.
    if (appearance && !appearance->pixelOffsets.IsClear()) {
        SetAppearanceSlot(movable->shownAppearance, id);
        ShowAppearance(*movable, SetAppearancePixelOffsets(id, {}));
        // Notes which plain appearance the whole one belongs to. It copies the id that
        // `ShowAppearance` has just stored and so must follow it.
        SetAppearanceSlot(movable->shownFor, movable->appearance);
    } else {
        ShowAppearance(*movable, id);
    }

    if (appearance && (appearance->ScriptFlags() & kTileMoverFlag) && movable->flags.Has(MovableFlag::kOffTileGrid)) {
        SnapMovableToTiles(*movable);
    }
    QueueMovedMovable(*movable);
    if (appearance && appearance->screenLoc != kNoId) world.viewers->ScreenObjectChanged(movable->self);
    BumpMovableChangeCounter(*movable);
}

void SetAreaAppearance(AreaId areaId, AppearanceId id) {
    Area* area = GetArea(areaId);
    if (!area) return RuntimeError("bad area");
    ShowAppearance(*area, id);
    world.viewers->AreaChanged(areaId);
}

void SetClientAppearance(ClientId clientId, AppearanceId id) {
    ClientRecord* client = world.clients.Find(clientId);
    if (!client) return RuntimeError("bad client");
    // The same id again changes nothing, so the composite is kept and no viewer is told.
    if (client->appearance == id) return;
    SetAppearanceSlot(client->appearance, id);
    // The composite was built with the old appearance and must not outlast it.
    ClearAppearanceSlot(client->compositeAppearance);
    world.viewers->ClientAppearanceChanged(clientId);
}

void SetImageAppearance(ImageId imageId, AppearanceId id) {
    Image* image = GetImage(imageId);
    if (!image) return RuntimeError("bad image");
    ShowAppearance(*image, id);
    MarkImageChanged(*image);
    world.viewers->MarkClientsHoldingImage(imageId);
}

bool DrawsFar(AppearanceId id) {
    const PooledAppearance* appearance = GetAppearance(id);
    return appearance && appearance->drawsFar;
}

void SetMovableDir(Movable& movable, uint8_t dir) {
    // A direction of 0 is no direction and leaves the movable as it faces.
    if (dir == 0 || dir == movable.dir) return;
    movable.cardinalDir = CardinalForDir(movable.cardinalDir, dir);
    movable.dir = dir;
    // Without an appearance, the direction lives in the record alone.
    if (GetAppearance(movable.appearance))
        SetLocsAppearance(movable.self, SetAppearanceDirFlag(movable.appearance, dir));
}

void SetMovablePixelOffsets(Movable& movable, PixelOffsets offsets) {
    if (offsets == movable.pixelOffsets) return;
    movable.pixelOffsets = offsets;
    // The shown appearance has the old offsets in it, so it is emptied along with them.
    ClearAppearanceSlot(movable.shownAppearance);
    QueueMovedMovable(movable);
    BumpMovableChangeCounter(movable);
}

bool AddLayer(Value atom, Value layer, AppearanceId (*add)(AppearanceId, AppearanceId)) {
    // Worked out before the atom's own appearance is read, because turning a value into an overlay
    // can run script code.
    const AppearanceId added = GetOverlayAppearanceId(layer);
    return ChangeAtomAppearance(atom, [&](AppearanceId id) { return add(id, added); });
}

}  // namespace

void SetLocsAppearance(Value atom, AppearanceId id) {
    switch (ValueBaseKind(atom.tag)) {
        case ValueTag::kTurf: return SetTurfAppearance(id, atom.datum);
        case ValueTag::kObj: return SetMovableAppearance(GetObj(atom.datum), id, "bad obj");
        case ValueTag::kMob: return SetMovableAppearance(GetMob(atom.datum), id, "bad mob");
        case ValueTag::kArea: return SetAreaAppearance(atom.datum, id);
        case ValueTag::kClient: return SetClientAppearance(atom.datum, id);
        case ValueTag::kImage: return SetImageAppearance(atom.datum, id);
        default: InternalBugPrinter("Unexpected type in SetLocsAppearance() (%hu)\n", TagToByte(atom.tag));
    }
}

void SetTurfAppearance(AppearanceId id, TurfId turf) {
    const MapCell* cell = GetTurfCell(turf);
    if (!cell) return RuntimeError("bad turf");
    // The cell is copied, changed and stored as a whole, which leaves its other content as it was.
    CellContent content = *cell;
    // The exchange puts the new id in and hands out the old one, so this tells of the look that is
    // being replaced.
    const bool drewFar = DrawsFar(std::exchange(content.appearance, id));
    SetTurfCell(turf, content);
    // Either look is reason enough: a turf that stops drawing far must be marked just like one
    // that starts to.
    if (drewFar || DrawsFar(id)) MarkTurfChanged(turf);
    world.viewers->UpdateClientsSeeingLoc(turf);
}

void SetAtomIcon(Value atom, Value icon) {
    // Storing an icon object runs script code, which must be over before the atom's appearance is read.
    const Value resource = MakeRefValue(IconOfValue(icon), ValueTag::kResource);
    AtomSetter<SetAppearanceIcon>()(atom, resource);
}

void SetAtomScreenLoc(Value atom, StringId text) {
    // An image has no record of its own to keep its direction in, but its appearance.
    const Movable* movable = GetMovable(atom);
    const Appearance* present = movable ? nullptr : GetValueAppearance(atom);
    const uint8_t dir = movable ? movable->dir : present ? present->dir : 0;
    const bool changed =
        ChangeAtomAppearance(atom, [&](AppearanceId id) { return SetAppearanceScreenLoc(id, text, dir); });
    // Storing an appearance tells only of one that is on the screen, not of one that has just left it.
    if (changed && (text == kNoId || text == FixedName::kEmpty)) world.viewers->ScreenObjectChanged(atom);
}

void SetAtomAppearance(Value atom, Value source) {
    // A mutable appearance is applied as it stands, without the keeping of flags, verbs and
    // direction below.
    if (MutableAppearance* mutableSource = GetMutableAppearance(source))
        return ApplyMutableAppearance(atom, *mutableSource);
    const AppearanceId sourceId = GetShownAppearanceId(source);
    // A source that gives no appearance leaves the atom alone.
    if (sourceId == kNoId) return;
    // Holds the source's look until the end of the call, even if nothing else uses it any more.
    const OwnedValue heldSource(MakeAppearanceValue(sourceId));

    const Appearance present = CopyAppearance(GetValueAppearanceId(atom));
    Appearance next = CopyAppearance(sourceId);
    // A dense atom that takes the look of one that is not dense stays dense, and the other way
    // round. Its verbs and direction are kept in the same way.
    next.flags = next.flags.Without(kFlagsKeptByAtom) | (present.flags & kFlagsKeptByAtom);
    next.verbs = present.verbs;
    next.dir = present.dir;
    if (Movable* movable = GetMovable(atom)) {
        next.screenLoc = present.screenLoc;
        // The offsets move to the movable's record and are cleared in `next`.
        // `SetMovableAppearance` then finds none and does not split the appearance.
        SetMovablePixelOffsets(*movable, std::exchange(next.pixelOffsets, {}));
    } else if (atom.Is(ValueTag::kClient)) {
        SetClientPixelOffsets(atom.datum, std::exchange(next.pixelOffsets, {}));
    }
    SetLocsAppearance(atom, AddUniqueAppearance(std::move(next)));
}

void SetAtomDir(Value atom, uint8_t dir) {
    if (Movable* movable = GetMovable(atom)) return SetMovableDir(*movable, dir);
    // Turfs and areas have functions of their own for this, so they fall through here without
    // effect.
    if (atom.Is(ValueTag::kImage)) AtomSetter<SetAppearanceDirFlag>()(atom, dir);
}

void SetTurfDir(TurfId turf, uint8_t dir) {
    AtomSetter<SetAppearanceDir>()(MakeTurfValue(turf), dir);
}

void SetAreaDir(AreaId area, uint8_t dir) {
    AtomSetter<SetAppearanceDir>()(MakeRawValue(area, ValueTag::kArea), dir);
}

// The pointer to a member chooses the axis, so one function serves all of the offsets. A movable's
// other axes are kept by changing a copy of the whole set.
void SetAtomPixelOffset(Value atom, int16_t PixelOffsets::*axis, int16_t offset) {
    if (Movable* movable = GetMovable(atom)) {
        PixelOffsets offsets = movable->pixelOffsets;
        offsets.*axis = offset;
        return SetMovablePixelOffsets(*movable, offsets);
    }
    ChangeAtomAppearance(atom, [&](AppearanceId id) {
        return EditAppearance(id, [&](Appearance& copy) { copy.pixelOffsets.*axis = offset; });
    });
}

void SetClientPixelOffsets(ClientId id, PixelOffsets offsets) {
    ClientRecord* client = world.clients.Find(id);
    // An unknown client is passed over in silence here, while `SetClientAppearance` reports it as
    // an error.
    if (!client || client->pixelOffsets == offsets) return;
    client->pixelOffsets = offsets;
    ClearAppearanceSlot(client->compositeAppearance);
    world.viewers->ClientOffsetsChanged(id);
}

bool AddAtomOverlay(Value atom, Value overlay) {
    return AddLayer(atom, overlay, AddAppearanceOverlay);
}

bool AddAtomUnderlay(Value atom, Value underlay) {
    return AddLayer(atom, underlay, AddAppearanceUnderlay);
}

// The image is drawn at its `loc`, so that atom is marked as changed too.
void MarkImageChanged(Image& image) {
    image.isChanged = true;
    MarkAtomChanged(image.loc);
}

}  // namespace orvak::server
