#pragma once

#include <optional>

#include "server/model/values/owned_value.h"
#include "utils/geometry/matrix2d.h"

// Scripts give a transform as a `/matrix` datum, as a list of six numbers, or as null for the identity.

namespace orvak::server {

bool IsMatrixDatum(Value value);

/// Whether it is any of the three.
bool IsMatrixLike(Value value);

/// What is no number in it reads as 0. Nothing for a value that is not matrix-like.
std::optional<Matrix2D> MatrixFromValue(Value value);

/// Writes into a datum or a list; false for anything else.
bool SetMatrixValue(Value value, const Matrix2D& matrix);

/// Made without calling `New`. Null in a world without the type.
OwnedValue NewMatrixDatum(const Matrix2D& matrix);

}  // namespace orvak::server
