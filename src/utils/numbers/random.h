#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// Pseudo-random numbers. None of them is fit for a secret.
namespace orvak {

/// The Mersenne Twister MT19937. A copy carries on with the same sequence.
class MTRand {
public:
    /// Seeded from the clock.
    MTRand();
    explicit MTRand(uint32_t seed) { Init(seed); }

    void Init(uint32_t seed);

    uint32_t Rand();
    /// In [0, 1).
    double RandDouble() { return Rand() * 0x1p-32; }
    /// In [0, 1) too: it takes only the 24 bits that a float holds, so it never rounds up.
    float RandFloat() { return static_cast<float>(Rand() >> 8) * 0x1p-24f; }

    /// Makes the next batch of state words; `Rand` does so when it needs them.
    void Generate();

private:
    static constexpr size_t kStateWords = 624;

    std::array<uint32_t, kStateWords> state;
    size_t next = 0;
};

// The process's own generator, for temporary names and the like. It seeds itself from the clock and the process id.
// Any thread may call it.

inline constexpr int32_t kRandShortLimit = 32768;

/// One raw step, from 0 to 32767.
int32_t RandShort();
/// From 0 to 2147483647.
int32_t RandLong();
/// In [0, 1), in steps of 1/32768.
double RandFrac();

void SeedRandom(uint32_t seed);
/// Makes the next draw seed the generator afresh.
void ResetRandSeed();

}  // namespace orvak
