// The vars that lie in an appearance: of atoms, of images and, for reading, of appearance values.

#include "server/builtins/variables/var_table.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_vars.h"
#include "server/model/appearances/atom_appearance.h"
#include "server/model/atoms/atom_readers.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/tables/lists.h"
#include "server/model/tables/small_records.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

using enum Receiver;

constexpr Receivers kLookers = kAtoms | kImage | kAppearance;
constexpr Receivers kGround{kTurf, kArea};

// A lookup that yields nothing reads as null, not as an error.
OwnedValue ReadLook(Value object, StringId name) {
    return GetAtomAppearanceVar(object, name).value_or(OwnedValue());
}

void WriteLook(Value atom, StringId name, Value value) {
    // The result is used without a check, so a row may take WriteLook only if FindAppearanceVar
    // knows its name.
    const AppearanceVar::Write write = FindAppearanceVar(name)->write;
    // The lambda changes a copy, and the atom then takes the id that EditAppearance returns.
    // Editing in place would change the look of whatever else holds the same id.
    ChangeAtomAppearance(
        atom, [&](AppearanceId id) { return EditAppearance(id, [&](Appearance& copy) { write(copy, value); }); });
}

// Fits a setter that takes only an atom and a value to the three-argument shape of a row. The
// setter is a template argument, so the result is a plain function pointer that a constexpr table
// can hold.
template <const auto& kSetter>
void WriteWith(Value atom, StringId, Value value) {
    kSetter(atom, value);
}

template <int16_t PixelOffsets::*kAxis>
void WritePixelOffset(Value atom, StringId, Value value) {
    // Clamped, not wrapped: 40000 is stored as 32767.
    SetAtomPixelOffset(atom, kAxis, FloatToInt16Clamped(ValueToFloat(value)));
}

// Reads the direction from the movable's own record, where turfs and areas read theirs through
// ReadLook.
OwnedValue ReadMovableDir(Value movable, StringId) {
    return NumberResult(GetMovable(movable)->dir);
}

void WriteMovableDir(Value movable, StringId, Value value) {
    SetAtomDir(movable, FloatToU8Clamped(ValueToFloat(value)));
}

void WriteGroundDir(Value ground, StringId, Value value) {
    // Clamps to 16 bits and then keeps the low 8, so 300 becomes 44 here, while WriteMovableDir
    // clamps the same 300 to 255.
    const auto dir = static_cast<uint8_t>(FloatToU16Clamped(ValueToFloat(value)));
    ground.Is(ValueTag::kTurf) ? SetTurfDir(ground.datum, dir) : SetAreaDir(ground.datum, dir);
}

void WriteScreenLoc(Value movable, StringId, Value value) {
    SetAtomScreenLoc(movable, IdIfType(value, ValueTag::kString));
}

// Wraps the id of the appearance that the object shows now. Since edits produce an id anew, a
// value read earlier does not follow later changes of the object.
OwnedValue ReadAppearance(Value object, StringId) {
    return OwnedValue(MakeAppearanceValue(GetShownAppearanceId(object)));
}

// Hands out a reference record made for the object, not a list copied from its filters.
OwnedValue ReadFilters(Value object, StringId) {
    return OwnedValue(AllocRefRecord(object));
}

/// An appearance value cannot change, so its lists are plain copies.
template <IdArrayId PlainAppearanceFields::*kArray, ValueTag kTag>
OwnedValue IdArrayToList(Value appearance, StringId) {
    // The array holds bare ids, so the tag that turns them into values comes from the template
    // argument and must match what the field holds: procs for verbs, appearances for overlays and
    // underlays.
    std::vector<Value> items;
    for (const uint32_t id : IdArrayItems(CopyAppearance(appearance.datum).*kArray))
        items.push_back(MakeRefValue(id, kTag));
    return NewList(items);
}

// A row for the whole of kLookers that reads through ReadLook. Only the version and the write
// function differ between such rows; a var that some kinds lack, or read in another way, needs a
// row written out in full.
constexpr BuiltinVar Look(StringId name, uint32_t sinceVersion = 0, BuiltinVar::Write write = WriteLook) {
    return {name, kLookers, ReadLook, write, sinceVersion};
}

// A name can have several rows, so the receivers count as much as the name: dir stands once for
// kLookers and again for movables and for turfs and areas, with functions of their own. A new row
// must suit its receivers, since WriteMovableDir, for one, is not meant for a turf.
constexpr BuiltinVar kVars[] = {
    Look(FixedName::kName),
    Look(FixedName::kDesc),
    Look(FixedName::kSuffix),
    Look(FixedName::kText),
    Look(FixedName::kIcon, 0, WriteWith<SetAtomIcon>),
    Look(FixedName::kIconState),
    Look(FixedName::kVisibility),
    Look(FixedName::kLuminosity),
    Look(FixedName::kOpacity),
    Look(FixedName::kDensity),
    Look(FixedName::kGender),
    Look(FixedName::kLayer),
    Look(FixedName::kMouseOverPointer, 306),
    Look(FixedName::kMouseDragPointer, 306),
    Look(FixedName::kMouseDropPointer, 306),
    Look(FixedName::kMouseDropZone, 306),
    Look(FixedName::kInvisibility, 311),
    Look(FixedName::kInfraLuminosity, 311),
    Look(FixedName::kAnimateMovement, 311),
    Look(FixedName::kMouseOpacity, 311),
    Look(FixedName::kScreenLoc, 311, WriteScreenLoc),
    Look(FixedName::kPixelX, 318, WritePixelOffset<&PixelOffsets::x>),
    Look(FixedName::kPixelY, 318, WritePixelOffset<&PixelOffsets::y>),
    Look(FixedName::kPixelZ, 455, WritePixelOffset<&PixelOffsets::z>),
    Look(FixedName::kPixelW, 511, WritePixelOffset<&PixelOffsets::w>),
    Look(FixedName::kOverride, 482),
    Look(FixedName::kMaptext, 494),
    Look(FixedName::kMaptextWidth, 494),
    Look(FixedName::kMaptextHeight, 494),
    Look(FixedName::kMaptextX, 508),
    Look(FixedName::kMaptextY, 508),
    Look(FixedName::kTransform, 500),
    Look(FixedName::kAlpha, 500),
    Look(FixedName::kColor, 500, WriteWith<SetAtomColor>),
    Look(FixedName::kBlendMode, 501),
    Look(FixedName::kPlane, 509),
    Look(FixedName::kAppearanceFlags, 509),
    Look(FixedName::kRenderSource, 513),
    Look(FixedName::kRenderTarget, 513),
    Look(FixedName::kDir, 0, WriteMovableDir),

    {FixedName::kDir, kMovables, ReadMovableDir, WriteMovableDir},
    {FixedName::kDir, kGround, ReadLook, WriteGroundDir},
    {FixedName::kScreenLoc, kGround, ReadLook, RefuseWrite, 311},
    {FixedName::kOverride, {kImage, kAppearance}, ReadLook, WriteLook},
    {FixedName::kPixelStepSize, kLookers.Without(kGround), ReadLook, WriteLook, 318},
    {FixedName::kGlideSize, kLookers.Without(kGround), ReadLook, WriteLook, 490},
    {FixedName::kVisFlags, kMovables | kTurf | kImage, ReadLook, WriteLook, 513},
    {FixedName::kAppearance, kLookers, ReadAppearance, WriteWith<SetAtomAppearance>, 508},
    {FixedName::kFilters, kLookers, ReadFilters, WriteWith<SetAtomFilters>, 512},

    {FixedName::kVerbs, kAppearance, IdArrayToList<&Appearance::verbs, ValueTag::kProc>, nullptr},
    {FixedName::kOverlays, kAppearance, IdArrayToList<&Appearance::overlays, ValueTag::kAppearance>, nullptr},
    {FixedName::kUnderlays, kAppearance, IdArrayToList<&Appearance::underlays, ValueTag::kAppearance>, nullptr},
};

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run.
VarRows LookVars() {
    return kVars;
}

}  // namespace orvak::server
