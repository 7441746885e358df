/*
 * Folds, compares, searches and hashes text by bytes, changing ASCII letters alone: a byte from
 * 0x80 on must match exactly. The prefix, suffix and substring tests all end in EqualsNoCase, and
 * NoCaseHash folds the same way, so keys that compare equal also hash equal.
 */
#include "utils/strings/unicode/ascii.h"

#include <algorithm>

namespace orvak {

std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), AsciiToLower);
    return lowered;
}

std::string AsciiUppered(std::string_view text) {
    std::string uppered(text);
    std::ranges::transform(uppered, uppered.begin(), AsciiToUpper);
    return uppered;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, AsciiToLower, AsciiToLower);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The size test has to come first, since the subtraction would wrap for a longer suffix and
    // substr would throw.
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

size_t NoCaseHash::operator()(std::string_view text) const {
    // FNV-1a over the lowered bytes.
    constexpr uint64_t kOffsetBasis = 14695981039346656037u, kPrime = 1099511628211u;
    uint64_t hash = kOffsetBasis;
    for (const char c : text) hash = (hash ^ static_cast<uint8_t>(AsciiToLower(c))) * kPrime;
    return static_cast<size_t>(hash);
}

size_t FindNoCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return 0;
    const char first = AsciiToLower(needle[0]);
    // Adding on the left, not subtracting on the right, keeps a needle longer than the text from
    // wrapping.
    for (size_t offset = 0; offset + needle.size() <= text.size(); ++offset) {
        if (AsciiToLower(text[offset]) == first && StartsWithNoCase(text.substr(offset), needle)) return offset;
    }
    return std::string_view::npos;
}

}  // namespace orvak
