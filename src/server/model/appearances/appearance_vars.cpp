/*
 * Finds the functions that read, write and add to a built-in var of an appearance, given the var's
 * name. The rows of the table are built by small templates, one for each shape of field, and hold
 * plain function pointers without state. At compile time the rows are indexed by name, and
 * `FindAppearanceVar` is the way in from outside: it picks the row and checks it against the
 * world's version. The caller then hands the chosen function an appearance to read or a copy to
 * change.
 */
#include "server/model/appearances/appearance_vars.h"

#include <array>
#include <cmath>

#include "server/model/appearances/appearance_setters.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

using enum AppearanceFlag;

// `FindAppearanceVar` compares this with the world's version: at 512 a world does not have the
// vars in these rows, at 513 it does.
constexpr uint32_t kRenderVarsVersion = 513;

// Takes bools as well as numbers, so a flag reads as 1 or 0. Every number reaches the script as a
// float.
OwnedValue Number(auto number) {
    return OwnedValue(MakeNumberValue(static_cast<float>(number)));
}

// How a script's value becomes the number in a field.

int8_t ToSignedByte(Value value) {
    // Clamped, so 200 becomes 127 instead of wrapping round to -56.
    return FloatToInt8Clamped(ValueToFloat(value));
}
uint8_t ToByte(Value value) {
    return FloatToU8Clamped(ValueToFloat(value));
}
int16_t ToShort(Value value) {
    return FloatToInt16Clamped(ValueToFloat(value));
}
// A negative number ends at 0, not near 65535.
uint16_t ToUnsignedShort(Value value) {
    return FloatToU16Clamped(ValueToFloat(value));
}
/// An appearance keeps 16 bits of the plane, so a plane beyond them stops at their end rather than wraps.
int16_t ToPlane(Value value) {
    return FloatToInt16Clamped(ValueToFloat(value));
}
// The sign is dropped, so -8 is stored as 8 and the field never gets a negative number from a
// write.
float ToMagnitude(Value value) {
    return std::fabs(ValueToFloat(value));
}

// The shapes of row that several vars share.

constexpr AppearanceVar Absolute(StringId name, AppearanceVar::Read read, AppearanceVar::Write write) {
    // One function fills both slots, so a relative animation sets such a var outright instead of
    // adding to it.
    return {name, read, write, write};
}

// The null `add` tells callers that a relative animation cannot touch the var, so they must test
// it before they call it. Reading and writing stay as the row had them.
constexpr AppearanceVar NotAnimatedSince(uint32_t version, AppearanceVar var) {
    return {var.name, var.read, var.write, nullptr, version};
}

// The field is a template argument because a lambda that captured it could not become the plain
// function pointer that a row holds. The same goes for the templates below.
template <StringId PlainAppearanceFields::*kField>
constexpr AppearanceVar Text(StringId name) {
    return Absolute(
        name, [](const Appearance& a) { return OwnedValue(MakeStringValue(a.*kField)); },
        [](Appearance& a, Value value) { a.*kField = IdIfType(value, ValueTag::kString); });
}

template <AppearanceFlag kFlag>
constexpr AppearanceVar Flag(StringId name) {
    return Absolute(
        name, [](const Appearance& a) { return Number(a.flags.Has(kFlag)); },
        [](Appearance& a, Value value) { a.flags.Set(kFlag, ValueIsTrue(value)); });
}

template <MousePointer kWhich>
constexpr AppearanceVar Pointer(StringId name) {
    return Absolute(
        name, [](const Appearance& a) { return OwnedValue(a.pointers[kWhich]); }, SetPointer<kWhich>);
}

/// A number in the field that a path of member pointers leads to. Sums wrap at the field's width.
template <auto kConvert, auto... kPath>
constexpr AppearanceVar Amount(StringId name) {
    // The fold applies the member pointers from left to right, so the path
    // `&Appearance::pixelOffsets, &PixelOffsets::x` means `a.pixelOffsets.x`. In a sum just the
    // addend is converted and clamped: in a signed 16-bit field, 32000 plus 1000 gives -32536.
    return {name, [](const Appearance& a) { return Number((a.*....*kPath)); },
            [](Appearance& a, Value value) { (a.*....*kPath) = kConvert(value); },
            [](Appearance& a, Value value) { (a.*....*kPath) += kConvert(value); }};
}

/// A number that makes no sense to add to.
template <auto kConvert, auto kField>
constexpr AppearanceVar Setting(StringId name) {
    // Borrows the read and write of `Amount` and drops its sum, which would be meaningless for
    // things such as a blend mode or a set of bits.
    const AppearanceVar amount = Amount<kConvert, kField>(name);
    return Absolute(name, amount.read, amount.write);
}

/// The maptext box along one axis. Where it was set to 0 it stands for the world's own size of a tile.
template <uint16_t PixelSize::*kAxis>
constexpr AppearanceVar MaptextExtent(StringId name) {
    const AppearanceVar amount = Amount<ToUnsignedShort, &Appearance::maptextBox, &SimpleBounds::size, kAxis>(name);
    return {name,
            [](const Appearance& a) {
                // The tile's size is put in while reading and is never stored, so an extent of 0
                // follows the world's tile size. Writing 0 therefore brings the default back.
                const uint16_t extent = a.maptextBox.size.*kAxis;
                return Number(extent != 0 ? extent : world.tile.TileBounds().size.*kAxis);
            },
            amount.write, amount.add};
}

// The flags hold the gender as its distance from `kNeuter`, so the fixed names from `kNeuter` to
// `kPlural` must stay next to each other and in order. The name right after `kNeuter` is kept as
// 1.
OwnedValue ReadGender(const Appearance& a) {
    return OwnedValue(MakeStringValue(FixedName::kNeuter + GetField(a.flags, kGenderField)));
}

void WriteGender(Appearance& a, Value value) {
    const StringId name = IdIfType(value, ValueTag::kString);
    // The range is checked before the subtraction, which would otherwise put an unrelated number
    // into the field. A refused value leaves the old gender in place.
    if (name < FixedName::kNeuter || name > FixedName::kPlural) return RuntimeError("bad gender");
    SetField(a.flags, kGenderField, name - FixedName::kNeuter);
}

// Adding a colour multiplies it into the present one. Text that is no colour changes nothing and
// raises no error.
void AddColor(Appearance& a, Value value) {
    if (const auto color = StringToRGBA(StringText(IdIfType(value, ValueTag::kString)))) MultiplyColor(a, *color);
}

// The order of the rows is free, but a name may stand here just once, since a later row would
// silently displace the earlier one in the index. Two names may share a field, as `kGlideSize` and
// `kPixelStepSize` do. Luminosity and alpha have sums of their own that clamp the total: alpha 250
// plus 20 gives 255, where a wrapping byte would give 14. Visibility has no separate store and is
// written as invisibility 0 or 1.
constexpr AppearanceVar kVars[] = {
    Text<&Appearance::name>(FixedName::kName),
    Text<&Appearance::desc>(FixedName::kDesc),
    Text<&Appearance::suffix>(FixedName::kSuffix),
    Text<&Appearance::text>(FixedName::kText),
    Text<&Appearance::iconState>(FixedName::kIconState),
    Text<&Appearance::screenLoc>(FixedName::kScreenLoc),
    Text<&Appearance::maptext>(FixedName::kMaptext),
    NotAnimatedSince(kRenderVarsVersion, Text<&Appearance::renderSource>(FixedName::kRenderSource)),
    NotAnimatedSince(kRenderVarsVersion, Text<&Appearance::renderTarget>(FixedName::kRenderTarget)),
    NotAnimatedSince(kRenderVarsVersion, Setting<ToUnsignedShort, &Appearance::visFlags>(FixedName::kVisFlags)),

    Flag<kOpaque>(FixedName::kOpacity),
    Flag<kDense>(FixedName::kDensity),
    Flag<kMouseDropZone>(FixedName::kMouseDropZone),
    Flag<kOverride>(FixedName::kOverride),

    Pointer<kOverPointer>(FixedName::kMouseOverPointer),
    Pointer<kDragPointer>(FixedName::kMouseDragPointer),
    Pointer<kDropPointer>(FixedName::kMouseDropPointer),

    Amount<ValueToFloat, &Appearance::layer>(FixedName::kLayer),
    Amount<ToPlane, &Appearance::plane>(FixedName::kPlane),
    Amount<ToMagnitude, &Appearance::glideSize>(FixedName::kGlideSize),
    Amount<ToMagnitude, &Appearance::glideSize>(FixedName::kPixelStepSize),
    Amount<ToShort, &Appearance::pixelOffsets, &PixelOffsets::x>(FixedName::kPixelX),
    Amount<ToShort, &Appearance::pixelOffsets, &PixelOffsets::y>(FixedName::kPixelY),
    Amount<ToShort, &Appearance::pixelOffsets, &PixelOffsets::w>(FixedName::kPixelW),
    Amount<ToShort, &Appearance::pixelOffsets, &PixelOffsets::z>(FixedName::kPixelZ),
    Amount<ToShort, &Appearance::maptextBox, &SimpleBounds::pos, &PixelPoint::x>(FixedName::kMaptextX),
    Amount<ToShort, &Appearance::maptextBox, &SimpleBounds::pos, &PixelPoint::y>(FixedName::kMaptextY),
    MaptextExtent<&PixelSize::w>(FixedName::kMaptextWidth),
    MaptextExtent<&PixelSize::h>(FixedName::kMaptextHeight),
    Setting<ToByte, &Appearance::blendMode>(FixedName::kBlendMode),
    Setting<ToSignedByte, &Appearance::infraLuminosity>(FixedName::kInfraLuminosity),

    Absolute(FixedName::kGender, ReadGender, WriteGender),
    Absolute(
        FixedName::kIcon, [](const Appearance& a) { return OwnedValue(MakeRefValue(a.icon, ValueTag::kResource)); },
        SetIcon),
    Absolute(
        FixedName::kDir, [](const Appearance& a) { return Number(a.dir); },
        [](Appearance& a, Value value) { a.SetExplicitDir(static_cast<uint8_t>(ToSignedByte(value))); }),
    Absolute(
        FixedName::kVisibility, [](const Appearance& a) { return Number(a.flags.Has(kVisible)); },
        [](Appearance& a, Value value) { a.SetInvisibility(ValueIsTrue(value) ? 0 : 1); }),
    Absolute(
        FixedName::kInvisibility, [](const Appearance& a) { return Number(a.invisibility); },
        [](Appearance& a, Value value) { a.SetInvisibility(ToSignedByte(value)); }),
    Absolute(
        FixedName::kAppearanceFlags, [](const Appearance& a) { return Number(a.ScriptFlags()); },
        [](Appearance& a, Value value) { a.SetScriptFlags(ToUnsignedShort(value)); }),
    Absolute(
        FixedName::kMouseOpacity, [](const Appearance& a) { return Number(GetMouseOpacity(a.flags)); },
        [](Appearance& a, Value value) { SetMouseOpacity(a.flags, static_cast<uint32_t>(ToSignedByte(value))); }),
    Absolute(
        FixedName::kAnimateMovement,
        [](const Appearance& a) { return Number(a.flags.Has(kNoAnimateMovement) ? 0 : GetAnimateMovement(a.flags)); },
        [](Appearance& a, Value value) { SetAnimateMovement(a.flags, FloatToU32Clamped(ValueToFloat(value))); }),

    {FixedName::kLuminosity, [](const Appearance& a) { return Number(a.luminosity); },
     [](Appearance& a, Value value) { a.SetLuminosity(ToSignedByte(value)); },
     [](Appearance& a, Value value) { a.SetLuminosity(FloatToInt8Clamped(a.luminosity + ValueToFloat(value))); }},
    {FixedName::kAlpha, [](const Appearance& a) { return Number(AlphaOf(a)); },
     [](Appearance& a, Value value) { SetAlpha(a, ToByte(value)); },
     [](Appearance& a, Value value) { SetAlpha(a, FloatToU8Clamped(AlphaOf(a) + ValueToFloat(value))); }},
    {FixedName::kColor, GetColorValue, SetColorOverMatrix, AddColor},
    {FixedName::kTransform, [](const Appearance& a) { return NewMatrixDatum(a.transform); }, SetTransform,
     [](Appearance& a, Value value) { a.transform *= MatrixFromValue(value).value_or(kIdentityMatrix); }},
};

// Slots of fixed names without a row stay null, which is how the lookup tells that a name is no
// such var. A row whose name lies outside the fixed names would not compile, as the write past the
// array is not a constant expression.
constexpr auto kVarsByName = [] {
    std::array<const AppearanceVar*, kFixedNameCount> byName{};
    for (const AppearanceVar& var : kVars) byName[var.name] = &var;
    return byName;
}();

}  // namespace

const AppearanceVar* FindAppearanceVar(StringId name) {
    // Ids beyond the fixed names have no slot, so the bound is tested before the array is read.
    const AppearanceVar* var = name < kVarsByName.size() ? kVarsByName[name] : nullptr;
    // Rows that give no version have 0 here and so pass in every world.
    return var && WorldVersion() >= var->sinceVersion ? var : nullptr;
}

}  // namespace orvak::server
