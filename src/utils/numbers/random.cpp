/*
 * Holds two generators: the Mersenne Twister, whose state belongs to each `MTRand`, and a smaller
 * one that the whole process shares. The free functions reach the shared one under a mutex, and
 * the first draw after the start or a reset seeds it.
 */
#include "utils/numbers/random.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "platform/clocks.h"
#include "platform/processes/process.h"

namespace orvak {
namespace {

uint32_t ClockSeed() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(platform::WallNow()).count());
}

/// A linear congruential generator that yields 15 bits a step.
class ShortRandom {
public:
    // One step is thrown away, so the first number drawn is already the second of the sequence.
    explicit ShortRandom(uint32_t seed) : state(seed) { NextShort(); }

    uint32_t NextShort() {
        state = state * 214013 + 2531011;
        // The low 16 bits of the state are left out because they repeat soonest in such a
        // generator.
        return (state >> 16) % kRandShortLimit;
    }

    uint32_t NextLong() {
        uint32_t bits = 0;
        // Each draw has 15 bits but moves the others by 12, so neighbours overlap in 3. What
        // passes bit 31 is lost, and the mask then keeps the result from being negative.
        for (int step = 0; step < 3; ++step) bits = bits << 12 | NextShort();
        return bits & INT32_MAX;
    }

private:
    uint32_t state;
};

constinit std::mutex processRandomMutex;
constinit std::optional<ShortRandom> processRandom;

int32_t Draw(uint32_t (ShortRandom::*next)()) {
    const std::lock_guard lock(processRandomMutex);
    // The process id sets apart processes that start within the same second.
    if (!processRandom) processRandom.emplace(platform::ProcessId() + ShortRandom(ClockSeed()).NextLong());
    return static_cast<int32_t>((*processRandom.*next)());
}

}  // namespace

MTRand::MTRand() : MTRand(ClockSeed()) {}

void MTRand::Init(uint32_t seed) {
    state[0] = seed;
    for (uint32_t i = 1; i < kStateWords; ++i) state[i] = 1812433253 * (state[i - 1] ^ state[i - 1] >> 30) + i;
    next = 0;
}

void MTRand::Generate() {
    constexpr size_t kMiddleWord = 397;
    constexpr uint32_t kTopBit = 0x80000000;
    constexpr uint32_t kTwist = 0x9908B0DF;
    for (size_t i = 0; i < kStateWords; ++i) {
        const uint32_t joined = (state[i] & kTopBit) | (state[(i + 1) % kStateWords] & ~kTopBit);
        // Works in place and must go upwards: from i = 227 on, the word 397 places ahead wraps
        // around to one that this pass has already renewed.
        state[i] = state[(i + kMiddleWord) % kStateWords] ^ joined >> 1 ^ (joined % 2 != 0 ? kTwist : 0);
    }
}

uint32_t MTRand::Rand() {
    // 0 means either freshly seeded or a batch used up; both need new words.
    if (next == 0) Generate();
    uint32_t word = state[next];
    next = (next + 1) % kStateWords;
    word ^= word >> 11;
    word ^= word << 7 & 0x9D2C5680;
    word ^= word << 15 & 0xEFC60000;
    return word ^ word >> 18;
}

int32_t RandShort() {
    return Draw(&ShortRandom::NextShort);
}

int32_t RandLong() {
    return Draw(&ShortRandom::NextLong);
}

double RandFrac() {
    return RandShort() / double{kRandShortLimit};
}

void SeedRandom(uint32_t seed) {
    const std::lock_guard lock(processRandomMutex);
    processRandom.emplace(seed);
}

void ResetRandSeed() {
    const std::lock_guard lock(processRandomMutex);
    processRandom.reset();
}

}  // namespace orvak
