#pragma once

#include <optional>

#include "icons/effects/color_gradient.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// Reads a list of positions, colour texts, "loop" and "space", or a list whose first item is such a list. Positions
/// and colours that are left out are spread evenly between their neighbours. Nothing for a value that gives no stop.
///
/// With `index`, the list must also say where to read the gradient, under "index" or as its last item; else that is a
/// runtime error.
std::optional<ColorGradient> GradientFromValue(Value value, float* index = nullptr);

}  // namespace orvak::server
