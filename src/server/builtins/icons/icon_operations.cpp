/*
 * Turns script requests into icon operations, recorded in a recipe where that is possible and done
 * on pixels otherwise. The public functions check their arguments and describe the change as an
 * IconOpStream, which IconTarget applies to a live record or to a copy. To combine two icons, the
 * second one's recipe is pushed ahead of the blend or insert; if the recipes don't fit together,
 * both icons' pixels are used instead. Most refused input goes through Refuse, which gives back
 * the value that it was handed.
 */
#include "server/builtins/icons/icon_operations.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "icons/model/icon_directions.h"
#include "server/builtins/icons/icon_values.h"
#include "server/builtins/icons/server_icon_context.h"
#include "server/model/values/script_calls.h"
#include "server/model/values/strings.h"
#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

constexpr uint32_t kDelaysInTenthsSince = 490;
// A list of at least this many entries is read as matrix numbers, a shorter one as colours.
constexpr size_t kFewestMapNumbers = 9;
// Up to this many colours give rows of red, green and blue; with a fifth the rows keep alpha too.
// So 4 colours make 12 numbers and 5 make 20.
constexpr size_t kMapColorsWithoutAlpha = 4;

/// By the ICON_* constants.
constexpr IconMode kBlendFunctions[] = {IconMode::kAdd, IconMode::kSubtract, IconMode::kMultiply, IconMode::kOverlay,
                                        IconMode::kAnd, IconMode::kOr,       IconMode::kUnderlay};

/// Where no proc is running, the caller is left with the icon that it had.
OwnedValue Refuse(Value icon, std::string_view message = "bad icon operation") {
    RuntimeError(message);
    return OwnedValue(icon);
}

/// The record that an operation writes to.
class IconTarget {
public:
    // A live record is both source and target, so the change shows in the object itself. Otherwise
    // the change goes to a copy, which keeps shared file records as they were. source is declared
    // ahead of record and is therefore set when record is initialised from it.
    IconTarget(Value icon, bool inPlace)
        : icon(icon), source(inPlace ? GetLiveIconRecord(icon) : nullptr), record(source) {
        if (!source) source = GetIconRecord(icon);
        if (source && !record) record = source->Copy();
    }

    explicit operator bool() const { return record != nullptr; }
    IconRecord& Record() const { return *record; }

    /// The operations that put the other icon on the stack, if the two fit into one recipe.
    std::optional<IconOpStream> PushOf(const IconRecord& other) const {
        // Strictly below the limit, to leave some room for the operation that follows. If that
        // needs more, IconRecord::Apply plays the stream on the pixels instead.
        const bool fits = record->Recipe().Size() + other.Recipe().Size() < IconRecord::kLongestRecipe;
        if (!record->IsDeferred() || !other.IsDeferred() || !fits) return std::nullopt;
        // An icon combined with itself needs no second recipe: the top of the stack is duplicated.
        // This holds for a fresh copy too, since its recipe still equals the source's.
        if (&other != source.get()) return other.Recipe();
        IconOpStream push;
        push.AddDup();
        return push;
    }

    // The two are equal just for a live icon changed in place; a copy gets a new icon object
    // around it.
    OwnedValue Result() { return record == source ? OwnedValue(icon) : MakeIconObjectValue(record); }

    OwnedValue Apply(const IconOpStream& operations) {
        record->Apply(operations);
        return Result();
    }

private:
    Value icon;
    IconRecordPtr source;
    IconRecordPtr record;
};

/// `record` notes the operation in the stream that it is given.
OwnedValue ChangeIcon(Value icon, const std::function<void(IconOpStream&)>& record, bool inPlace = true) {
    IconTarget target(icon, inPlace);
    if (!target) return Refuse(icon);
    IconOpStream operations;
    record(operations);
    return target.Apply(operations);
}

OwnedValue ChangeByNumber(Value icon, float number, IconMode mode, bool inPlace) {
    // The mode decides what the number is: the amount for a turn, a direction for kFlip, one
    // factor for red, green and blue alike for kMultiply. Other modes are refused with a number.
    const bool turns = mode == IconMode::kTurn || mode == IconMode::kTurnSmooth;
    if (!turns && mode != IconMode::kFlip && mode != IconMode::kMultiply) return Refuse(icon);
    const auto record = [&](IconOpStream& out) {
        if (turns) return out.AddTurn(number, mode == IconMode::kTurnSmooth);
        mode == IconMode::kFlip ? out.AddFlip(IconDirIndex(TruncateToInt32(number)))
                                : out.AddIntensity(number, number, number);
    };
    return ChangeIcon(icon, record, inPlace);
}

OwnedValue BlendWithColor(Value icon, std::string_view text, IconBlendMode mode, bool inPlace) {
    const std::optional<ColRGBA> color = StringToRGBA(text);
    if (!color) return Refuse(icon);
    const auto record = [&](IconOpStream& out) {
        out.AddColor(*color);
        out.AddBlend(mode);
    };
    return ChangeIcon(icon, record, inPlace);
}

OwnedValue BlendWithIcon(Value icon, Value operand, IconBlendMode mode, int x, int y, bool inPlace) {
    const IconRecordPtr other = operand.IsNull() || operand.Is(ValueTag::kFile) ? nullptr : GetIconRecord(operand);
    IconTarget target(icon, inPlace);
    if (!other || !target) return Refuse(icon);
    if (std::optional<IconOpStream> operations = target.PushOf(*other)) {
        operations->AddBlend(mode, x, y);
        return target.Apply(*operations);
    }
    BlendIcons(target.Record().EditPixels(), other->Pixels(), mode, x, y);
    return target.Result();
}

/// Null and the empty text are transparent.
std::optional<ParsedColor> ColorOrNone(Value value) {
    if (value.IsNull() || (value.IsString() && StringText(value.datum).empty())) return ParsedColor();
    return value.IsString() ? ParseHtmlColor(StringText(value.datum)) : std::nullopt;
}

/// A row of the matrix for each colour.
std::optional<std::vector<float>> MatrixOfColors(std::span<const Value> colors) {
    std::vector<float> matrix;
    for (const Value text : colors) {
        // An entry that is no text becomes a row of zeros, while a text that is no colour fails
        // the whole matrix.
        const std::optional<ColRGBA> color = text.IsString() ? StringToRGBA(StringText(text.datum)) : kTransparentBlack;
        if (!color) return std::nullopt;
        for (const uint8_t channel : {color->r, color->g, color->b, color->a})
            matrix.push_back(channel / float{ColRGBA::kOpaque});
        if (colors.size() <= kMapColorsWithoutAlpha) matrix.pop_back();
    }
    return matrix;
}

/// An edge that lies beyond a recipe's numbers is as far outside the icon when brought within them.
int NearEdge(int64_t edge) {
    // The upper bound leaves room for kLongestRecordedSide, so the far edge, which is this one
    // plus the size, still fits in 16 bits.
    return static_cast<int>(std::clamp<int64_t>(edge, INT16_MIN, INT16_MAX - kLongestRecordedSide));
}

}  // namespace

OwnedValue IconOperation(Value icon, Value operand, IconMode mode, int16_t x, int16_t y, bool inPlace) {
    if (operand.IsNumber()) return ChangeByNumber(icon, operand.AsNumber(), mode, inPlace);
    const auto blend = static_cast<IconBlendMode>(mode);
    if (!IsIconBlendMode(blend)) return Refuse(icon);
    if (operand.IsString()) return BlendWithColor(icon, StringText(operand.datum), blend, inPlace);
    return BlendWithIcon(icon, operand, blend, x, y, inPlace);
}

OwnedValue IconBlend(Value icon, Value operand, int32_t function, int16_t x, int16_t y) {
    // The function is an index, not an IconMode: 3 picks kOverlay, whose own value is 7. Outside 0
    // to 6 the icon comes back without a runtime error.
    if (function < 0 || static_cast<size_t>(function) >= std::size(kBlendFunctions)) return OwnedValue(icon);
    return IconOperation(icon, operand, kBlendFunctions[function], x, y, true);
}

OwnedValue IconSetIntensity(Value icon, float r, float g, float b) {
    return ChangeIcon(icon, [&](IconOpStream& out) { out.AddIntensity(r, g, b); });
}

OwnedValue IconSwapColor(Value icon, Value oldColor, Value newColor) {
    const std::optional<ParsedColor> from = ColorOrNone(oldColor);
    const std::optional<ParsedColor> to = ColorOrNone(newColor);
    if (!from || !to) return Refuse(icon);
    return ChangeIcon(icon, [&](IconOpStream& out) {
        // The flag is set when the old colour was written with alpha, and also when it is fully
        // transparent, as a null one is.
        out.AddSwapColor(from->color, to->color, from->hasAlpha || from->color.a == 0);
    });
}

OwnedValue IconShift(Value icon, uint8_t dir, int32_t offset, bool wrap) {
    return ChangeIcon(icon, [&](IconOpStream& out) { out.AddShift(IconDirIndex(dir), offset, wrap); });
}

OwnedValue IconDrawBox(Value icon, Value color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const std::optional<ParsedColor> fill = ColorOrNone(color);
    if (!fill) return Refuse(icon);
    return ChangeIcon(icon, [&](IconOpStream& out) { out.AddDrawBox(fill->color, x1, y1, x2, y2); });
}

OwnedValue IconScale(Value icon, int32_t width, int32_t height) {
    if (std::min(width, height) < 1 || std::max(width, height) > kLongestRecordedSide) return Refuse(icon);
    return ChangeIcon(icon, [&](IconOpStream& out) { out.AddScale(width, height); });
}

OwnedValue IconCrop(Value icon, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The corners may come in either order and both lie inside the box, hence the + 1. In 64 bits
    // the difference of two int32_t values cannot overflow.
    const int64_t width = std::abs(int64_t{x2} - x1) + 1;
    const int64_t height = std::abs(int64_t{y2} - y1) + 1;
    IconTarget target(icon, true);
    if (!target || std::max(width, height) > kLongestRecordedSide) return Refuse(icon);
    const int left = NearEdge(int64_t{std::min(x1, x2)} - 1);
    // Scripts count rows from 1 at the bottom, the recipe from 0 at the top. For an icon 32 high,
    // a crop from (1, 1) to (16, 8) has left 0 and top 32 - 8 = 24, and so ends at right 16 and
    // bottom 32.
    const int top = NearEdge(int64_t{target.Record().Layout()->fullHeight()} - std::max(y1, y2));
    IconOpStream operations;
    operations.AddCrop(left, top, left + static_cast<int>(width), top + static_cast<int>(height));
    return target.Apply(operations);
}

OwnedValue IconMapColors(Value icon, std::span<const Value> rows) {
    std::optional<std::vector<float>> matrix;
    if (rows.size() >= kFewestMapNumbers) {
        std::ranges::transform(rows, std::back_inserter(matrix.emplace()), ValueToFloat);
    } else {
        matrix = MatrixOfColors(rows);
    }
    if (!matrix) return Refuse(icon, "bad color");
    return ChangeIcon(icon, [&](IconOpStream& out) { out.AddMapColors(*matrix); });
}

IconSelection IconPartArguments::ToSelection() const {
    IconSelection selection;
    if (state.IsString()) selection.state = StringText(state.datum);
    selection.dir = IconDirIndex(TruncateToInt32(ValueToFloat(dir)));
    // Frames count from 1 in scripts and from 0 here: 3 becomes 2, while 0 and negative numbers
    // become -1, which picks no single frame.
    selection.frame = std::max(FloatToInt32Clamped(ValueToFloat(frame)), 0) - 1;
    if (!moving.IsNull() && !(ValueToFloat(moving) < 0)) selection.moving = ValueIsTrue(moving);
    return selection;
}

OwnedValue MakeIcon(Value icon, const IconPartArguments& part) {
    IconTarget target(icon, false);
    if (!target) return Refuse(kNullValue);
    const IconSelection selection = part.ToSelection();
    if (selection.IsEverything()) return target.Result();
    if (!IconOpStream::CanRecord(selection)) {
        extractIcon(target.Record().EditPixels(), selection);
        return target.Result();
    }
    IconOpStream operations;
    operations.AddExtract(selection);
    return target.Apply(operations);
}

OwnedValue IconInsert(Value icon, Value inserted, const IconPartArguments& place, float delay) {
    // Having nothing to insert, or nowhere to insert it, is no error: the icon comes back as it
    // is.
    if (icon.IsNull() || inserted.IsNull()) return OwnedValue(icon);
    const IconRecordPtr other = GetIconRecord(inserted);
    IconTarget target(icon, true);
    if (!other || !target) return Refuse(icon);

    IconSelection selection = place.ToSelection();
    // Replaces what ToSelection chose: an inserted state is either moving or not, so the
    // argument's truth decides even where it is null or negative.
    selection.moving = ValueIsTrue(place.moving);
    // The percentage is multiplied in before rounding, so the delay is rounded to steps of 1 /
    // kUnchangedDelayPercent rather than to whole numbers.
    if (WorldVersion() < kDelaysInTenthsSince)
        delay = std::round(static_cast<float>(IconDelayPercent()) * delay) / kUnchangedDelayPercent;
    if (std::optional<IconOpStream> operations = target.PushOf(*other);
        operations && IconOpStream::CanRecord(selection)) {
        operations->AddInsert(selection, delay);
        return target.Apply(*operations);
    }
    insertIcon(target.Record().EditPixels(), other->Pixels(), selection, delay);
    return target.Result();
}

}  // namespace orvak::server
