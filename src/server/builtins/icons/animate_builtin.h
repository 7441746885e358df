#pragma once

#include "world_format/values/value.h"

namespace orvak::server {

/// `animate`, with its positional and named arguments in one list. A bad one is a runtime error, and nothing is
/// recorded.
void AnimateBuiltin(Value arguments);

}  // namespace orvak::server
