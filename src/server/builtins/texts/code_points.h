#pragma once

#include "server/model/values/owned_value.h"

namespace orvak::server {

/// `ascii2text`. Null counts as 0, which gives the empty text; anything else but a number is a runtime error.
OwnedValue CodePointToText(Value code);

}  // namespace orvak::server
