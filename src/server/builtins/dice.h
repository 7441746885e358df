#pragma once

#include <cstdint>

#include "world_format/values/value.h"

namespace orvak::server {

struct Dice {
    int32_t count = 1;
    int32_t sides = 0;
    int32_t bonus = 0;
};

/// A number of sides, or a text such as "6" or "2d6+3". Any other text is a runtime error.
Dice ParseDice(Value dice);

/// Of very many dice only some hundreds are rolled, and the rest count their mean.
float RollDice(Dice dice);

}  // namespace orvak::server
