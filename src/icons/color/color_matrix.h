#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "utils/markup/col_rgba.h"

namespace orvak {

/// An affine map of a colour's four channels, as five rows of four floats. The first four rows say what the red, green,
/// blue and alpha that come in add to each channel that goes out; the last is a constant, on the scale 0..1.
/// Starts as the identity.
struct ColorMatrix {
    enum Row : size_t { kRed, kGreen, kBlue, kAlpha, kConstant };
    static constexpr size_t kRows = 5;
    static constexpr size_t kColumns = 4;
    static constexpr size_t kSize = kRows * kColumns;

    std::array<float, kSize> elements{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};

    constexpr float& operator[](size_t index) { return elements[index]; }
    constexpr float operator[](size_t index) const { return elements[index]; }
    constexpr float& At(size_t row, size_t column) { return elements[row * kColumns + column]; }
    constexpr float At(size_t row, size_t column) const { return elements[row * kColumns + column]; }

    constexpr void SetRow(size_t row, const std::array<float, kColumns>& values) {
        for (size_t column = 0; column < kColumns; ++column) At(row, column) = values[column];
    }

    /// What the alpha is multiplied by.
    constexpr float& AlphaScale() { return At(kAlpha, kAlpha); }
    constexpr float AlphaScale() const { return At(kAlpha, kAlpha); }

    bool operator==(const ColorMatrix&) const = default;
};

inline constexpr ColorMatrix kIdentityColorMatrix;
inline constexpr ColorMatrix kZeroColorMatrix{.elements = {}};

/// Where a matrix may be absent, an absent one means the identity.
constexpr const ColorMatrix& OrIdentity(const ColorMatrix* matrix) {
    return matrix ? *matrix : kIdentityColorMatrix;
}

/// -1, 0 or 1 by the first element that differs. Here null is not the identity: it comes before every matrix.
int ColorMatrixCmp(const ColorMatrix* a, const ColorMatrix* b);

/// `b` - `a`, element by element.
ColorMatrix ColorMatrixDiff(const ColorMatrix& a, const ColorMatrix& b);
ColorMatrix ColorMatrixInterpolate(const ColorMatrix& a, const ColorMatrix& b, float t);

/// The matrix that multiplies by `color`.
ColorMatrix ColorToMatrix(ColRGBA color);
/// The colour that the matrix multiplies by, if that is all it does.
std::optional<ColRGBA> MatrixToColor(const ColorMatrix& matrix);
/// The diagonal as a colour, clamped, whatever else the matrix does.
ColRGBA MatrixToColorForced(const ColorMatrix& matrix);

/// The matrix that applies `first` and then `second`.
ColorMatrix ColorMatrixMultiply(const ColorMatrix& first, const ColorMatrix& second);
ColorMatrix ColorMatrixMultiply(const ColorMatrix& first, ColRGBA second);
ColorMatrix ColorMatrixPremultiply(ColRGBA first, const ColorMatrix& second);

/// The colour as the matrix maps it; channels are truncated and clamped.
ColRGBA ColorMatrixMultiply(ColRGBA color, const ColorMatrix& matrix);
void ColorMatrixMultiplyN(std::span<ColRGBA> pixels, const ColorMatrix& matrix);
/// The same for colours stored as 0xAARRGGBB.
uint32_t ColorMatrixMultiplyARGB(uint32_t color, const ColorMatrix& matrix);
void ColorMatrixMultiplyARGBN(std::span<uint32_t> pixels, const ColorMatrix& matrix);

/// Makes the matrix leave alpha alone, and alpha play no part in the colour.
void ColorMatrixResetAlpha(ColorMatrix& matrix);
/// Makes the matrix leave red, green and blue alone.
void ColorMatrixResetColor(ColorMatrix& matrix);

/// The matrix that undoes `matrix`, unless that is singular.
std::optional<ColorMatrix> ColorMatrixInvert(const ColorMatrix& matrix);

}  // namespace orvak
