/*
 * Reads transforms and colours out of constant values. The database tells how a value was
 * constructed, an accepted call hands over its operands, and for a colour matrix their number
 * alone decides the layout. A matrix starts as the identity and only the entries that the constant
 * spells are overwritten, so a short list still gives a whole matrix. The database is only read,
 * and nothing is kept between calls.
 */
#include "builder/definitions/constant_looks.h"

#include <algorithm>

#include "builder/database/world_database.h"
#include "utils/markup/color_text.h"

namespace orvak::builder {
namespace {

constexpr float kChannelScale = 255;
constexpr size_t kColorChannels = 3;

bool IsRowForm(size_t count) {
    return count <= ColorMatrix::kRows;
}

bool IsRgbForm(size_t count) {
    return count >= kColorChannels * kColorChannels && count <= kColorChannels * (kColorChannels + 1);
}

bool IsRgbaForm(size_t count) {
    return count >= ColorMatrix::kColumns * ColorMatrix::kColumns && count <= ColorMatrix::kSize;
}

std::optional<ParsedColor> ParsedColorOf(const WorldDatabase& database, Value value) {
    return value.IsString() ? ParseHtmlColor(database.strings.Text(value.datum)) : std::nullopt;
}

// A number scales one channel: 51 in row 1 sets entry (1, 1) to 0.2. The last row has no entry on
// the diagonal, so a number there changes nothing. A text that spells no colour also leaves its
// row as it was.
void FillRow(const WorldDatabase& database, ColorMatrix& matrix, size_t row, Value element) {
    if (element.IsNumber()) {
        if (row < ColorMatrix::kColumns) matrix.At(row, row) = element.AsNumber() / kChannelScale;
        return;
    }
    const std::optional<ParsedColor> parsed = ParsedColorOf(database, element);
    if (!parsed) return;
    const ColRGBA color = parsed->color;
    // A colour without alpha keeps what the row already has, which in the identity is 1 for the
    // alpha row and 0 for the others.
    const float alpha = parsed->hasAlpha ? color.a / kChannelScale : matrix.At(row, ColorMatrix::kAlpha);
    matrix.SetRow(row, {color.r / kChannelScale, color.g / kChannelScale, color.b / kChannelScale, alpha});
}

}  // namespace

std::optional<std::span<const Value>> MatrixArguments(const WorldDatabase& database, Value value) {
    const std::optional<Construction> construction = database.ConstructionOf(value);
    if (construction && construction->operation == Opcode::kMatrix) return construction->operands;
    return PlainListElements(database, value);
}

std::optional<TransformElements> TransformFromValue(const WorldDatabase& database, Value value) {
    TransformElements transform;
    const auto arguments = MatrixArguments(database, value);
    if (!arguments || arguments->size() != transform.size()) return std::nullopt;
    std::ranges::transform(*arguments, transform.begin(), ValueToFloat);
    return transform;
}

std::optional<std::span<const Value>> PlainListElements(const WorldDatabase& database, Value value) {
    const std::optional<Construction> construction = database.ConstructionOf(value);
    if (!construction) return std::nullopt;
    // `list()` is recorded as a list of no new objects.
    const bool isEmptyList = construction->operation == Opcode::kNewList && construction->operands.empty();
    if (construction->operation != Opcode::kList && !isEmptyList) return std::nullopt;
    return construction->operands;
}

bool IsColorMatrixLength(size_t count) {
    return IsRowForm(count) || IsRgbForm(count) || IsRgbaForm(count);
}

bool ColorMatrixCoversAlpha(size_t count) {
    return IsRgbaForm(count) || (IsRowForm(count) && count > ColorMatrix::kAlpha);
}

std::optional<ColorMatrix> ColorMatrixFromElements(const WorldDatabase& database, std::span<const Value> elements) {
    const size_t count = elements.size();
    if (!IsColorMatrixLength(count)) return std::nullopt;
    ColorMatrix matrix;
    for (size_t i = 0; i < count; ++i) {
        if (IsRowForm(count)) {
            FillRow(database, matrix, i, elements[i]);
        } else if (IsRgbForm(count)) {
            const size_t row = i / kColorChannels;
            // Counting from 0, element 7 goes to row 2, column 1. Element 10 belongs to the fourth
            // group, which skips the alpha row and lands in the constant row, column 1.
            matrix.At(row < kColorChannels ? row : ColorMatrix::kConstant, i % kColorChannels) =
                ValueToFloat(elements[i]);
        } else {
            matrix[i] = ValueToFloat(elements[i]);
        }
    }
    return matrix;
}

std::optional<ColorMatrix> ColorMatrixFromValue(const WorldDatabase& database, Value value, bool allowSingle) {
    constexpr size_t kTwoRows = 2;
    if (!database.ConstructionOf(value)) {
        if (!allowSingle) return std::nullopt;
        return value.IsString() ? ColorToMatrix(ColorFromValue(database, value).value_or(kOpaqueWhite)) : ColorMatrix{};
    }
    const auto elements = PlainListElements(database, value);
    if (!elements || elements->size() == kTwoRows) return std::nullopt;
    // A list of one element means the same as the element itself, so a lone text or number is
    // accepted here even if the caller did not allow one.
    if (elements->size() == 1) return ColorMatrixFromValue(database, elements->front(), true);
    // An empty list also gets here: it counts as zero rows and gives the identity.
    return ColorMatrixFromElements(database, *elements);
}

std::optional<ColRGBA> ColorFromValue(const WorldDatabase& database, Value value) {
    const std::optional<ParsedColor> parsed = ParsedColorOf(database, value);
    return parsed ? std::optional(parsed->color) : std::nullopt;
}

}  // namespace orvak::builder
