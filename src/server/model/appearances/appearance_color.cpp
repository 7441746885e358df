/*
 * Turns script values into the colour of an appearance, and back. An appearance has a plain colour
 * and, only where no plain colour does the same, a matrix beside it. The setters unwrap the value,
 * fill a working copy of a matrix from it and hand that to `StoreMatrix`, which chooses between
 * the two forms. Readers must therefore look at the matrix first, as `AlphaOf` and `GetColorValue`
 * do.
 */
#include "server/model/appearances/appearance_color.h"

#include <algorithm>
#include <cmath>

#include "icons/color/color_math.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "utils/markup/color_text.h"

namespace orvak::server {
namespace {

using Items = std::span<const Value>;

constexpr float kFull = 255;

enum class ListForm { kInvalid, kRows, kWithoutAlpha, kWhole };

// The length alone decides. Lists of 0 to 2, 6 to 8 and 13 to 15 items fit no form and change
// nothing.
ListForm FormOf(Items items) {
    if (items.size() >= 16) return ListForm::kWhole;
    if (items.size() >= 9 && items.size() <= 12) return ListForm::kWithoutAlpha;
    return items.size() >= 3 && items.size() <= 5 ? ListForm::kRows : ListForm::kInvalid;
}

/// What a list of one item stands for, and null for an empty one. A list that holds itself stays a list of one.
Value Unwrap(Value value) {
    // The limit ends the walk through a list that holds itself; its single item then fits no form.
    constexpr int kMaxNesting = 32;
    for (int depth = 0; depth < kMaxNesting && value.Is(ValueTag::kList); ++depth) {
        const ListRecord* list = GetList(value);
        if (!list || list->length == 0) return kNullValue;
        if (list->length > 1) break;
        value = list->items[0];
    }
    return value;
}

// Items past the end are dropped, and places past the last item keep what they held, so 16 numbers
// leave the constant row alone.
void CopyNumbers(Items items, std::span<float> numbers) {
    std::ranges::transform(items.first(std::min(items.size(), numbers.size())), numbers.begin(), ValueToFloat);
}

// The constant row has no place on the diagonal, so it becomes all zeros whatever the scale.
void SetDiagonalRow(ColorMatrix& matrix, size_t row, float scale) {
    matrix.SetRow(row, {});
    if (row != ColorMatrix::kConstant) matrix.At(row, row) = scale;
}

/// What a row that is given as a text but is no colour becomes.
enum class BadRows : bool { kKept, kReset };

// A bare number is a scale of 255 and a list holds matrix numbers as they are: 51 gives 0.2 on the
// diagonal, but a list with 51 puts 51 in the row. Any other kind of value leaves the row as it
// was.
void FillRow(ColorMatrix& matrix, size_t row, Value value, BadRows badRows) {
    if (value.IsNumber()) return SetDiagonalRow(matrix, row, value.AsNumber() / kFull);
    if (const ListRecord* list = GetList(value))
        return CopyNumbers(list->Items(), {&matrix.At(row, 0), ColorMatrix::kColumns});
    if (!value.IsString()) return;

    // A colour without alpha keeps the alpha column that the row already has.
    if (const auto parsed = ParseHtmlColor(StringText(value.datum))) {
        const auto [r, g, b, a] = parsed->color;
        matrix.SetRow(
            row, {r / kFull, g / kFull, b / kFull, parsed->hasAlpha ? a / kFull : matrix.At(row, ColorMatrix::kAlpha)});
    } else if (badRows == BadRows::kReset) {
        SetDiagonalRow(matrix, row, 1);
    }
}

/// False for a list of a length that means nothing.
bool FillMatrix(ColorMatrix& matrix, Items items, BadRows badRows) {
    // Skips the alpha column and the alpha row: nine items fill the three colour rows, and the
    // tenth goes to place 16, where the constants start.
    constexpr size_t kPlacesWithoutAlpha[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 16, 17, 18};
    switch (FormOf(items)) {
        case ListForm::kInvalid: return false;
        case ListForm::kWhole: CopyNumbers(items, matrix.elements); break;
        case ListForm::kWithoutAlpha:
            for (size_t i = 0; i < items.size(); ++i) matrix[kPlacesWithoutAlpha[i]] = ValueToFloat(items[i]);
            break;
        case ListForm::kRows:
            for (size_t row = 0; row < items.size(); ++row) FillRow(matrix, row, items[row], badRows);
            break;
    }
    return true;
}

// Resets alpha in a copy; if that changes nothing, the matrix had no effect on it.
bool LeavesAlphaAlone(const ColorMatrix& matrix) {
    ColorMatrix reset = matrix;
    ColorMatrixResetAlpha(reset);
    return reset == matrix;
}

/// Gives the appearance the matrix, or the plain colour that does the same. `color` is what it keeps beside a matrix.
void StoreMatrix(Appearance& appearance, const ColorMatrix& matrix, ColRGBA color) {
    // An equal matrix returns before `color` is stored, so a caller that must change the plain
    // colour in any case does so itself first.
    if (appearance.colorMatrix.Compare(&matrix) == 0) return;
    const std::optional<ColRGBA> plain = MatrixToColor(matrix);
    appearance.color = plain.value_or(color);
    appearance.colorMatrix = plain ? SharedColorMatrix() : SharedColorMatrix(matrix);
}

void SetColorFromText(Appearance& appearance, std::string_view text) {
    // Text that is no colour counts as white, and the present alpha stays where the text names
    // none.
    const ColRGBA color = ParseHtmlColor(text).value_or(ParsedColor{kOpaqueWhite}).OrAlpha(appearance.color.a);
    if (!appearance.colorMatrix) {
        appearance.color = color;
        return;
    }
    // The new colour replaces all rows but the alpha row, which is carried over from the present
    // matrix.
    ColorMatrix matrix = ColorToMatrix(color);
    for (size_t column = 0; column < ColorMatrix::kColumns; ++column) {
        matrix.At(ColorMatrix::kAlpha, column) = appearance.colorMatrix->At(ColorMatrix::kAlpha, column);
    }
    StoreMatrix(appearance, matrix, color);
}

void SetColorFromList(Appearance& appearance, Items items, ColorMatrix matrix, BadRows badRows) {
    if (!FillMatrix(matrix, items, badRows)) return;
    // Such a list says nothing of alpha, so its scale comes from the plain colour: 51 gives 0.2.
    if (FormOf(items) == ListForm::kWithoutAlpha) matrix.AlphaScale() = appearance.color.a / kFull;
    // Only a list of four or five rows reaches the alpha row; a shorter one leaves the plain
    // colour beside the matrix as it is.
    const bool hasAlphaRow = FormOf(items) == ListForm::kRows && items.size() > ColorMatrix::kAlpha;
    StoreMatrix(appearance, matrix, hasAlphaRow ? MatrixToColorForced(matrix) : appearance.color);
}

/// A list fills in `start`.
void WriteColor(Appearance& appearance, Value value, const ColorMatrix& start, BadRows badRows) {
    value = Unwrap(value);
    // Null, also from an empty list, drops the matrix and goes back to white, but keeps the plain
    // colour's alpha.
    if (value.IsNull()) {
        appearance.color = kOpaqueWhite.WithAlpha(appearance.color.a);
        appearance.colorMatrix = {};
    } else if (value.IsString()) {
        SetColorFromText(appearance, StringText(value.datum));
    } else if (const ListRecord* list = GetList(value)) {
        SetColorFromList(appearance, list->Items(), start, badRows);
    }
}

}  // namespace

// There is no appearance to fall back on here, so text that is no colour makes the result invalid
// instead of white.
ScriptColor ColorMatrixFromValue(Value value) {
    value = Unwrap(value);
    if (value.IsNull()) return {.isPlain = true, .keepsAlpha = true};
    if (value.IsString()) {
        const auto parsed = ParseHtmlColor(StringText(value.datum));
        if (!parsed) return {.isValid = false};
        return {.matrix = ColorToMatrix(parsed->color), .isPlain = true, .keepsAlpha = !parsed->hasAlpha};
    }

    ScriptColor color;
    if (const ListRecord* list = GetList(value)) {
        color.isValid = FillMatrix(color.matrix, list->Items(), BadRows::kKept);
        color.keepsAlpha = LeavesAlphaAlone(color.matrix);
    }
    return color;
}

// Starts from the plain colour, so rows that a list leaves out do not come from an earlier matrix.
void SetColor(Appearance& appearance, Value value) {
    WriteColor(appearance, value, ColorToMatrix(appearance.color), BadRows::kReset);
}

// Here the rows left out, and those whose text is no colour, stay as they are in the present
// matrix.
void SetColorOverMatrix(Appearance& appearance, Value value) {
    const ColorMatrix present = appearance.colorMatrix ? *appearance.colorMatrix : ColorToMatrix(appearance.color);
    WriteColor(appearance, value, present, BadRows::kKept);
}

void MultiplyColor(Appearance& appearance, ColRGBA color) {
    appearance.color *= color;
    // The plain colour is multiplied already, and is what stays beside the product if that is
    // still no plain colour.
    if (appearance.colorMatrix)
        StoreMatrix(appearance, ColorMatrixMultiply(*appearance.colorMatrix, color), appearance.color);
}

void SetAlpha(Appearance& appearance, uint8_t alpha) {
    if (!appearance.colorMatrix) {
        appearance.color.a = alpha;
        return;
    }
    ColorMatrix matrix = *appearance.colorMatrix;
    // Clears the rest of the alpha row too; the other rows stay.
    SetDiagonalRow(matrix, ColorMatrix::kAlpha, alpha / kFull);
    StoreMatrix(appearance, matrix, appearance.color);
}

uint8_t AlphaOf(const Appearance& appearance) {
    if (!appearance.colorMatrix) return appearance.color.a;
    // Rounded, so that an alpha set as 51 and kept as 0.2 reads as 51 again; 0.5 reads as 128.
    return FloatToU8Clamped(std::round(appearance.colorMatrix->AlphaScale() * kFull));
}

OwnedValue GetColorValue(const Appearance& appearance) {
    if (appearance.colorMatrix) return ColorMatrixToList(*appearance.colorMatrix);
    // Alpha is left out of the text, so white is null however transparent it is.
    const ColRGBA color = appearance.color.WithAlpha(ColRGBA::kOpaque);
    return OwnedValue(color == kOpaqueWhite ? kNullValue : InternStringValue(RGBToString(color)));
}

// The numbers go out unscaled and in matrix order, in a list long enough for `SetColor` to read
// back as a whole matrix.
OwnedValue ColorMatrixToList(const ColorMatrix& matrix) {
    std::array<Value, ColorMatrix::kSize> numbers;
    std::ranges::transform(matrix.elements, numbers.begin(), MakeNumberValue);
    return NewList(numbers);
}

}  // namespace orvak::server
