#pragma once

#include <optional>

#include "builder/diagnostics/diagnostics.h"
#include "builder/names/access_paths.h"
#include "builder/syntax/syntax_node.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// The constant in the node's cell; nothing when the cell holds none.
std::optional<Value> CellConstant(const SyntaxNode& node);

/// As `CellConstant`, but reports "bad constant" and gives null.
Value ConstantToValue(Reporter& report, const SyntaxNode& node);

/// The value of a path of one step that is `world`, `null` or a const var.
std::optional<Value> VarPathConstValue(const Generation& compile, AccessPathId path);

}  // namespace orvak::builder
