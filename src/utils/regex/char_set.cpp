/*
 * Keeps a set as sorted ranges that neither overlap nor touch, with a bitmap of the members below
 * 128 beside them. Adding a range updates both, so look-ups below 128 need no search.
 */
#include "utils/regex/char_set.h"

#include <algorithm>

namespace orvak {

void CharSet::Add(Range range) {
    range.low = std::max<char32_t>(range.low, 1);
    if (range.low > range.high) return;
    for (char32_t c = range.low; c <= range.high && c < ascii.size(); ++c) ascii.set(c);

    // The 1 on either side takes in ranges that merely touch: adding 5-7 to 1-4 and 9-9 replaces
    // 1-4 by 1-7.
    const auto first = std::ranges::lower_bound(ranges, range.low - 1, {}, &Range::high);
    const auto last = std::ranges::upper_bound(ranges, range.high + 1, {}, &Range::low);
    if (first != last) range = {std::min(range.low, first->low), std::max(range.high, std::prev(last)->high)};
    ranges.insert(ranges.erase(first, last), range);
}

void CharSet::Add(const CharSet& other) {
    for (const Range range : other.ranges) Add(range);
}

CharSet CharSet::Complement() const {
    CharSet gaps;
    char32_t next = 1;
    for (const Range range : ranges) {
        // Empty where the set starts at 1, and `Add` drops it.
        gaps.Add({next, range.low - 1});
        next = range.high + 1;
    }
    gaps.Add({next, kHighest});
    return gaps;
}

size_t CharSet::Count() const {
    size_t count = 0;
    for (const Range range : ranges) count += range.high - range.low + 1;
    return count;
}

bool CharSet::ContainsBeyondAscii(char32_t c) const {
    const auto range = std::ranges::lower_bound(ranges, c, {}, &Range::high);
    return range != ranges.end() && range->low <= c;
}

}  // namespace orvak
