#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "server/procs/proc_frame.h"

// A call with named arguments passes one list: the positional arguments, then the names with their values associated.

namespace orvak::server {

struct BoundFrame {
    ProcFrame& frame;
    std::string fault;  ///< The error to raise once the proc has started; empty when all went well.
};

/// A new frame whose arguments are taken from the list.
BoundFrame BindNamedArguments(FrameLayout& layout, Value list);

/// The same for a built-in: fills `values`, which are as many as `names`, without adding references. Gives the lowest
/// index that was filled by name, or the number of names. A list that does not fit is a runtime error.
size_t ResolveNamedArgs(Value list, std::span<Value> values, std::span<const StringId> names);

}  // namespace orvak::server
