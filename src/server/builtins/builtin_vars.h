#pragma once

#include "server/model/values/script_calls.h"

// Every room of the built-ins may read a var; the table of vars (variables/builtin_vars.cpp) defines it.

namespace orvak::server {

/// `object.name`, built in or declared, of any kind of value. `WriteBuiltinVar` is in server/model/script_calls.h.
OwnedValue ReadBuiltinVar(Value object, StringId name);

}  // namespace orvak::server
