#pragma once

#include "icons/effects/generator.h"

namespace orvak {

/// Bends a uniform draw `r` in [0, 1) into the fraction of the way from `low` to `high` that `distribution` asks for.
float DistributionFraction(Distribution distribution, float r, float low, float high);

}  // namespace orvak
