/*
 * Makes datums, atoms and images from a type, a map slot or a resource reference, and runs their
 * script setup in a fixed order. For an obj or mob a record is added and filled with native
 * defaults, the type's init proc and builtin values follow, then the init proc of the map slot,
 * and at last `New`. Turfs are not added but change type in place. Script code may run in between,
 * so values that are still needed are rooted. Map slots keep a state, which decides when their
 * object is made again.
 */
#include "server/model/objects/creation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_setters.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/map/areas.h"
#include "server/model/map/atom_geometry.h"
#include "server/model/map/locations.h"
#include "server/model/objects/mob_links.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/loaded_values.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

using namespace fixed_names;

// The vars whose type values ApplyBuiltinVarInits writes to a fresh object, in one list for each
// kind of holder.
constexpr StringId kClientInits[] = {kLazyEye,     kTickLag, kView,   kPreloadRsc, kScreen, kDefaultVerbCategory,
                                     kPerspective, kPixelX,  kPixelY, kEdgeLimit,  kPixelZ, kFps,
                                     kPixelW};
constexpr StringId kMovableInits[] = {kBounds, kLocs,   kStepX,      kStepY,      kStepSize,
                                      kBoundX, kBoundY, kBoundWidth, kBoundHeight};
constexpr StringId kVisibleInits[] = {kAlpha, kColor, kBlendMode, kPlane, kAppearanceFlags};

// A client is matched against its own list alone. The other two lists share no name, so the early
// return for a movable's var hides nothing from the last line.
bool IsWrittenAtCreation(StringId name, ValueTag kind) {
    const auto isIn = [name](std::span<const StringId> names) { return std::ranges::count(names, name) != 0; };
    if (kind == ValueTag::kClient) return isIn(kClientInits);
    if (isIn(kMovableInits)) return IsMovableTag(kind);
    return isIn(kVisibleInits) && (IsAtomTag(kind) || kind == ValueTag::kImage);
}

/// The last value that the type or an ancestor gives each var, ancestors first.
std::vector<KeyedValue> CollectBuiltinVarInits(const Type& type) {
    std::vector<KeyedValue> inits;
    // Walks from the type up to its ancestors, and through each one's own list from the back, so
    // that the first value met for a name is the one that counts. With parent {alpha 1, color 2}
    // and child {alpha 5} this collects alpha 5, color 2, and the reversal gives color 2, alpha 5.
    for (const Type* owner = &type; owner; owner = GetTypeRecord(owner->parent)) {
        const std::vector<KeyedValue> own = DecodeKeyedValues(IdArrayItems(owner->hardVars));
        for (auto init = own.rbegin(); init != own.rend(); ++init) {
            if (std::ranges::count(inits, init->key, &KeyedValue::key) == 0) inits.push_back(*init);
        }
    }
    std::ranges::reverse(inits);
    // Obj and client together cover all three name lists, so the result fits every kind of object
    // and can be kept on the type. Since this runs after the search, a child's value that is
    // dropped here still hides its ancestor's.
    std::erase_if(inits, [](const KeyedValue& init) {
        const bool isWritten =
            IsWrittenAtCreation(init.key, ValueTag::kObj) || IsWrittenAtCreation(init.key, ValueTag::kClient);
        return !isWritten || AsLoadedConstant(init.value) != init.value;
    });
    return inits;
}

void RunInitProc(Value usr, ProcId proc, Value object) {
    if (proc != kNoId && !object.IsNull()) CallProcWithArgs(usr, kServerCall, proc, 0, object);
}

void RunInstanceInitProc(Value usr, uint32_t mapInstance, Value object) {
    if (mapInstance == kNoId || mapInstance >= world.mapInstances.size()) return;
    if (const ResourceRef* ref = GetResourceRef(world.mapInstances[mapInstance].resourceRef)) {
        RunInitProc(usr, ref->initProc, object);
    }
}

uint16_t NextMovableSerial() {
    // A count that reaches kNoId starts again at 1. Serials have 16 bits, so they repeat in a long
    // game.
    if (++world.lastMovableSerial == kNoId) world.lastMovableSerial = 1;
    return world.lastMovableSerial;
}

/// The pixel offsets of the type's appearance move into the record.
void TakeTypeAppearance(Movable& movable) {
    const AppearanceId id = GetTypeAppearance(movable.type);
    const Appearance* appearance = GetAppearance(id);
    if (!appearance || appearance->pixelOffsets.IsClear()) return SetAppearanceSlot(movable.appearance, id);

    // The record ends up with the bare appearance and the offsets apart, while shownAppearance
    // keeps the type's own, which has both in one. shownFor holds the bare appearance that it goes
    // with.
    movable.pixelOffsets = appearance->pixelOffsets;
    SetAppearanceSlot(movable.shownAppearance, id);
    SetAppearanceSlot(movable.appearance, SetAppearancePixelOffsets(id, PixelOffsets()));
    SetAppearanceSlot(movable.shownFor, movable.appearance);
}

// The type must have a record, which both callers check before they add theirs. TakeTypeAppearance
// reads movable.type, so it runs after that field is set.
OwnedValue SetUpMovable(Movable& movable, Value self, TypeId type, uint32_t mapInstance) {
    movable.self = self;
    movable.type = type;
    movable.mapInstance = mapInstance;
    movable.serial = NextMovableSerial();
    movable.iconStartTime = world.time;
    movable.bounds = world.tile.TileBounds();
    movable.stepSize = static_cast<float>(world.tile.iconWidth);
    movable.dir = GetTypeRecord(type)->dir;
    movable.cardinalDir = CardinalForDir(orvak::kSouth, movable.dir);
    TakeTypeAppearance(movable);
    return OwnedValue::Adopt(self);
}

/// A mob that a player is in keeps its key; one that stands empty loses it to the new mob.
void GiveTypeKey(Value value, StringId key) {
    Mob* mob = GetMob(IdIfType(value, ValueTag::kMob));
    const StringId ckey = InternCkeyOf(key);
    // Keeps the interned text alive until a mob's field holds it.
    const OwnedValue heldCkey(MakeStringValue(ckey));
    if (!mob || StringText(ckey).empty()) return;

    const Mob* holder = GetMob(FindMobByCkey(ckey));
    if (!holder) {
        AssignStringId(mob->key, key);
        // Takes the old ckey, so it comes before the assignment.
        NoteMobCkey(mob->Id(), mob->ckey, ckey);
        AssignStringId(mob->ckey, ckey);
    } else if (holder->client == kNoId) {
        SetMobKeyText(mob->Id(), key);
    }
}

OwnedValue HoldArea(AreaId area) {
    return OwnedValue(MakeRefValue(area, ValueTag::kArea));
}

OwnedValue CreateAreaInstance(Value usr, TypeId type, Value loc) {
    if (ValueIsFalse(loc)) return HoldArea(NewArea(usr, type));
    // Placing the turf may run script code, so the area is read from the rooted turf afterwards.
    const RootedValue turf(loc);
    PlaceTurfInAreaType(usr, type, loc);
    return HoldArea(GetAreaIdOf(turf.Get()));
}

bool TryPendingInstance(uint32_t index) {
    // The index goes along as mapInstance, which ties a new movable to its slot. A false result
    // counts as a failed attempt.
    const MapInstance instance = world.mapInstances[index];
    return ValueIsTrue(CreateFromResourceRef(kNullValue, instance.resourceRef, instance.loc, index).Get());
}

}  // namespace

OwnedValue CreateInstance(Value usr, Value type, std::span<const Value> args, uint32_t mapInstance) {
    const Value loc = args.empty() ? kNullValue : args.front();
    if (type.Is(ValueTag::kAreaType)) return CreateAreaInstance(usr, type.datum, loc);

    RootedValue made(CreateInstanceNoNew(usr, type, loc, mapInstance));
    if (type.Is(ValueTag::kImageType) && MakesMutableAppearances(type.datum)) return made.Take();
    // A mob made without a usr is its own usr in `New`.
    CallNewProc(made->Is(ValueTag::kMob) && ValueIsFalse(usr) ? made.Get() : usr, made.Get(), args);
    return made.Take();
}

OwnedValue CreateInstanceNoNew(Value usr, Value type, Value loc, uint32_t mapInstance) {
    switch (type.tag) {
        case ValueTag::kDatumType: return NewDatum(usr, type.datum, mapInstance);
        case ValueTag::kObjType: return NewObj(usr, type.datum, loc, mapInstance);
        case ValueTag::kMobType: return NewMob(usr, type.datum, loc, mapInstance);
        case ValueTag::kTurfType: {
            // The turf is retyped where it stands, so the answer is loc itself, or null when that
            // is not on the map.
            RootedValue turf(loc);
            SetTurfType(usr, type.datum, loc);
            return IsTurfOnMap(turf.Get()) ? turf.Take() : OwnedValue();
        }
        case ValueTag::kAreaType:
            return HoldArea(ValueIsTrue(loc) ? FindOrCreateAreaOfType(usr, type.datum, loc).id
                                             : CreateAreaRecord(usr, type.datum));
        case ValueTag::kImageType: {
            // A type of mutable appearances starts from the look of loc; a plain image takes that
            // of its type.
            const bool copiesLoc = MakesMutableAppearances(type.datum);
            return NewImage(copiesLoc ? GetShownAppearanceId(loc) : GetTypeAppearance(type.datum), type.datum, loc);
        }
        default: return {};
    }
}

OwnedValue CreateFromResourceRef(Value usr, ResourceRefId id, Value loc, uint32_t mapInstance) {
    constexpr uint32_t kVersionOfPixelMovement = 490;
    const ResourceRef* ref = GetResourceRef(id);
    if (!ref) return {};

    const bool isOnMap = mapInstance != kNoId;
    RootedValue place(loc);
    // With a map slot, the slot's init proc runs inside NewDatum, NewObj or NewMob, and so before
    // `New`. Without one no `New` is called from here, and the init proc runs below.
    RootedValue made(isOnMap ? CreateInstance(usr, ref->type, {&place.Slot(), 1}, mapInstance)
                             : CreateInstanceNoNew(usr, ref->type, loc));
    if (!isOnMap) RunInitProc(usr, ref->initProc, made.Get());
    if (WorldVersion() >= kVersionOfPixelMovement) NormaliseMovableStep(made.Get());
    return made.Take();
}

OwnedValue NewDatum(Value usr, TypeId type, uint32_t mapInstance) {
    Type* record = GetTypeRecord(type);
    RootedValue made(OwnedValue::Adopt(AddDatumRecord(type, record)));
    if (record && !made->IsNull()) {
        RunInitProc(usr, record->initProc, made.Get());
        RunInstanceInitProc(usr, mapInstance, made.Get());
    }
    return made.Take();
}

OwnedValue NewObj(Value usr, TypeId type, Value loc, uint32_t mapInstance) {
    if (!GetTypeRecord(type)) return {};
    const auto [id, obj] = world.objs.Add();
    if (!obj) return {};

    RootedValue made(SetUpMovable(*obj, {ValueTag::kObj, id}, type, mapInstance));
    // An obj moves before its init procs run and a mob after them, which is why NewMob has to keep
    // loc rooted and this does not.
    MoveMovableTo(made.Get(), loc);
    RunTypeInitProc(usr, made.Get(), type);
    ApplyBuiltinVarInits(made.Get(), type);
    RunInstanceInitProc(usr, mapInstance, made.Get());
    return made.Take();
}

OwnedValue NewMob(Value usr, MobTypeId mobTypeId, Value loc, uint32_t mapInstance) {
    const MobTypeRecord* mobType = GetMobTypeRecord(mobTypeId);
    if (!mobType || !GetTypeRecord(mobType->type)) return {};
    const auto [id, mob] = world.mobs.Add();
    if (!mob) return {};
    mob->mobType = mobTypeId;
    mob->sight = mobType->sight;
    mob->seeInDark = mobType->seeInDark;
    mob->seeInvisible = mobType->seeInvisible;

    const RootedValue place(loc);
    RootedValue made(SetUpMovable(*mob, {ValueTag::kMob, id}, mobType->type, mapInstance));
    RunTypeInitProc(usr, made.Get(), mobType->type);
    ApplyBuiltinVarInits(made.Get(), mobType->type);
    MoveMovableTo(made.Get(), place.Get());
    RunInstanceInitProc(usr, mapInstance, made.Get());
    GiveTypeKey(made.Get(), mobType->key);
    return made.Take();
}

bool MakesMutableAppearances(TypeId type) {
    const Type* record = GetTypeRecord(type);
    return record && record->typeFlags.HasAll({TypeFlag::kImage, TypeFlag::kSpecial});
}

OwnedValue NewImage(AppearanceId appearance, TypeId type, Value loc) {
    const auto [id, image] = world.images.Add();
    if (!image) return {};
    image->type = type;
    image->iconStartTime = world.time;
    SetAppearanceSlot(image->appearance, appearance);
    if (MakesMutableAppearances(type)) image->mutableAppearance = std::make_unique<MutableAppearance>(appearance);
    // Only an atom can be the loc; any other value leaves the image without one.
    SetImageLoc(id, IsAtomTag(loc.tag) ? loc : kNullValue);

    RootedValue made(OwnedValue::Adopt({ValueTag::kImage, id}));
    RunTypeInitProc(kNullValue, made.Get(), type);
    return made.Take();
}

void CallNewProc(Value usr, Value object, std::span<const Value> args) {
    Type* type = GetTypeRecord(GetValueTypeId(object));
    if (type && GetTypeProcGroups(*type).hasNew) CallProcByName(usr, kServerCall, kNew, object, args);
}

void RunTypeInitProc(Value usr, Value object, TypeId type) {
    if (const Type* record = GetTypeRecord(type)) RunInitProc(usr, record->initProc, object);
}

void ApplyBuiltinVarInits(Value object, TypeId typeId) {
    Type* type = GetTypeRecord(typeId);
    if (!type) return;
    // Collected once for each type, on first use, and not renewed here when hardVars change later.
    if (!type->builtinVarInits) type->builtinVarInits = CollectBuiltinVarInits(*type);
    for (const auto& [name, value] : *type->builtinVarInits) {
        // The kept list covers all kinds of object, so each name is checked again for this one. An
        // obj skips kTickLag, for example, which is for clients.
        if (IsWrittenAtCreation(name, object.tag)) WriteBuiltinVar(object, name, value);
    }
}

// Each call moves a slot on by one step: a slot two above kPending is counted down by the first
// two calls and made by the third. After a failed attempt it is pending again, and the next call
// retries.
void CreatePendingMapInstances() {
    for (uint32_t index = 0; index < world.mapInstances.size(); ++index) {
        MapInstance& instance = world.mapInstances[index];
        if (instance.resourceRef == kNoId || !IsTurfOnMap(instance.loc)) continue;
        if (instance.state > MapInstance::kPending) {
            --instance.state;
        } else if (instance.state == MapInstance::kPending) {
            // Its `New` may call `Repop`.
            instance.state = MapInstance::kCreated;
            if (!TryPendingInstance(index)) instance.state = MapInstance::kPending;
        }
    }
}

// A movable answers with the place that its map slot names, wherever it stands now. One that was
// not made from the map gives null.
Value GetPendingInstanceLoc(Value atom) {
    if (atom.Is(ValueTag::kTurf)) return GetValueLoc(atom);
    const Movable* movable = GetMovable(atom);
    const bool isFromMap = movable && movable->mapInstance != kNoId && movable->mapInstance < world.mapInstances.size();
    return isFromMap ? world.mapInstances[movable->mapInstance].loc : kNullValue;
}

}  // namespace orvak::server
