#pragma once

#include <cstdint>

#include "builder/diagnostics/diagnostics.h"
#include "builder/parser/expr_node.h"

// What follows `as`. Each function rewrites the parsed filter in place, and is false after it has reported an error.

namespace orvak::builder {

enum class FilterUse : uint8_t { kAlone, kWithList, kAsConstant };

/// Makes `mob|obj` and the like the number of their input types.
[[nodiscard]] bool InputTypeMask(Reporter& report, ExprNode& filter, FilterUse use);

/// Makes the filter a `.return_type` node: a type path where one fits, else the number of its input types.
[[nodiscard]] bool ReturnTypeFromAs(Reporter& report, ExprNode& filter);

}  // namespace orvak::builder
