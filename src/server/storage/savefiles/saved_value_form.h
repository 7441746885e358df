#pragma once

#include "world_format/values/value.h"

namespace orvak::server {

/// What a var's value is compared with its initial one as, to decide whether it need be saved: a built-in list that is
/// empty is null, and a matrix is the initial value when it equals that, or null when it is the identity.
Value SavedValueForm(Value value, Value initial);

}  // namespace orvak::server
