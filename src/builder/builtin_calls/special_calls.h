#pragma once

#include <span>

#include "builder/codegen/node_compiler.h"

namespace orvak::builder {

/// The built-in procs whose code no row of the call table can describe, apart from those for colours and chance.
std::span<const NodeHandler> SpecialCallHandlers();

}  // namespace orvak::builder
