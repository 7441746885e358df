#pragma once

#include "server/model/values/owned_value.h"
#include "server/model/world/appearance.h"

// Scripts give a colour as null, a text or a list: of 20 numbers, of 9 to 12 without the alpha row and column, or of 3
// to 5 rows that are each a number, a colour text or a list. A list of one item stands for that item.

namespace orvak::server {

/// What a script value turned out to be when it was read as a colour.
struct ScriptColor {
    ColorMatrix matrix;
    bool isValid = true;      ///< When not, the matrix is the identity.
    bool isPlain = false;     ///< It was null or a colour text, which only fill the diagonal.
    bool keepsAlpha = false;  ///< It says nothing of alpha, or leaves it as it is.
};

/// A value that is neither null, a text nor a list reads as the identity.
ScriptColor ColorMatrixFromValue(Value value);

/// Writes the var `color`. A text that is no colour gives white; any other bad value changes nothing. A matrix that
/// only multiplies is kept as a plain colour.
void SetColor(Appearance& appearance, Value value);

/// The same for a mutable appearance, where a list that does not fill the matrix changes the present one.
void SetColorOverMatrix(Appearance& appearance, Value value);

/// Follows the present colour or matrix by a multiplication.
void MultiplyColor(Appearance& appearance, ColRGBA color);

void SetAlpha(Appearance& appearance, uint8_t alpha);
/// What `SetAlpha` set: with a colour matrix, the scale of its alpha row, which is where the alpha is kept then.
uint8_t AlphaOf(const Appearance& appearance);

/// The var `color`: a new list for a matrix, null for white, else a text without the alpha.
OwnedValue GetColorValue(const Appearance& appearance);

/// A new list of the 20 numbers.
OwnedValue ColorMatrixToList(const ColorMatrix& matrix);

}  // namespace orvak::server
