#pragma once

#include <span>
#include <vector>

#include "world_format/values/value.h"

namespace orvak::server {

enum class Reference : bool { kIncluded, kLeftOut };

/// `bounds()` and `obounds()`: the atoms in a box that is given in map pixels or around an atom, which is `src` unless
/// one is named. Arguments of another form are a runtime error.
std::vector<Value> BoundsBuiltin(Value src, std::span<const Value> args, Reference reference);

}  // namespace orvak::server
