// Where atoms and images are, what they hold, how they move, and what is a mob's alone.

#include "server/builtins/variables/var_table.h"
#include "server/model/atoms/particles.h"
#include "server/model/map/areas.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/objects/mob_links.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

using enum Receiver;

// Movables and images are the kinds whose loc and coordinates a script can write. Turfs and areas
// share the readers, but their rows in kVars refuse the write.
constexpr Receivers kPlaced = kMovables | kImage;
// Serves twice: as the version from which the separate sight rows exist, and in WriteSight as the
// version below which the sight bits also set seeInvisible.
constexpr uint32_t kSightVarsSince = 311;
constexpr uint32_t kPixelMovementSince = 490;

// Places.

OwnedValue ReadLoc(Value atom, StringId) {
    return OwnedValue(GetValueLoc(atom));
}

void WriteLoc(Value atom, StringId, Value loc) {
    SetAtomLoc(atom, loc);
}

// TurfPoint counts from zero and scripts count from one, so one is added on the way out: a point
// with x 0 reads as 1. The axis is a template argument, which lets x, y and z share this body and
// still give a plain function pointer for the table.
template <int TurfPoint::*kAxis>
OwnedValue ReadCoordinate(Value atom, StringId) {
    // An area is measured by its first turf. One without a turf gives an empty value, unlike other
    // atoms, which give 0.
    if (atom.Is(ValueTag::kArea)) {
        const auto point = TurfValueToXYZ(GetAreaFirstTurf(atom.datum));
        return point ? NumberResult((*point).*kAxis + 1) : OwnedValue();
    }
    // A turf is its own place, while anything else is asked for its loc. Having no point reads as
    // 0, which cannot be mistaken for a place because the first tile reads as 1.
    const auto point = TurfValueToXYZ(atom.Is(ValueTag::kTurf) ? atom : GetValueLoc(atom));
    return NumberResult(point ? (*point).*kAxis + 1 : 0);
}

// Changes one axis and keeps the other two, then moves the atom through SetAtomLoc just as a write
// to loc does. Setting x, y and z in turn is therefore three moves, not one.
template <int TurfPoint::*kAxis>
void WriteCoordinate(Value atom, StringId, Value value) {
    // An atom without a point starts from a default TurfPoint, so the axes that are not written
    // come from there.
    TurfPoint point = TurfValueToXYZ(GetValueLoc(atom)).value_or(TurfPoint{});
    // The clamp comes before the subtraction: 5 becomes 4, while 0 and negative numbers become -1,
    // a point before the first tile. What GetTurfAt gives for such a point decides where the atom
    // goes.
    point.*kAxis = FloatToU16Clamped(ValueToFloat(value)) - 1;
    SetAtomLoc(atom, GetTurfAt(point));
}

// Pixel movement.

template <float Movable::*kField>
OwnedValue ReadStep(Value movable, StringId) {
    return NumberResult(GetMovable(movable)->*kField);
}

// Reads take the field directly, but writes go through a setter of the movable's geometry, so do
// not replace this with a plain store.
template <void (*kSetter)(Value, float)>
void WriteStep(Value movable, StringId, Value value) {
    kSetter(movable, ValueToFloat(value));
}

void WriteStepSize(Value movable, StringId, Value value) {
    // The sign is dropped, so a step size of -4 is set as 4.
    SetMovableStepSize(movable, std::fabs(ValueToFloat(value)));
}

// One reader serves all four bound vars. The name picks the side, so a row that uses it must carry
// a name that GetBoundVar knows.
OwnedValue ReadBound(Value movable, StringId name) {
    return NumberResult(GetBoundVar(movable, name));
}

void WriteBound(Value movable, StringId name, Value value) {
    SetMovableBoundsVar(movable, name, ValueToFloat(value));
}

// Reads as text, whereas WriteBounds hands the raw value on for SetMovableBoundsValue to
// interpret.
OwnedValue ReadBounds(Value movable, StringId) {
    return OwnedValue(BoundsText(movable));
}

void WriteBounds(Value movable, StringId, Value value) {
    SetMovableBoundsValue(movable, value);
}

// Builds a new list at each read, so a script that changes the list does not move the atom.
OwnedValue ReadLocs(Value movable, StringId) {
    return NewList(CollectAtomLocs(movable));
}

// The movable stores a bare id, and the datum tag is put back here to make it a value.
OwnedValue ReadParticles(Value movable, StringId) {
    return OwnedValue(MakeRefValue(GetMovable(movable)->particles, ValueTag::kDatum));
}

// Also serves images, whose row has no reader. ReadBuiltinVar then falls through to GetVarValue
// for them.
void WriteParticles(Value movable, StringId, Value value) {
    SetAtomParticles(movable, value);
}

// Mobs.

template <StringId Mob::*kField>
OwnedValue ReadKey(Value mob, StringId) {
    return StringResult(GetMob(mob.datum)->*kField);
}

// Writes to key and to ckey both end here, so assigning ckey sets the key text too.
void WriteKey(Value mob, StringId, Value key) {
    SetMobKeyText(mob.datum, IdIfType(key, ValueTag::kString));
    // Checked after the change, because the change itself may leave usr deleted. It can throw, so
    // it stays the last step.
    StopProcIfUsrIsGone();
}

OwnedValue ReadClient(Value mob, StringId) {
    return OwnedValue(MakeRefValue(GetMob(mob.datum)->client, ValueTag::kClient));
}

// A client is handed over by its key: the mob is given the key text of that client, as if key had
// been written.
void WriteClient(Value mob, StringId, Value value) {
    // When no client is found the mob keeps its key, but the check of usr below still runs.
    if (const ClientRecord* client = world.clients.Find(IdIfType(value, ValueTag::kClient))) {
        SetMobKeyText(mob.datum, client->key);
    }
    StopProcIfUsrIsGone();
}

// The field also holds the flag behind see_infrared, so the value is masked to the bits of the
// sight var.
OwnedValue ReadSight(Value mob, StringId) {
    return NumberResult((GetMob(mob.datum)->sight & SightFlag::kSightVar).Bits());
}

void WriteSight(Value value, StringId, Value sight) {
    Mob& mob = *GetMob(value.datum);
    // Only the bits of the sight var are cleared before the new ones are added, so the other flags
    // in the field outlast the write.
    mob.sight = mob.sight.Without(SightFlag::kSightVar) | SightFlags::FromBits(FloatToU16Clamped(ValueToFloat(sight)));
    // Older worlds have no row for seeInvisible, so it follows the flag here and becomes 1 or 0.
    // In newer worlds the two are set apart from each other.
    if (WorldVersion() < kSightVarsSince) mob.seeInvisible = mob.sight.Has(SightFlag::kSeeInvisible);
}

// Builds a whole row for a level kept in one byte. Writes are clamped and not wrapped, so 300 is
// stored as 255.
template <uint8_t Mob::*kField>
constexpr BuiltinVar SightLevel(StringId name) {
    return {
        name, kMob, [](Value mob, StringId) { return NumberResult(GetMob(mob.datum)->*kField); },
        [](Value mob, StringId, Value level) { GetMob(mob.datum)->*kField = FloatToU8Clamped(ValueToFloat(level)); },
        kSightVarsSince};
}

OwnedValue ReadSeeInfrared(Value mob, StringId) {
    return NumberResult(GetMob(mob.datum)->sight.Has(SightFlag::kSeeInfraredVar));
}

// Kept as a single flag, so any true value is stored alike: after writing 5 the var reads as 1.
void WriteSeeInfrared(Value mob, StringId, Value value) {
    GetMob(mob.datum)->sight.Set(SightFlag::kSeeInfraredVar, ValueIsTrue(value));
}

// Stands in for RefuseWrite, which would call the mob an atom in its message.
void RefuseGroup(Value, StringId, Value) {
    RuntimeError("Cannot write to mob.group.");
}

// A row gives the name, the kinds it applies to, the reader, the writer and the first version that
// has it, which may be left out. A name may have several rows as long as their kinds differ. The
// special lists need a row for each kind because the list's tag depends on it. Kinds without a
// row, such as areas for vis_contents, fall back on GetVarValue and SetObjVar.
constexpr BuiltinVar kVars[] = {
    {FixedName::kLoc, kPlaced, ReadLoc, WriteLoc},
    {FixedName::kX, kPlaced, ReadCoordinate<&TurfPoint::x>, WriteCoordinate<&TurfPoint::x>},
    {FixedName::kY, kPlaced, ReadCoordinate<&TurfPoint::y>, WriteCoordinate<&TurfPoint::y>},
    {FixedName::kZ, kPlaced, ReadCoordinate<&TurfPoint::z>, WriteCoordinate<&TurfPoint::z>},
    {FixedName::kLoc, {kTurf, kArea}, ReadLoc, RefuseWrite},
    {FixedName::kX, {kTurf, kArea}, ReadCoordinate<&TurfPoint::x>, RefuseWrite},
    {FixedName::kY, {kTurf, kArea}, ReadCoordinate<&TurfPoint::y>, RefuseWrite},
    {FixedName::kZ, {kTurf, kArea}, ReadCoordinate<&TurfPoint::z>, RefuseWrite},

    {FixedName::kVerbs, kTurf, ReadSpecialList<ValueTag::kTurfVerbs>, RefuseWrite},
    {FixedName::kVerbs, kObj, ReadSpecialList<ValueTag::kObjVerbs>, RefuseWrite},
    {FixedName::kVerbs, kMob, ReadSpecialList<ValueTag::kMobVerbs>, RefuseWrite},
    {FixedName::kVerbs, kArea, ReadSpecialList<ValueTag::kAreaVerbs>, RefuseWrite},
    {FixedName::kVerbs, kImage, ReadSpecialList<ValueTag::kImageVerbs>, RefuseWrite},
    {FixedName::kContents, kTurf, ReadSpecialList<ValueTag::kTurfContents>, WriteSpecialList},
    {FixedName::kContents, kObj, ReadSpecialList<ValueTag::kObjContents>, WriteSpecialList},
    {FixedName::kContents, kMob, ReadSpecialList<ValueTag::kMobContents>, WriteSpecialList},
    {FixedName::kContents, kArea, ReadSpecialList<ValueTag::kAreaContents>, WriteSpecialList},
    {FixedName::kContents, kImage, ReadSpecialList<ValueTag::kImageContents>, WriteSpecialList},
    {FixedName::kOverlays, kTurf, ReadSpecialList<ValueTag::kTurfOverlays>, WriteSpecialList},
    {FixedName::kOverlays, kObj, ReadSpecialList<ValueTag::kObjOverlays>, WriteSpecialList},
    {FixedName::kOverlays, kMob, ReadSpecialList<ValueTag::kMobOverlays>, WriteSpecialList},
    {FixedName::kOverlays, kArea, ReadSpecialList<ValueTag::kAreaOverlays>, WriteSpecialList},
    {FixedName::kOverlays, kImage, ReadSpecialList<ValueTag::kImageOverlays>, WriteSpecialList},
    {FixedName::kUnderlays, kTurf, ReadSpecialList<ValueTag::kTurfUnderlays>, WriteSpecialList},
    {FixedName::kUnderlays, kObj, ReadSpecialList<ValueTag::kObjUnderlays>, WriteSpecialList},
    {FixedName::kUnderlays, kMob, ReadSpecialList<ValueTag::kMobUnderlays>, WriteSpecialList},
    {FixedName::kUnderlays, kArea, ReadSpecialList<ValueTag::kAreaUnderlays>, WriteSpecialList},
    {FixedName::kUnderlays, kImage, ReadSpecialList<ValueTag::kImageUnderlays>, WriteSpecialList},
    {FixedName::kVisContents, kTurf, ReadSpecialList<ValueTag::kTurfVisContents>, WriteSpecialList, 512},
    {FixedName::kVisContents, kObj, ReadSpecialList<ValueTag::kObjVisContents>, WriteSpecialList, 512},
    {FixedName::kVisContents, kMob, ReadSpecialList<ValueTag::kMobVisContents>, WriteSpecialList, 512},
    {FixedName::kVisContents, kImage, ReadSpecialList<ValueTag::kImageVisContents>, WriteSpecialList, 512},
    {FixedName::kVisLocs, kTurf, ReadSpecialList<ValueTag::kTurfVisLocs>, WriteSpecialList, 512},
    {FixedName::kVisLocs, kObj, ReadSpecialList<ValueTag::kObjVisLocs>, WriteSpecialList, 512},
    {FixedName::kVisLocs, kMob, ReadSpecialList<ValueTag::kMobVisLocs>, WriteSpecialList, 512},

    {FixedName::kStepX, kMovables, ReadStep<&Movable::stepX>, WriteStep<SetMovableStepX>, kPixelMovementSince},
    {FixedName::kStepY, kMovables, ReadStep<&Movable::stepY>, WriteStep<SetMovableStepY>, kPixelMovementSince},
    {FixedName::kStepSize, kMovables, ReadStep<&Movable::stepSize>, WriteStepSize, kPixelMovementSince},
    {FixedName::kBounds, kMovables, ReadBounds, WriteBounds, kPixelMovementSince},
    {FixedName::kBoundX, kMovables, ReadBound, WriteBound, kPixelMovementSince},
    {FixedName::kBoundY, kMovables, ReadBound, WriteBound, kPixelMovementSince},
    {FixedName::kBoundWidth, kMovables, ReadBound, WriteBound, kPixelMovementSince},
    {FixedName::kBoundHeight, kMovables, ReadBound, WriteBound, kPixelMovementSince},
    {FixedName::kLocs, kMovables, ReadLocs, RefuseWrite, kPixelMovementSince},
    {FixedName::kParticles, kMovables, ReadParticles, WriteParticles, 514},
    {FixedName::kParticles, kImage, nullptr, WriteParticles, 514},

    {FixedName::kKey, kMob, ReadKey<&Mob::key>, WriteKey},
    {FixedName::kCkey, kMob, ReadKey<&Mob::ckey>, WriteKey},
    {FixedName::kClient, kMob, ReadClient, WriteClient},
    {FixedName::kSight, kMob, ReadSight, WriteSight},
    SightLevel<&Mob::seeInDark>(FixedName::kSeeInDark),
    SightLevel<&Mob::seeInvisible>(FixedName::kSeeInvisible),
    {FixedName::kSeeInfrared, kMob, ReadSeeInfrared, WriteSeeInfrared, kSightVarsSince},
    {FixedName::kGroup, kMob, ReadSpecialList<ValueTag::kMobGroup>, RefuseGroup},
};

}  // namespace

// The rows are constexpr, so they are ready even if kVarTable, a static of another source file, is
// built before other statics are initialised. Keep them so when adding rows.
VarRows AtomVars() {
    return kVars;
}

}  // namespace orvak::server
