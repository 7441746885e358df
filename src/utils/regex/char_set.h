#pragma once

#include <bitset>
#include <cstddef>
#include <span>
#include <vector>

namespace orvak {

/// A set of code points, as a character class holds them. NUL is never a member.
class CharSet {
public:
    static constexpr char32_t kHighest = 0x1FFFFF;

    struct Range {
        char32_t low;
        char32_t high;
    };

    void Add(Range range);
    void Add(char32_t member) { Add({member, member}); }
    void Add(const CharSet& other);
    CharSet Complement() const;

    bool Contains(char32_t c) const { return c < ascii.size() ? ascii[c] : ContainsBeyondAscii(c); }
    /// Ascending, with a gap between each two.
    std::span<const Range> Ranges() const { return ranges; }
    size_t Count() const;

private:
    bool ContainsBeyondAscii(char32_t c) const;

    std::vector<Range> ranges;
    std::bitset<128> ascii;
};

}  // namespace orvak
