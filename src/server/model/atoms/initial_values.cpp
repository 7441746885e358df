/*
 * Finds the value that a built-in var has by its type, whatever the object has been set to since.
 * It tries three sources in turn: the fields of the type's record, read as an appearance; the
 * type's hard vars, with a default for those it does not set; and values derived from the object,
 * its type or its pending location. Mob vars come last, as the fallback of the derived ones. The
 * order decides where `color` is found, since it can lie in either of the first two.
 */
#include "server/model/objects/initial_values.h"

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_vars.h"
#include "server/model/atoms/atom_readers.h"
#include "server/model/map/movable_geometry.h"
#include "server/model/objects/creation.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/types.h"
#include "server/model/values/strings.h"
#include "server/model/world/turfs.h"
#include "world_format/values/value_words.h"

namespace orvak::server {
namespace {

Value Number(auto number) {
    return MakeNumberValue(static_cast<float>(number));
}

/// Whether the type's record has a field for the var.
bool IsRecordVar(const Type& type, StringId name) {
    switch (name) {
        case FixedName::kName:
        case FixedName::kDesc:
        case FixedName::kSuffix:
        case FixedName::kText:
        case FixedName::kIcon:
        case FixedName::kIconState:
        case FixedName::kDir:
        case FixedName::kLayer:
        case FixedName::kMaptext:
        case FixedName::kMaptextX:
        case FixedName::kMaptextY:
        case FixedName::kMaptextWidth:
        case FixedName::kMaptextHeight:
        case FixedName::kOpacity:
        case FixedName::kDensity:
        case FixedName::kVisibility:
        case FixedName::kMouseDropZone:
        case FixedName::kMouseOpacity:
        case FixedName::kAppearanceFlags:
        case FixedName::kGender:
        case FixedName::kTransform: return true;
        // A colour counts as a field of the record only when the type has a matrix. A plain one is
        // left to the hard vars, where it defaults to null.
        default: return name == FixedName::kColor && type.colorMatrix;
    }
}

/// For a var that a type sets among its hard vars, what it is when the type does not.
std::optional<Value> HardVarDefault(const Type& type, StringId name) {
    switch (name) {
        // This default is not fixed, as the type's flags have a luminosity field of their own.
        case FixedName::kLuminosity: return Number(GetField(type.flags, AppearanceFlag::kLuminosityField));
        case FixedName::kMouseDropPointer: return Number(1);
        // Follows the world's tile size, so tiles 32 wide give a step size of 32.
        case FixedName::kStepSize: return Number(world.tile.iconWidth);
        case FixedName::kAlpha: return Number(ColRGBA::kOpaque);
        case FixedName::kInfraLuminosity:
        case FixedName::kInvisibility:
        case FixedName::kPixelX:
        case FixedName::kPixelY:
        case FixedName::kPixelZ:
        case FixedName::kPixelW:
        case FixedName::kPixelStepSize:
        case FixedName::kStepX:
        case FixedName::kStepY:
        case FixedName::kGlideSize:
        case FixedName::kBlendMode:
        case FixedName::kPlane:
        case FixedName::kVisFlags: return Number(0);
        case FixedName::kMouseOverPointer:
        case FixedName::kMouseDragPointer:
        case FixedName::kScreenLoc:
        case FixedName::kColor:
        case FixedName::kRenderSource:
        case FixedName::kRenderTarget: return kNullValue;
        default: return std::nullopt;
    }
}

// The list is the object's own id under another tag, so nothing is built. A type path has no such
// list and gives null.
Value VarsListOf(Value object) {
    switch (object.tag) {
        case ValueTag::kTurf: return {ValueTag::kTurfVars, object.datum};
        case ValueTag::kObj: return {ValueTag::kObjVars, object.datum};
        case ValueTag::kMob: return {ValueTag::kMobVars, object.datum};
        case ValueTag::kArea: return {ValueTag::kAreaVars, object.datum};
        case ValueTag::kClient: return {ValueTag::kClientVars, object.datum};
        case ValueTag::kImage: return {ValueTag::kImageVars, object.datum};
        case ValueTag::kDatum: return {ValueTag::kDatumVars, object.datum};
        default: return kNullValue;
    }
}

Value InitialCoordinate(Value object, int TurfPoint::*axis) {
    // A turf is its own place. Other objects are asked for the location they are about to be
    // created at.
    const auto point = TurfValueToXYZ(object.Is(ValueTag::kTurf) ? object : GetPendingInstanceLoc(object));
    // Points count from 0 and script coordinates from 1, so an x of 0 reads as 1. That leaves 0 to
    // mean no place.
    return Number(point ? (*point).*axis + 1 : 0);
}

Value InitialMobVar(Value object, StringId name) {
    const Mob* mob = GetMob(IdIfType(object, ValueTag::kMob));
    // Works for a mob, through the type it has now, and for a mob type given directly. Anything
    // else finds no record and reads as null.
    const MobTypeRecord* type = GetMobTypeRecord(mob ? mob->mobType : IdIfType(object, ValueTag::kMobType));
    if (!type) return kNullValue;
    switch (name) {
        // The sight flags also hold bits that belong to other vars, such as `see_infrared`, so
        // they are masked.
        case FixedName::kSight: return Number((type->sight & SightFlag::kSightVar).Bits());
        case FixedName::kSeeInfrared: return MakeTruthValue(type->sight.Has(SightFlag::kSeeInfraredVar));
        case FixedName::kSeeInDark: return Number(type->seeInDark);
        case FixedName::kSeeInvisible: return Number(type->seeInvisible);
        case FixedName::kKey: return MakeStringValue(type->key);
        case FixedName::kCkey: return MakeStringValue(InternCkeyOf(type->key));
        default: return kNullValue;
    }
}

Value InitialDerivedVar(Value object, TypeId typeId, const Type& type, StringId name) {
    switch (name) {
        // A type path is its own type, while an object gives the path of the type it was made
        // from.
        case FixedName::kType: return IsTypePathTag(object.tag) ? object : MakeTypePathValue(typeId);
        case FixedName::kParentType: return MakeTypePathValue(type.parent);
        case FixedName::kVars: return VarsListOf(object);
        case FixedName::kAppearance: return MakeAppearanceValue(GetTypeAppearance(typeId));
        case FixedName::kLoc: return GetPendingInstanceLoc(object);
        case FixedName::kX: return InitialCoordinate(object, &TurfPoint::x);
        case FixedName::kY: return InitialCoordinate(object, &TurfPoint::y);
        case FixedName::kZ: return InitialCoordinate(object, &TurfPoint::z);
        // The bounds are parsed from the hard vars anew for the text and for each of its parts, so
        // they agree with each other.
        case FixedName::kBounds: return BoundsText(ReadTypeBounds(type.hardVars));
        case FixedName::kBoundX: return Number(ReadTypeBounds(type.hardVars).pos.x);
        case FixedName::kBoundY: return Number(ReadTypeBounds(type.hardVars).pos.y);
        case FixedName::kBoundWidth: return Number(ReadTypeBounds(type.hardVars).size.w);
        case FixedName::kBoundHeight: return Number(ReadTypeBounds(type.hardVars).size.h);
        default: return InitialMobVar(object, name);
    }
}

}  // namespace

OwnedValue GetBuiltinInitialValue(Value object, StringId name) {
    const TypeId typeId = GetValueTypeId(object);
    const Type* type = GetTypeRecord(typeId);
    // A value without a type reads as null.
    if (!type) return {};
    // The result of `FindAppearanceVar` is used unchecked, so each name that `IsRecordVar` accepts
    // must be one it knows.
    if (IsRecordVar(*type, name)) return FindAppearanceVar(name)->read(AppearanceOfTypeRecord(*type));
    if (const std::optional<Value> fallback = HardVarDefault(*type, name)) {
        // What the type sets itself wins over the default.
        return OwnedValue(FindEncodedValue(IdArrayItems(type->hardVars), name).value_or(*fallback));
    }
    return OwnedValue(InitialDerivedVar(object, typeId, *type, name));
}

}  // namespace orvak::server
