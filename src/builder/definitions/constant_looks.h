#pragma once

#include <array>
#include <optional>
#include <span>

#include "builder/database/world_database.h"
#include "icons/color/color_matrix.h"
#include "world_format/values/value.h"

// The transforms and colour matrices that constants spell, for types and for the edits of a map.

namespace orvak::builder {

using TransformElements = std::array<float, 6>;
inline constexpr TransformElements kIdentityTransform{1, 0, 0, 0, 1, 0};

/// The arguments of `list(...)` or `matrix(...)`. Nothing for any other value.
std::optional<std::span<const Value>> MatrixArguments(const WorldDatabase& database, Value value);
/// Nothing unless the value is such a call with six arguments.
std::optional<TransformElements> TransformFromValue(const WorldDatabase& database, Value value);

/// The elements of `list(...)` without associations. Nothing for any other value.
std::optional<std::span<const Value>> PlainListElements(const WorldDatabase& database, Value value);

/// Whether so many elements make a colour matrix: up to 5 rows, 9 to 12 numbers without alpha, or 16 to 20 with it.
bool IsColorMatrixLength(size_t count);
/// Whether a matrix of so many elements says what becomes of alpha.
bool ColorMatrixCoversAlpha(size_t count);
/// For a list of two or more elements.
std::optional<ColorMatrix> ColorMatrixFromElements(const WorldDatabase& database, std::span<const Value> elements);

/// What a map editor makes of a `color` value: `list(...)` of up to 20 elements, or with `allowSingle` a lone colour
/// text (white for one it cannot read) or any other plain value (the identity). Nothing for the other constructions
/// and for lists of a length that spells no matrix.
std::optional<ColorMatrix> ColorMatrixFromValue(const WorldDatabase& database, Value value, bool allowSingle);

/// The colour that a text value spells.
std::optional<ColRGBA> ColorFromValue(const WorldDatabase& database, Value value);

}  // namespace orvak::builder
