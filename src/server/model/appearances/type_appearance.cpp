/*
 * Builds the interned appearance of a type and keeps its id in the type's record, so later calls
 * only read it. The fields of the record come first, then the type's keyed vars are written over
 * them, and the verbs of the whole ancestry are gathered last. A pointer var can lead back into
 * `GetTypeAppearance` for another type. The flag in `world` ends that recursion and also keeps the
 * partial result out of the type's record.
 */
#include <vector>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/appearance_setters.h"
#include "server/model/appearances/appearance_vars.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/strings.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"
#include "world_format/values/value_words.h"

namespace orvak::server {
namespace {

/// A type that serves as a pointer is taken without pointers of its own, or one that points at itself would never end.
void SetTypePointer(Appearance& appearance, MousePointer which, Value pointer) {
    // The exchange returns the old flag, so an inner call leaves without touching the pointers,
    // and only the outermost one clears the flag. If A has B as its pointer and B has A, B is
    // built without pointers and A is not entered again.
    if (std::exchange(world.isBuildingPointerAppearance, true)) return;
    appearance.pointers[which] = pointer;
    appearance.pointerAppearances[which] = GetValueAppearanceId(pointer);
    world.isBuildingPointerAppearance = false;
}

// Null means white, and text that gives no colour changes nothing. The alpha already there is
// kept, so `alpha` and `color` may come in either order: with alpha 128, red becomes red at 128.
// An alpha within the text is dropped.
void SetTypeColor(Appearance& appearance, Value value) {
    const auto color = value.IsNull() ? kOpaqueWhite : StringToRGBA(StringText(IdIfType(value, ValueTag::kString)));
    if (color) appearance.color = color->WithAlpha(appearance.color.a);
}

// A name without a case is passed over, even if the var table knows it.
void ApplyHardVar(Appearance& appearance, StringId name, Value value) {
    const auto write = [&] {
        if (const AppearanceVar* var = FindAppearanceVar(name)) var->write(appearance, value);
    };
    switch (name) {
        case FixedName::kMousePointerIcon:
        case FixedName::kMouseOverPointer: return SetTypePointer(appearance, kOverPointer, value);
        case FixedName::kMouseDragPointer: return SetTypePointer(appearance, kDragPointer, value);
        case FixedName::kMouseDropPointer: return SetTypePointer(appearance, kDropPointer, value);
        case FixedName::kFilters: return SetFilters(appearance, value);
        case FixedName::kScreenLoc:
            if (value == kEmptyTextValue) value = kNullValue;
            return write();
        case FixedName::kInvisibility:  // The type's flags say whether it is visible.
            // Out-of-range numbers stop at the limits of a signed byte, so 200 becomes 127.
            appearance.invisibility = FloatToInt8Clamped(ValueToFloat(value));
            return;
        case FixedName::kGlideSize:
            if (WorldVersion() >= kGlideSizeVersion) write();
            return;
        case FixedName::kAlpha:
            // A colour matrix was taken from the type record before any of these vars, and it wins
            // over both `alpha` and `color`.
            if (!appearance.colorMatrix) write();
            return;
        case FixedName::kColor:
            if (!appearance.colorMatrix) SetTypeColor(appearance, value);
            return;
        case FixedName::kLuminosity:
        case FixedName::kInfraLuminosity:
        case FixedName::kPixelX:
        case FixedName::kPixelY:
        case FixedName::kPixelZ:
        case FixedName::kPixelW:
        case FixedName::kPixelStepSize:
        case FixedName::kMaptextX:
        case FixedName::kMaptextY:
        case FixedName::kMaptextWidth:
        case FixedName::kMaptextHeight:
        case FixedName::kBlendMode:
        case FixedName::kPlane:
        case FixedName::kAppearanceFlags:
        case FixedName::kRenderSource:
        case FixedName::kRenderTarget:
        case FixedName::kVisFlags: return write();
    }
}

/// The type's own verbs first, then each ancestor's.
IdArrayId InheritedVerbs(const Type& type) {
    // With verbs 2 and 3 on the type and 1 on its parent, the order is 2, 3, 1. A verb listed on
    // both levels is added twice, the type's own first.
    std::vector<ProcId> verbs;
    for (const Type* owner = &type; owner; owner = GetTypeRecord(owner->parent)) {
        const auto own = IdArrayItems(owner->verbs);
        verbs.insert(verbs.end(), own.begin(), own.end());
    }
    return IdArrayFromIds(verbs);
}

AppearanceId BuildTypeAppearance(const Type& type) {
    Appearance appearance = AppearanceOfTypeRecord(type);
    for (const auto& [name, value] : DecodeKeyedValues(IdArrayItems(type.hardVars)))
        ApplyHardVar(appearance, name, value);
    appearance.verbs = InheritedVerbs(type);
    return AddUniqueAppearance(std::move(appearance));
}

}  // namespace

Appearance AppearanceOfTypeRecord(const TypeRecord& type) {
    Appearance appearance;
    appearance.name = type.name;
    appearance.desc = type.desc;
    appearance.suffix = type.suffix;
    appearance.text = type.text;
    appearance.icon = type.icon;
    appearance.iconState = type.iconState;
    appearance.dir = type.dir;
    appearance.layer = type.layer;
    appearance.flags = type.flags;
    // The number is packed into the flags; a keyed `luminosity` var is written after this and so
    // takes precedence.
    appearance.luminosity = static_cast<int8_t>(GetField(type.flags, AppearanceFlag::kLuminosityField));
    appearance.maptext = type.maptext;
    appearance.maptextBox.pos = {type.maptextX, type.maptextY};
    // Zero means not set, for each side alone: width 0 and height 40 keep the default width and
    // set the height.
    if (type.maptextWidth != 0) appearance.maptextBox.size.w = type.maptextWidth;
    if (type.maptextHeight != 0) appearance.maptextBox.size.h = type.maptextHeight;
    if (type.transform) appearance.transform = Matrix2D::FromFloats(*type.transform);
    if (type.colorMatrix) appearance.colorMatrix = ColorMatrix{*type.colorMatrix};
    return appearance;
}

AppearanceId GetTypeAppearance(TypeId id) {
    Type* type = GetTypeRecord(id);
    if (type && type->appearance != kNoId) return type->appearance;
    // Other threads may read an id that is already kept, but get `kNoId` instead of starting a
    // build, which changes the world's tables.
    if (!IsWorldThread()) return kNoId;
    // An id that names no type gets the default appearance, and there is no record to keep it in.
    if (!type) return AddUniqueAppearance({});

    const AppearanceId built = BuildTypeAppearance(*type);
    // One that was built as a pointer lacks its own pointers, so it is not the one to keep.
    if (!world.isBuildingPointerAppearance) SetAppearanceSlot(type->appearance, built);
    return built;
}

}  // namespace orvak::server
