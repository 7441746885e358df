#pragma once

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstddef>

namespace orvak::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
/// Sanitized and unoptimised builds run many times slower (a tight loop of the regex matcher, about forty times on a
/// busy machine), and time budgets grow with them.
inline constexpr int kBuildSlowdown = 40;
#else
inline constexpr int kBuildSlowdown = 1;
#endif

#if defined(__SANITIZE_ADDRESS__)
/// The address sanitizer pads every allocation and keeps freed memory aside for a while.
inline constexpr size_t kBuildMemoryGrowth = 3;
#else
inline constexpr size_t kBuildMemoryGrowth = 1;
#endif

/// What one call cost: the processor time of its thread, which a busy machine does not inflate as it does the time on
/// the clock, and how far it raised the process's peak of resident memory.
struct Cost {
    std::chrono::nanoseconds time{};
    size_t peakGrowth = 0;  ///< In bytes. A call that stays under an earlier peak shows none.
};

inline size_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    constexpr size_t kBytesPerUnit = 1024;
    return static_cast<size_t>(usage.ru_maxrss) * kBytesPerUnit;
}

inline std::chrono::nanoseconds ThreadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/// For a call that does all its work on the calling thread.
template <typename Call>
Cost MeasureCost(Call&& call) {
    const size_t peakBefore = PeakResidentBytes();
    const std::chrono::nanoseconds began = ThreadTime();
    call();
    return {ThreadTime() - began, PeakResidentBytes() - peakBefore};
}

/// A budget of time for a build at full speed, scaled to this one.
inline std::chrono::nanoseconds TimeBudget(std::chrono::milliseconds atFullSpeed) {
    return atFullSpeed * kBuildSlowdown;
}

/// A budget of memory for a plain build, scaled to this one.
inline size_t MemoryBudget(size_t inPlainBuild) {
    return inPlainBuild * kBuildMemoryGrowth;
}

}  // namespace orvak::test
