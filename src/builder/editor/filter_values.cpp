/*
 * Turns constants of the world database into the editor's filter chains. A `filter(...)` is read
 * in two steps: its name and value pairs are collected, then the `type` pair picks the kind, whose
 * defaults are overwritten pair by pair. A list is read by recursion, so the filters of nested
 * lists end up in one flat chain, in operand order. Faults travel through the caller's `error`,
 * which must be empty on entry, because the list loop takes any text in it for the failure of the
 * element just read.
 */
#include "builder/editor/filter_values.h"

#include <algorithm>

#include "builder/database/world_database.h"
#include "builder/definitions/constant_looks.h"
#include "icons/color/color_math.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/text_functions.h"
#include "world_format/code/fixed_names.h"

namespace orvak::builder {
namespace {

struct NamedValue {
    Value name;
    Value value;
};

// A value that is no string reads as empty text, so a caller that must tell the two apart checks
// the tag itself.
std::string_view TextOf(const WorldDatabase& database, Value value) {
    return value.IsString() ? database.strings.Text(value.datum) : std::string_view();
}

/// The (name, value) pairs of a `filter(...)`: those of the associative list that is its argument.
std::vector<NamedValue> FilterPairs(const WorldDatabase& database, const Construction& filter) {
    std::vector<NamedValue> pairs;
    const auto list = database.ConstructionOf(filter.operands.empty() ? kNullValue : filter.operands.back());
    if (!list || list->operation != Opcode::kAssocList) return pairs;
    // Names and values alternate. The bound `i + 1` drops a last name without a value: five
    // operands give two pairs.
    for (size_t i = 0; i + 1 < list->operands.size(); i += 2)
        pairs.push_back({list->operands[i], list->operands[i + 1]});
    return pairs;
}

// The first pair named `type` decides the kind. One whose value is no string gives `kNone`, which
// `OneFilter` reports as an error.
FilterKind KindOfPairs(const WorldDatabase& database, std::span<const NamedValue> pairs) {
    const auto type =
        std::ranges::find_if(pairs, [&database](NamedValue pair) { return TextOf(database, pair.name) == "type"; });
    if (type == pairs.end() || !type->value.IsString()) return FilterKind::kNone;
    return FilterKindByName(database.strings.Find(TextOf(database, type->value)));
}

void SetColorMatrixArg(const WorldDatabase& database, FilterBase& filter, StringId name, Value value) {
    // Alpha changes only the alpha part of the matrix set so far, or of the identity, so it builds
    // on a matrix argument that came before it. Any other name replaces the whole matrix, an
    // earlier alpha included.
    if (name == FixedName::kAlpha) {
        ColorMatrix matrix = filter.colorMatrix.OrIdentity();
        ColorMatrixResetAlpha(matrix);
        matrix.AlphaScale() = ValueToFloat(value);
        filter.colorMatrix = matrix;
        return;
    }
    const std::optional<ColorMatrix> matrix = ColorMatrixFromValue(database, value, true);
    // A value that is no matrix clears the filter's matrix instead of keeping the former one.
    filter.colorMatrix = matrix ? SharedColorMatrix(*matrix) : SharedColorMatrix();
}

void SetFilterArg(const WorldDatabase& database, FilterBase& filter, FilterArg arg, StringId name, Value value) {
    const float number = ValueToFloat(value);
    // Arguments backed by a float field are stored through the member pointer; only the others
    // reach the switch.
    if (float FilterBase::*field = FilterBase::NumberField(arg)) {
        filter.*field = number;
        return;
    }
    switch (arg) {
        case FilterArg::kFlags: filter.flags = FloatToU16Clamped(number); return;
        case FilterArg::kBlendMode: filter.blendMode = FloatToU8Clamped(number); return;
        case FilterArg::kColor:
            // Two names lead to this argument. Alpha replaces only the opacity, and a color that
            // cannot be read leaves the old one in place.
            if (name == FixedName::kAlpha) {
                filter.color = filter.color.WithAlpha(FloatToU8Clamped(number));
            } else if (const std::optional<ColRGBA> color = ColorFromValue(database, value)) {
                filter.color = *color;
            }
            return;
        case FilterArg::kIcon: filter.icon = IdIfType(value, ValueTag::kResource); return;
        case FilterArg::kRenderSource: filter.renderSource = std::string(TextOf(database, value)); return;
        case FilterArg::kColorMatrix: SetColorMatrixArg(database, filter, name, value); return;
        case FilterArg::kTransform: {
            const std::optional<Matrix2D> transform = FilterTransformFromValue(database, value);
            // The identity is stored as no transform, the same as a value that yields none.
            filter.transform = transform == kIdentityMatrix ? std::nullopt : transform;
            return;
        }
        default: return;
    }
}

std::unique_ptr<FilterChain> OneFilter(const WorldDatabase& database, const Construction& construction,
                                       std::string& error) {
    const std::vector<NamedValue> pairs = FilterPairs(database, construction);
    const FilterKind kind = KindOfPairs(database, pairs);
    if (!IsFilterKind(kind)) {
        error = "Bad or missing filter type";
        return nullptr;
    }
    // The defaults come first, so that arguments the constant leaves out keep the values of their
    // kind.
    FilterBase filter = DefaultFilter(kind, database.settings.iconWidth);
    for (const NamedValue pair : pairs) {
        const std::string_view nameText = TextOf(database, pair.name);
        if (nameText == "type") continue;
        const StringId name = database.strings.Find(nameText);
        // A name without an id in the string table and a name that this kind lacks end alike: the
        // whole filter is refused, not just the pair.
        const FilterArg arg = name == kNoId ? FilterArg::kNone : FilterArgByName(kind, name);
        if (arg == FilterArg::kNone) {
            error = StrCat("Bad filter var ", pair.name.IsString() ? nameText : "(null)");
            return nullptr;
        }
        SetFilterArg(database, filter, arg, name, pair.value);
    }
    auto chain = std::make_unique<FilterChain>();
    chain->filters.push_back(std::move(filter));
    return chain;
}

}  // namespace

std::unique_ptr<FilterChain> FiltersFromValue(const WorldDatabase& database, Value value, std::string& error) {
    const std::optional<Construction> construction = database.ConstructionOf(value);
    // A value that is neither a filter nor a list gives null with `error` untouched, so a
    // surrounding list passes over it and goes on.
    if (!construction) return nullptr;
    if (construction->operation == Opcode::kFilter) return OneFilter(database, *construction, error);
    if (construction->operation != Opcode::kList) return nullptr;

    std::unique_ptr<FilterChain> chain;
    for (const Value element : construction->operands) {
        std::unique_ptr<FilterChain> part = FiltersFromValue(database, element, error);
        // One faulty element discards the whole list, with the filters gathered before it.
        if (!error.empty()) return nullptr;
        if (!part) continue;
        // The chain is made at the first filter found, so an empty list gives null and not an
        // empty chain.
        if (!chain) chain = std::make_unique<FilterChain>();
        std::ranges::move(part->filters, std::back_inserter(chain->filters));
    }
    return chain;
}

std::optional<Matrix2D> FilterTransformFromValue(const WorldDatabase& database, Value value) {
    constexpr size_t kElements = 6;
    const auto arguments = MatrixArguments(database, value);
    if (!arguments) return std::nullopt;
    // Missing numbers come from the identity: `list(2, 0, 5)` sets the first three and keeps its
    // last three. Arguments after the sixth are ignored.
    std::array<float, kElements> elements = kIdentityMatrix.ToFloats();
    const size_t count = std::min(arguments->size(), kElements);
    for (size_t i = 0; i < count; ++i) elements[i] = ValueToFloat((*arguments)[i]);
    return Matrix2D::FromFloats(elements);
}

}  // namespace orvak::builder
