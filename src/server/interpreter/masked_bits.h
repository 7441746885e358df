#pragma once

#include <cstdint>

#include "utils/numbers/conversions.h"

namespace orvak::server {

/// A bit operator of world_format/values/arithmetic.h, at the width that integers have in the running world.
template <float (*kCompute)(float, float, uint32_t)>
float Masked(float left, float right) {
    return kCompute(left, right, scriptIntegerMask);
}

}  // namespace orvak::server
