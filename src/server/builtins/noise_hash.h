#pragma once

#include <span>

#include "world_format/values/value.h"

namespace orvak::server {

/// `noise_hash`: a number in [0, 1) that depends only on the arguments, or on the items of the one list. A leading text
/// is passed over.
float NoiseHash(std::span<const Value> args);

}  // namespace orvak::server
