#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "world_format/code/opcodes.h"
#include "world_format/values/value.h"

namespace orvak::builder {

/// A constant that has to be built at run time, such as `list(1, 2)`: its operands, a marker that names the building
/// instruction, and maybe pairs that give its source file and line. A value tagged `kConstantExpression` holds its id.
using ConstantList = std::vector<Value>;

struct ConstantListHash {
    size_t operator()(const ConstantList& list) const;
};

constexpr Value MakeOperationMarker(Opcode operation) {
    return {ValueTag::kConstantExpression, static_cast<uint32_t>(operation)};
}

/// Where the operation's marker stands, which is also the number of operands. The list's size when it has none.
size_t ConstantListOpIndex(std::span<const Value> list);

/// A constant list taken apart.
struct Construction {
    Opcode operation;
    std::span<const Value> operands;
};

std::optional<Construction> ReadConstruction(std::span<const Value> list);

}  // namespace orvak::builder
