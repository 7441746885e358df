#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace orvak {

/// The free stretches of a file, as ranges [start, end) of offsets. Ranges that touch count as one run.
class FreeRuns {
public:
    void Add(uint32_t start, uint32_t end);
    /// Parts of the range that are not free are ignored.
    void Remove(uint32_t start, uint32_t end);

    /// The start of the shortest run that is long enough.
    std::optional<uint32_t> FindFit(uint64_t length) const;

private:
    using Runs = std::map<uint32_t, uint32_t>;

    void Insert(uint32_t start, uint32_t end);
    Runs::iterator Erase(Runs::iterator run);

    Runs endByStart;
    std::set<std::pair<uint32_t, uint32_t>> lengthsAndStarts;
};

}  // namespace orvak
