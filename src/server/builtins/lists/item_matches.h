#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "world_format/values/value.h"

// Which items of a list equal some values, for taking those values out of the list. Items and values are equal when
// tag and datum are: 0 and -0 differ, and NaN equals itself. The work grows with the items and values together, also
// when many of them are equal or were chosen to share their hash. It runs no script code.

namespace orvak::server {

enum class Matching : uint8_t {
    kOneEach,  ///< Each value matches the last equal item that no later value has matched.
    kEvery,    ///< Every item that equals any of the values.
};

/// One byte for each item: 1 where it matches.
std::vector<uint8_t> MatchItems(std::span<const Value> items, std::span<const Value> values, Matching matching);

}  // namespace orvak::server
