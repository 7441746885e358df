/*
 * Gives access to a filter's arguments by the names that scripts use, and turns a whole filter
 * into a list or a text. The filter's kind and the name together select a `FilterArg`, and that
 * selects the field and how the value is converted. Setting and adding report an unknown name or a
 * bad colour as a `FilterArgError`, which becomes a runtime error when the caller passes it to
 * `CheckFilterArg`. Listing and printing share one walk over the arguments, which reads each
 * through `GetFilterArg`.
 */
#include "server/model/appearances/filter_arguments.h"

#include <string>

#include "icons/color/color_math.h"
#include "server/model/appearances/appearance_color.h"
#include "server/model/appearances/appearance_lookup.h"
#include "server/model/appearances/matrix_values.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "server/model/values/value_text.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

OwnedValue Number(float number) {
    return OwnedValue(MakeNumberValue(number));
}

std::string_view TextOf(Value value) {
    return StringText(IdIfType(value, ValueTag::kString));
}

// The identity is stored as no transform, so it has a single stored form. Readers put it back with
// `value_or`.
void StoreTransform(FilterBase& filter, const Matrix2D& transform) {
    filter.transform = transform == kIdentityMatrix ? std::nullopt : std::optional(transform);
}

FilterArgError SetColorArg(FilterBase& filter, StringId name, Value value) {
    // The names "alpha" and the colour's own lead to the same argument, so the name decides which
    // part is written. Alpha always yields a colour, so just the text can fail, and then the
    // filter is left as it was.
    const auto color = name == FixedName::kAlpha ? filter.color.WithAlpha(FloatToU8Clamped(ValueToFloat(value)))
                                                 : StringToRGBA(TextOf(value));
    if (!color) return FilterArgError::kBadColor;
    filter.color = *color;
    return FilterArgError::kNone;
}

FilterArgError AddColorArg(FilterBase& filter, StringId name, Value value) {
    // The sum is made as a float and clamped once in `SetColorArg`, so 200 plus 100 gives 255.
    if (name == FixedName::kAlpha)
        return SetColorArg(filter, name, MakeNumberValue(filter.color.a + ValueToFloat(value)));
    const auto color = StringToRGBA(TextOf(value));
    if (!color) return FilterArgError::kBadColor;
    filter.color *= *color;
    return FilterArgError::kNone;
}

// Alpha here is a factor in the matrix and is not clamped, unlike the byte in a plain colour. It
// replaces the old scale after the alpha part is reset; any other name replaces the whole matrix.
ColorMatrix WrittenMatrix(ColorMatrix matrix, StringId name, Value value) {
    if (name != FixedName::kAlpha) return ColorMatrixFromValue(value).matrix;
    ColorMatrixResetAlpha(matrix);
    matrix.AlphaScale() = ValueToFloat(value);
    return matrix;
}

// Alpha adds to the present scale without a reset, so 0.5 plus 0.25 gives 0.75. Otherwise the
// present matrix is the left factor, and the order matters because matrix products do not commute.
ColorMatrix AddedMatrix(ColorMatrix matrix, StringId name, Value value) {
    if (name != FixedName::kAlpha) return ColorMatrixMultiply(matrix, ColorMatrixFromValue(value).matrix);
    matrix.AlphaScale() += ValueToFloat(value);
    return matrix;
}

/// Calls `visit(name, value)` for "type" and then for each argument.
template <typename Visit>
void ForEachNamedValue(const FilterBase& filter, Visit visit) {
    if (!IsFilterKind(filter.type)) return;
    visit(FixedName::kType, MakeStringValue(FilterKindName(filter.type)));
    for (const FilterArg arg : kAllFilterArgs) {
        const StringId name = FilterArgName(filter.type, arg);
        // The dereference relies on `GetFilterArg` finding each name that `FilterArgName` gives
        // for the same kind. The value belongs to a temporary that ends with this statement, so a
        // visitor must not keep it without a reference of its own.
        if (name != kNoId) visit(name, GetFilterArg(filter, name)->Get());
    }
}

}  // namespace

bool CheckFilterArg(FilterArgError error, StringId name) {
    if (error == FilterArgError::kNotFound) RuntimeError(StrCat("filter argument ", StringText(name), " not found\n"));
    if (error == FilterArgError::kBadColor) RuntimeError("bad color");
    return error == FilterArgError::kNone;
}

std::optional<OwnedValue> GetFilterArg(const FilterBase& filter, StringId name) {
    if (!IsFilterKind(filter.type)) return OwnedValue();
    const bool isAlpha = name == FixedName::kAlpha;
    switch (const FilterArg arg = FilterArgByName(filter.type, name)) {
        case FilterArg::kNone:
            // "type" is no `FilterArg`, so it is answered here. `SetFilterArg` has no such case,
            // which makes the type read-only: writing it gives `kNotFound`.
            if (name != FixedName::kType) return std::nullopt;
            return OwnedValue(MakeStringValue(FilterKindName(filter.type)));
        case FilterArg::kColor:
            return isAlpha ? Number(filter.color.a) : OwnedValue(InternStringValue(RGBToString(filter.color)));
        case FilterArg::kColorMatrix:
            return isAlpha ? Number(filter.colorMatrix.OrIdentity().AlphaScale())
                           : ColorMatrixToList(filter.colorMatrix.OrIdentity());
        case FilterArg::kFlags: return Number(filter.flags);
        case FilterArg::kBlendMode: return Number(filter.blendMode);
        case FilterArg::kIcon: return OwnedValue(MakeRefValue(filter.icon, ValueTag::kResource));
        case FilterArg::kRenderSource:
            return OwnedValue(filter.renderSource.empty() ? kNullValue : InternStringValue(filter.renderSource));
        case FilterArg::kTransform: return NewMatrixDatum(filter.transform.value_or(kIdentityMatrix));
        default: return Number(filter.*FilterBase::NumberField(arg));
    }
}

FilterArgError SetFilterArg(FilterBase& filter, StringId name, Value value) {
    if (!IsFilterKind(filter.type)) return FilterArgError::kNone;
    switch (const FilterArg arg = FilterArgByName(filter.type, name)) {
        case FilterArg::kNone: return FilterArgError::kNotFound;
        case FilterArg::kColor: return SetColorArg(filter, name, value);
        case FilterArg::kColorMatrix:
            // A filter without a matrix starts from the identity, so writing alpha alone leaves
            // the colours unchanged.
            filter.colorMatrix = WrittenMatrix(filter.colorMatrix.OrIdentity(), name, value);
            break;
        case FilterArg::kFlags: filter.flags = FloatToU16Clamped(ValueToFloat(value)); break;
        case FilterArg::kBlendMode: filter.blendMode = FloatToU8Clamped(ValueToFloat(value)); break;
        case FilterArg::kIcon: filter.icon = IconOfValue(value); break;
        case FilterArg::kRenderSource: filter.renderSource = TextOf(value); break;
        case FilterArg::kTransform: StoreTransform(filter, MatrixFromValue(value).value_or(kIdentityMatrix)); break;
        // The default takes every argument without a case to be a plain number. A new argument of
        // another type needs its own case here and in `GetFilterArg`, or a null member pointer
        // would be used.
        default: filter.*FilterBase::NumberField(arg) = ValueToFloat(value);
    }
    return FilterArgError::kNone;
}

FilterArgError AddFilterArg(FilterBase& filter, StringId name, Value value) {
    const FilterArg arg = FilterArgByName(filter.type, name);
    if (arg == FilterArg::kColor) return AddColorArg(filter, name, value);

    // `NumberField` is null for arguments that are not plain numbers, and those go on to the
    // branches below.
    if (const auto field = FilterBase::NumberField(arg)) {
        filter.*field += ValueToFloat(value);
    } else if (arg == FilterArg::kFlags) {
        // Toggling 1 in flags of 5 leaves 4, and toggling it again brings 5 back.
        filter.flags ^= FloatToU16Clamped(ValueToFloat(value));
    } else if (arg == FilterArg::kColorMatrix) {
        filter.colorMatrix = AddedMatrix(filter.colorMatrix.OrIdentity(), name, value);
    } else if (arg == FilterArg::kTransform) {
        // The new transform is the right factor. A value that is no matrix counts as the identity
        // and leaves the transform as it was.
        StoreTransform(filter,
                       filter.transform.value_or(kIdentityMatrix) * MatrixFromValue(value).value_or(kIdentityMatrix));
    } else {
        // Blend mode, icon and render source have no sum and are set outright. An unknown name
        // also ends here and gets its `kNotFound`.
        return SetFilterArg(filter, name, value);
    }
    return FilterArgError::kNone;
}

OwnedValue FilterToList(const FilterBase& filter) {
    OwnedValue list = NewList();
    ForEachNamedValue(filter, [&](StringId name, Value value) {
        // The list is looked up again for each pair, so no pointer to its record is held while the
        // next value is made.
        if (ListRecord* record = GetList(list.Get())) SetListAssociation(*record, MakeStringValue(name), value);
    });
    return list;
}

StringId FilterToText(const FilterBase& filter) {
    std::string text;
    // A copy, since naming a value can run script code that changes or frees the filter.
    ForEachNamedValue(FilterBase(filter), [&](StringId name, Value value) {
        // The text is empty just before the first pair, "type", so that pair opens the bracket and
        // later ones get a comma. With no pairs it stays empty, which gives `kNoId` below.
        text += StrCat(text.empty() ? "filter(" : ", ", StringText(name), "=", ValueDisplayText(value));
    });
    return text.empty() ? kNoId : InternString(text + ")");
}

}  // namespace orvak::server
