/*
 * Draws chance for scripts from one of two generators, chosen on each call by the running world's
 * version.
 */
#include "server/builtins/script_random.h"

#include "server/model/world/world.h"

namespace orvak::server {

bool UsesMersenneTwister() {
    constexpr uint32_t kTwisterVersion = 500;
    return WorldVersion() >= kTwisterVersion;
}

MTRand& ScriptRandom() {
    static MTRand generator;
    return generator;
}

double RandomFraction() {
    return UsesMersenneTwister() ? ScriptRandom().RandDouble() : RandFrac();
}

uint16_t RandomWord() {
    // The twister's low 16 bits can reach 65535, while the scaled fraction is cut to 65534 at
    // most.
    return UsesMersenneTwister() ? static_cast<uint16_t>(ScriptRandom().Rand())
                                 : static_cast<uint16_t>(RandFrac() * UINT16_MAX);
}

}  // namespace orvak::server
