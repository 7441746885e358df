/*
 * Maps filter kinds and their arguments to names and back, from two constant tables. `kKinds` says
 * which arguments a kind takes, and `kArgNames` what each is called, which can depend on the kind.
 * Lookups of arguments by name go through `FilterArgName` again, so both directions follow the
 * same rules.
 */
#include "icons/effects/filter_kinds.h"

#include <algorithm>

#include "world_format/code/fixed_names.h"

namespace orvak {
namespace {

using enum FilterArg;

struct KindRow {
    FilterKind kind;
    StringId name;
    FilterArgs args;
};

// `RowOf` indexes this by distance from `kBlur`, so the rows must follow the order of the
// enumerators without gaps.
constexpr KindRow kKinds[] = {
    {FilterKind::kBlur, FixedName::kBlur, {kSize}},
    {FilterKind::kOutline, FixedName::kOutline, {kSize, kColor, kFlags}},
    {FilterKind::kDropShadow, FixedName::kDropShadow, {kSize, kColor, kX, kY, kOffset}},
    {FilterKind::kMotionBlur, FixedName::kMotionBlur, {kX, kY}},
    {FilterKind::kWave, FixedName::kWave, {kSize, kX, kY, kOffset, kFlags}},
    {FilterKind::kRipple, FixedName::kRipple, {kSize, kX, kY, kOffset, kFlags, kRepeat, kFalloff}},
    {FilterKind::kAlpha, FixedName::kAlpha, {kX, kY, kFlags, kIcon, kRenderSource}},
    {FilterKind::kDisplace, FixedName::kDisplace, {kSize, kX, kY, kIcon, kRenderSource}},
    {FilterKind::kColor, FixedName::kColor, {kFlags, kColorMatrix}},
    {FilterKind::kRadialBlur, FixedName::kRadialBlur, {kSize, kX, kY}},
    {FilterKind::kAngularBlur, FixedName::kAngularBlur, {kSize, kX, kY}},
    {FilterKind::kRays, FixedName::kRays, {kSize, kX, kY, kOffset, kFlags, kRepeat, kColorMatrix, kFalloff, kFactor}},
    {FilterKind::kLayer,
     FixedName::kLayer,
     {kX, kY, kFlags, kIcon, kRenderSource, kColorMatrix, kBlendMode, kTransform}},
    {FilterKind::kBloom, FixedName::kBloom, {kSize, kColor, kOffset}},
};

struct ArgNameRow {
    FilterArg arg;
    StringId name;
    // `kNone` makes the row fit any kind. Rows for one kind must stand before the general row of
    // the same argument, or they would never be reached.
    FilterKind onlyKind = FilterKind::kNone;
};

/// The first row that fits names the argument.
constexpr ArgNameRow kArgNames[] = {
    {kOffset, FixedName::kRadius, FilterKind::kRipple},
    {kFlags, FixedName::kSpace, FilterKind::kColor},
    {kRepeat, FixedName::kDensity, FilterKind::kRays},
    {kFalloff, FixedName::kThreshold, FilterKind::kRays},
    {kColor, FixedName::kThreshold, FilterKind::kBloom},
    {kSize, FixedName::kSize},
    {kColor, FixedName::kColor},
    {kX, FixedName::kX},
    {kY, FixedName::kY},
    {kOffset, FixedName::kOffset},
    {kFlags, FixedName::kFlags},
    {kRepeat, FixedName::kRepeat},
    {kIcon, FixedName::kIcon},
    {kRenderSource, FixedName::kRenderSource},
    {kColorMatrix, FixedName::kColor},
    {kFalloff, FixedName::kFalloff},
    {kFactor, FixedName::kFactor},
    {kBlendMode, FixedName::kBlendMode},
    {kTransform, FixedName::kTransform},
};

const KindRow& RowOf(FilterKind kind) {
    // Static, since a reference to it is returned. Its empty arguments make every argument lookup
    // for a non-kind fail.
    static constexpr KindRow kNoKind{FilterKind::kNone, kNoId, {}};
    return IsFilterKind(kind) ? kKinds[ToUnderlying(kind) - ToUnderlying(FilterKind::kBlur)] : kNoKind;
}

}  // namespace

StringId FilterKindName(FilterKind kind) {
    return RowOf(kind).name;
}

FilterKind FilterKindByName(StringId name) {
    const auto* row = std::ranges::find(kKinds, name, &KindRow::name);
    return row == std::end(kKinds) ? FilterKind::kNone : row->kind;
}

FilterArgs FilterArgsOfKind(FilterKind kind) {
    return RowOf(kind).args;
}

StringId FilterArgName(FilterKind kind, FilterArg arg) {
    if (!FilterArgsOfKind(kind).Has(arg)) return kNoId;
    for (const ArgNameRow& row : kArgNames) {
        if (row.arg == arg && (row.onlyKind == kind || row.onlyKind == FilterKind::kNone)) return row.name;
    }
    return kNoId;
}

FilterArg FilterArgByName(FilterKind kind, StringId name) {
    // Alpha is part of whichever colour argument the kind has. The bits name a single argument
    // because no kind lists both; one that did would yield a value that is neither.
    if (name == FixedName::kAlpha) return FilterArg{(FilterArgsOfKind(kind) & FilterArgs{kColor, kColorMatrix}).Bits()};
    for (const ArgNameRow& row : kArgNames) {
        // A name can stand in several rows, so the row must also be the one that names the
        // argument for this kind. `kThreshold` gives `kFalloff` for rays but `kColor` for bloom,
        // and `kRepeat` finds nothing for rays, where that argument is called `kDensity`.
        if (row.name == name && FilterArgName(kind, row.arg) == name) return row.arg;
    }
    return kNone;
}

}  // namespace orvak
