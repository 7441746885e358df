#pragma once

#include <optional>
#include <span>
#include <string>

#include "builder/database/string_table.h"
#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// With neither a value nor an error, the call is left for run time.
struct FoldedCall {
    std::optional<Value> value;
    std::string error;
};

/// What the instruction of a built-in proc gives for these constant arguments.
FoldedCall FoldCall(const StringTable& strings, Opcode opcode, std::span<const Value> arguments);

}  // namespace orvak::builder
