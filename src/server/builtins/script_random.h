#pragma once

#include <cstdint>

#include "utils/numbers/random.h"

// Chance in scripts. Newer worlds draw from one Mersenne Twister, older ones from the process's own generator.

namespace orvak::server {

bool UsesMersenneTwister();

/// Seeded from the clock. It outlives a reboot.
MTRand& ScriptRandom();

/// In [0, 1), from whichever generator the world uses.
double RandomFraction();

/// Up to 65535, likewise.
uint16_t RandomWord();

}  // namespace orvak::server
