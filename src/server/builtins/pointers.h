#pragma once

#include "server/procs/upward_calls.h"

// `ReadPointer` is declared in server/procs/upward_calls.h. A pointer into a call that has ended reads as null, and
// ignores what is written.

namespace orvak::server {

void WritePointer(Value pointer, Value value);

/// What a chain of pointers ends in, or null if it has no end. Any other value is its own end.
OwnedValue FollowPointers(Value value);

}  // namespace orvak::server
