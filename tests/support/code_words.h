#pragma once

#include <vector>

#include "world_format/code/opcodes.h"

namespace orvak {

/// Compiled code written by hand, from opcodes, reference codes and plain numbers.
template <typename... Word>
std::vector<CodeWord> Words(Word... words) {
    return {static_cast<CodeWord>(words)...};
}

}  // namespace orvak
