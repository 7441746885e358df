#pragma once

#include <memory>
#include <optional>
#include <string>

#include "builder/database/world_database.h"
#include "icons/effects/filter_chain.h"
#include "utils/geometry/matrix2d.h"
#include "world_format/values/value.h"

// The filters that a constant spells, as the map editor shows them. The server reads the same values in its own way.

namespace orvak::builder {

/// `filter(type = "blur", ...)`, or `list()` of such, among the database's constants. Null for what is no construction,
/// and for a faulty one, whose fault lands in `error`.
std::unique_ptr<FilterChain> FiltersFromValue(const WorldDatabase& database, Value value, std::string& error);

/// The first six numbers of `matrix(...)` or `list(...)`; the identity's where there are fewer. Nothing for any other
/// value.
std::optional<Matrix2D> FilterTransformFromValue(const WorldDatabase& database, Value value);

}  // namespace orvak::builder
