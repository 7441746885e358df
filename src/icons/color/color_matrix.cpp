/*
 * Builds, combines, applies and inverts affine colour maps. A colour acts as a row vector on the
 * left of the matrix, so the first matrix of a product is applied first. Elements are on the scale
 * 0..1 while colours are in bytes, and kFull converts between the two. A plain colour takes part
 * as a diagonal matrix, and inversion runs one elimination step per channel, giving up at the
 * first without a pivot.
 */
#include "icons/color/color_matrix.h"

#include <utility>

#include "utils/numbers/conversions.h"

namespace orvak {
namespace {

constexpr float kFull = 255;
constexpr size_t kChannels = ColorMatrix::kColumns;

std::array<float, kChannels> Fractions(ColRGBA color) {
    return {color.r / kFull, color.g / kFull, color.b / kFull, color.a / kFull};
}

ColRGBA SwapRedAndBlue(ColRGBA color) {
    return {color.b, color.g, color.r, color.a};
}

/// One step of Gauss-Jordan elimination on `work`, mirrored on `inverse`. False when the column has no pivot.
bool EliminateColumn(ColorMatrix& work, ColorMatrix& inverse, size_t column) {
    size_t pivotRow = column;
    while (pivotRow < kChannels && work.At(pivotRow, column) == 0) ++pivotRow;
    // The search covers channel rows only, as the constant row is an offset and cannot serve as a
    // pivot.
    if (pivotRow == kChannels) return false;

    // Read before the loop, which overwrites this element in the work matrix before the inverse is
    // divided by it.
    const float pivot = work.At(pivotRow, column);
    for (ColorMatrix* matrix : {&work, &inverse}) {
        for (size_t j = 0; j < kChannels; ++j) {
            std::swap(matrix->At(column, j), matrix->At(pivotRow, j));
            matrix->At(column, j) /= pivot;
        }
    }
    // The constant row goes along like any other, which leaves the negated, mapped constant in the inverse.
    for (size_t row = 0; row < ColorMatrix::kRows; ++row) {
        if (row == column) continue;
        // Copied because the inner loop turns this element into 0. If red is scaled by 2 and has a
        // constant of 0.5, the constant row's factor is 0.5 and its inverse becomes 0 - 0.5 * 0.5
        // = -0.25, as in (y - 0.5) / 2.
        const float factor = work.At(row, column);
        for (size_t j = 0; j < kChannels; ++j) {
            work.At(row, j) -= work.At(column, j) * factor;
            inverse.At(row, j) -= inverse.At(column, j) * factor;
        }
    }
    return true;
}

}  // namespace

int ColorMatrixCmp(const ColorMatrix* a, const ColorMatrix* b) {
    if (a == b) return 0;
    // Two nulls were settled above, so at most one pointer is null here.
    if (!a || !b) return a ? 1 : -1;
    for (size_t i = 0; i < ColorMatrix::kSize; ++i) {
        if ((*a)[i] != (*b)[i]) return (*a)[i] < (*b)[i] ? -1 : 1;
    }
    return 0;
}

ColorMatrix ColorMatrixDiff(const ColorMatrix& a, const ColorMatrix& b) {
    ColorMatrix result;
    for (size_t i = 0; i < ColorMatrix::kSize; ++i) result[i] = b[i] - a[i];
    return result;
}

ColorMatrix ColorMatrixInterpolate(const ColorMatrix& a, const ColorMatrix& b, float t) {
    ColorMatrix result;
    for (size_t i = 0; i < ColorMatrix::kSize; ++i) result[i] = a[i] + (b[i] - a[i]) * t;
    return result;
}

ColorMatrix ColorToMatrix(ColRGBA color) {
    const auto fractions = Fractions(color);
    ColorMatrix result;
    for (size_t i = 0; i < kChannels; ++i) result.At(i, i) = fractions[i];
    return result;
}

std::optional<ColRGBA> MatrixToColor(const ColorMatrix& matrix) {
    for (size_t row = 0; row < ColorMatrix::kRows; ++row) {
        for (size_t column = 0; column < kChannels; ++column) {
            const float element = matrix.At(row, column);
            const float rounded = element * kFull + 0.5f;
            // A diagonal element fits if its rounded value truncates into 0..255: 1.001 gives
            // 255.755 and passes, 1.01 gives 258.05 and fails. The constant row has no diagonal
            // element, so it must be all 0.
            const bool fits = row == column ? rounded > -1 && rounded < kFull + 1 : element == 0;
            if (!fits) return std::nullopt;
        }
    }
    return MatrixToColorForced(matrix);
}

ColRGBA MatrixToColorForced(const ColorMatrix& matrix) {
    const auto channel = [&](size_t i) { return matrix.At(i, i) * kFull; };
    return ColRGBA::FromColor(channel(0), channel(1), channel(2), channel(3));
}

ColorMatrix ColorMatrixMultiply(const ColorMatrix& first, const ColorMatrix& second) {
    ColorMatrix result;
    for (size_t row = 0; row < ColorMatrix::kRows; ++row) {
        for (size_t column = 0; column < kChannels; ++column) {
            float sum = 0;
            for (size_t k = 0; k < kChannels; ++k) sum += first.At(row, k) * second.At(k, column);
            // A full affine matrix would have a fifth column of 0, 0, 0, 0, 1, and that 1 adds the
            // second constant to this row alone. A constant of 0.5, then a scale of 2 with a
            // constant of 0.1, gives 1.1.
            result.At(row, column) = row == ColorMatrix::kConstant ? sum + second.At(row, column) : sum;
        }
    }
    return result;
}

ColorMatrix ColorMatrixMultiply(const ColorMatrix& first, ColRGBA second) {
    return ColorMatrixMultiply(first, ColorToMatrix(second));
}

ColorMatrix ColorMatrixPremultiply(ColRGBA first, const ColorMatrix& second) {
    return ColorMatrixMultiply(ColorToMatrix(first), second);
}

ColRGBA ColorMatrixMultiply(ColRGBA color, const ColorMatrix& matrix) {
    // Channels are in bytes but the constant is a fraction, hence its kFull: 100 scaled by 0.5
    // with a constant of 0.1 gives 50 + 25.5, truncated to 75.
    const auto channel = [&](size_t column) {
        return FloatToU8Clamped(
            color.r * matrix.At(ColorMatrix::kRed, column) + color.g * matrix.At(ColorMatrix::kGreen, column) +
            color.b * matrix.At(ColorMatrix::kBlue, column) + color.a * matrix.At(ColorMatrix::kAlpha, column) +
            kFull * matrix.At(ColorMatrix::kConstant, column));
    };
    return {channel(0), channel(1), channel(2), channel(3)};
}

void ColorMatrixMultiplyN(std::span<ColRGBA> pixels, const ColorMatrix& matrix) {
    for (ColRGBA& pixel : pixels) pixel = ColorMatrixMultiply(pixel, matrix);
}

uint32_t ColorMatrixMultiplyARGB(uint32_t color, const ColorMatrix& matrix) {
    return ColorTou4c(SwapRedAndBlue(ColorMatrixMultiply(SwapRedAndBlue(u4cToColor(color)), matrix)));
}

void ColorMatrixMultiplyARGBN(std::span<uint32_t> pixels, const ColorMatrix& matrix) {
    for (uint32_t& pixel : pixels) pixel = ColorMatrixMultiplyARGB(pixel, matrix);
}

void ColorMatrixResetAlpha(ColorMatrix& matrix) {
    for (size_t row = 0; row < ColorMatrix::kRows; ++row) matrix.At(row, ColorMatrix::kAlpha) = 0;
    // Has to follow the loop, which also clears the alpha scale that this sets to 1.
    matrix.SetRow(ColorMatrix::kAlpha, {0, 0, 0, 1});
}

void ColorMatrixResetColor(ColorMatrix& matrix) {
    for (size_t row = 0; row < ColorMatrix::kRows; ++row) {
        for (size_t column = 0; column < ColorMatrix::kAlpha; ++column) matrix.At(row, column) = row == column ? 1 : 0;
    }
}

std::optional<ColorMatrix> ColorMatrixInvert(const ColorMatrix& matrix) {
    // The row steps that reduce this copy to the identity turn the identity below into the
    // inverse.
    ColorMatrix work = matrix;
    ColorMatrix inverse;
    for (size_t column = 0; column < kChannels; ++column) {
        if (!EliminateColumn(work, inverse, column)) return std::nullopt;
    }
    return inverse;
}

}  // namespace orvak
