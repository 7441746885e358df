/*
 * Keeps a set of numbers as inclusive ranges, with a flag that stands for all numbers. The text
 * form is a list such as `3,5-9`, or one of the words `any` and `none`.
 */
#include "utils/numbers/range_set.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// Without a number the text stays untouched, so that `Parse` can still try it as a word.
std::optional<uint32_t> TakeNumber(std::string_view& text) {
    const auto number = ParseU32(text, kBaseFromPrefix);
    if (!number) return std::nullopt;
    text.remove_prefix(number.length);
    return number.value;
}

}  // namespace

// Numbers are added to the ranges already held; only the words `any` and `none` empty the list.
// Ranges read before a fault stay in it.
bool RangeSet::Parse(std::string_view text) {
    any = false;
    while (const auto low = TakeNumber(text)) {
        const bool isRange = ConsumePrefix(text, "-");
        if (!isRange && !text.empty() && !text.starts_with(',')) return false;
        const auto high = isRange ? TakeNumber(text) : low;
        if (!high) return text.empty();
        if (*high < *low) return false;
        Prepend({*low, *high});
        if (!ConsumePrefix(text, ",")) return text.empty();
    }
    // Reached when no number follows. An empty text or a comma at the end is accepted, and in
    // `1,any` the word discards the numbers before it.
    if (!EqualsNoCase(text, "any") && !EqualsNoCase(text, "none")) return text.empty();
    ranges.clear();
    any = EqualsNoCase(text, "any");
    return true;
}

std::string RangeSet::Print() const {
    if (ranges.empty()) return any ? "any" : "none";
    std::string text;
    for (const auto [low, high] : ranges) {
        if (!text.empty()) text += ',';
        text += std::to_string(low);
        if (high != low) text += "-" + std::to_string(high);
    }
    return text;
}

bool RangeSet::Contains(uint32_t number) const {
    return any || std::ranges::any_of(ranges, [=](Range range) { return range.low <= number && number <= range.high; });
}

void RangeSet::CopyFrom(const RangeSet& other) {
    any = other.any;
    for (const Range added : other.ranges) {
        const auto touching = std::ranges::find_if(ranges, [=](Range range) {
            // Direct neighbours count as touching: 1-3 and 4-6 become 1-6. The sums need 64 bits,
            // since adding 1 to the highest number would wrap to 0.
            return range.low <= uint64_t{added.high} + 1 && added.low <= uint64_t{range.high} + 1;
        });
        if (touching == ranges.end()) {
            Prepend(added);
        } else {
            *touching = {std::min(touching->low, added.low), std::max(touching->high, added.high)};
        }
    }
}

void RangeSet::Intersect(const RangeSet& other) {
    if (other.any) return;
    any = false;
    // The list is emptied while its old content is walked, because the overlaps go into the same
    // list. Each pair gives its own: 1-10 against 2-3 and 8-20 leaves 2-3 and 8-10.
    for (const Range mine : std::exchange(ranges, {})) {
        for (const Range theirs : other.ranges) {
            const Range shared{std::max(mine.low, theirs.low), std::min(mine.high, theirs.high)};
            if (shared.low <= shared.high && shared.high != 0) Prepend(shared);
        }
    }
}

}  // namespace orvak
