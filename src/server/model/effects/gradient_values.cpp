/*
 * Turns a script list into a ColorGradient in two stages: the list is first read into a draft
 * whose stops may lack a position or a colour, then the gaps are filled and the stops are copied
 * out in order. Nested lists are resolved before reading, since only the innermost one holds
 * stops. The filling needs at least one stop, which is checked between the stages.
 */
#include "server/model/effects/gradient_values.h"

#include <algorithm>
#include <vector>

#include "icons/color/color_math.h"
#include "server/model/appearances/appearance_color.h"
#include "server/model/tables/lists.h"
#include "server/model/values/script_calls.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

/// A gradient as the script wrote it, with gaps. Stop i has position i and colour i.
struct GradientDraft {
    std::vector<std::optional<float>> positions;
    std::vector<std::optional<ColRGBA>> colors;
    std::optional<float> index;
    bool loop = false;
    ColorSpace space = ColorSpace::kRgb;

    // A position opens a new stop, and a colour belongs to the position before it. So colors is
    // never longer than positions and at most one shorter; the resize leaves a gap when no colour
    // followed the last position. The list 0, 0.5, "red" leaves colour 0 empty and makes red
    // colour 1.
    void AddPosition(float position) {
        colors.resize(positions.size());
        positions.emplace_back(position);
    }

    void AddColor(Value text) {
        const ScriptColor color = ColorMatrixFromValue(text);
        // A text that is no colour still takes up a stop, whose colour is filled in later.
        colors.push_back(color.isValid ? std::optional(MatrixToColorForced(color.matrix)) : std::nullopt);
        positions.resize(colors.size());
    }

    void AddText(Value text, Value associated) {
        if (text.datum == FixedName::kLoop) {
            loop = true;
        } else if (text.datum == FixedName::kIndex && !associated.IsNull()) {
            index = ValueToFloat(associated);
        } else if (text.datum == FixedName::kSpace && !associated.IsNull()) {
            space = ColorSpace{FloatToU8Clamped(ValueToFloat(associated))};
            if (space > ColorSpace::kHcy) space = ColorSpace::kRgb;
        } else {
            // "index" and "space" without an associated value end up here too, as colour texts.
            AddColor(text);
        }
    }
};

GradientDraft ReadDraft(const ListRecord& list, bool mayEndInIndex) {
    GradientDraft draft;
    for (const Value& item : list.Items()) {
        if (item.IsString()) {
            draft.AddText(item, GetListAssociation(list, item));
        } else if (item.IsNumber() && mayEndInIndex && !draft.index && &item == &list.Items().back()) {
            // The address is compared, not the value, so that an equal number earlier in the list
            // stays a position.
            draft.index = item.AsNumber();
        } else if (item.IsNumber()) {
            draft.AddPosition(item.AsNumber());
        }
    }
    draft.colors.resize(draft.positions.size());
    return draft;
}

/// Fills each run of gaps with `blend(before, after, k, n)`, for the k-th of n steps. The ends must not be gaps.
template <typename Item, typename Blend>
void FillGaps(std::vector<std::optional<Item>>& items, Blend blend) {
    // With items 0 and 3 given, items 1 and 2 get k = 1 and k = 2 of n = 3.
    size_t before = 0;
    for (size_t after = 1; after < items.size(); ++after) {
        if (!items[after]) continue;
        for (size_t gap = before + 1; gap < after; ++gap) {
            items[gap] = blend(*items[before], *items[after], static_cast<float>(gap - before),
                               static_cast<float>(after - before));
        }
        before = after;
    }
}

// Open ends reach at least to 0 and 1, and further when a given position does: {gap, 3, gap}
// becomes {0, 3, 3}.
void FillPositions(std::vector<std::optional<float>>& positions) {
    float low = 0;
    float high = 1;
    for (const std::optional<float> position : positions) {
        low = std::min(low, position.value_or(low));
        high = std::max(high, position.value_or(high));
    }
    if (!positions.front()) positions.front() = low;
    if (!positions.back()) positions.back() = high;
    FillGaps(positions, [](float from, float to, float k, float n) { return from + k * (to - from) / n; });
}

// An open end repeats the nearest given colour, and white stands in when there is none.
void FillColors(std::vector<std::optional<ColRGBA>>& colors) {
    const auto firstGiven = [](auto first, auto last) {
        const auto given = std::find_if(first, last, [](const auto& color) { return color.has_value(); });
        return given == last ? kOpaqueWhite : **given;
    };
    colors.front() = firstGiven(colors.begin(), colors.end());
    colors.back() = firstGiven(colors.rbegin(), colors.rend());
    FillGaps(colors, [](ColRGBA from, ColRGBA to, float k, float n) { return ColorInterpolate(from, to, k / n); });
}

ColorGradient Complete(GradientDraft draft) {
    FillPositions(draft.positions);
    FillColors(draft.colors);
    ColorGradient gradient;
    for (size_t stop = 0; stop < draft.positions.size(); ++stop)
        gradient.Add({*draft.positions[stop], *draft.colors[stop]});
    gradient.loop = draft.loop;
    gradient.space = draft.space;
    return gradient;
}

/// The list that has the stops: this one, or the innermost that it begins with. Null when that goes on too deep.
const ListRecord* StopList(const ListRecord* list) {
    constexpr int kMaxNesting = 32;
    // The depth limit also ends the walk through a list whose first item is itself.
    for (int depth = 0; list && list->length > 0 && depth < kMaxNesting; ++depth) {
        if (!list->items[0].Is(ValueTag::kList)) return list;
        list = GetList(list->items[0]);
    }
    return nullptr;
}

}  // namespace

std::optional<ColorGradient> GradientFromValue(Value value, float* index) {
    const ListRecord* outer = GetList(value);
    const ListRecord* stops = StopList(outer);
    if (!stops) return std::nullopt;

    GradientDraft draft = ReadDraft(*stops, index && stops == outer);
    if (draft.positions.empty()) return std::nullopt;
    if (stops != outer) {
        // For a nested list the second item of the outer one decides alone, and an "index" among
        // the stops is dropped.
        draft.index =
            outer->length > 1 && outer->items[1].IsNumber() ? std::optional(outer->items[1].AsNumber()) : std::nullopt;
    }
    if (index && !draft.index) {
        RuntimeError("missing index");
        return std::nullopt;
    }
    if (index) *index = *draft.index;
    return Complete(std::move(draft));
}

}  // namespace orvak::server
