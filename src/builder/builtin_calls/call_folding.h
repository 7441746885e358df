#pragma once

#include <optional>
#include <span>
#include <string>

#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// With neither a value nor an error, the call is left for run time.
struct FoldedCall {
    std::optional<Value> value;
    std::string error;
};

/// What the instruction of a built-in proc gives for these constant arguments.
FoldedCall FoldCall(WorldDatabase& database, Reporter& report, Opcode opcode, std::span<const Value> arguments);

}  // namespace orvak::builder
