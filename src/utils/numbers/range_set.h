#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvak {

/// A set of numbers written as "1000-1010,2000", "any" or "none". A new one holds every number.
class RangeSet {
public:
    struct Range {
        uint32_t low;
        uint32_t high;
    };

    /// Adds what the text names. After a failure the ranges before the fault have been added.
    [[nodiscard]] bool Parse(std::string_view text);
    std::string Print() const;

    bool Contains(uint32_t number) const;
    /// The one added last comes first. Empty for both "any" and "none".
    std::span<const Range> Ranges() const { return ranges; }

    /// Back to "any".
    void Clear() { *this = {}; }
    /// Adds the other's ranges, joining those that touch, and is "any" only if the other is.
    void CopyFrom(const RangeSet& other);
    void Intersect(const RangeSet& other);

private:
    void Prepend(Range range) { ranges.insert(ranges.begin(), range); }

    std::vector<Range> ranges;
    bool any = true;
};

}  // namespace orvak
