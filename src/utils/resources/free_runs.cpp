#include "utils/resources/free_runs.h"

#include <iterator>
#include <limits>

namespace orvak {

void FreeRuns::Add(uint32_t start, uint32_t end) {
    Remove(start, end);
    auto next = endByStart.lower_bound(end);
    if (next != endByStart.end() && next->first == end) {
        end = next->second;
        next = Erase(next);
    }
    if (next != endByStart.begin() && std::prev(next)->second == start) {
        start = std::prev(next)->first;
        Erase(std::prev(next));
    }
    Insert(start, end);
}

void FreeRuns::Remove(uint32_t start, uint32_t end) {
    auto run = endByStart.upper_bound(start);
    if (run != endByStart.begin() && std::prev(run)->second > start) --run;
    while (run != endByStart.end() && run->first < end) {
        const auto [runStart, runEnd] = *run;
        run = Erase(run);
        if (runStart < start) Insert(runStart, start);
        if (runEnd > end) Insert(end, runEnd);
    }
}

std::optional<uint32_t> FreeRuns::FindFit(uint64_t length) const {
    if (length > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto fit = lengthsAndStarts.lower_bound({static_cast<uint32_t>(length), 0});
    return fit == lengthsAndStarts.end() ? std::nullopt : std::optional(fit->second);
}

void FreeRuns::Insert(uint32_t start, uint32_t end) {
    endByStart.emplace(start, end);
    lengthsAndStarts.emplace(end - start, start);
}

FreeRuns::Runs::iterator FreeRuns::Erase(Runs::iterator run) {
    lengthsAndStarts.erase({run->second - run->first, run->first});
    return endByStart.erase(run);
}

}  // namespace orvak
