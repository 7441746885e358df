#include "server/builtins/lists/item_matches.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <utility>

namespace orvak::server {
namespace {

/// What some values have in common, which decides how they are counted.
struct Survey {
    explicit Survey(std::span<const Value> values)
        : count(values.size()), tag(values.front().tag), lowest(values.front().datum), highest(lowest) {
        for (const Value value : values) {
            hasOneTag &= value.tag == tag;
            hasByteTags &= static_cast<uint32_t>(value.tag) <= UINT8_MAX;
            lowest = std::min(lowest, value.datum);
            highest = std::max(highest, value.datum);
        }
    }

    size_t count;
    ValueTag tag;
    uint32_t lowest;
    uint32_t highest;
    bool hasOneTag = true;
    bool hasByteTags = true;
};

/// How often each of some values of one tag occurs, in a byte for each datum from the lowest to the highest: ids of
/// texts, lists or objects, mostly, which lie close together. Its reads never probe, and a table of 40,000 such values
/// stays within a core's second-level cache. A count beyond a byte goes on in a map.
class DatumCounts {
public:
    /// Whether the values share their tag, and spread over no more datums than `kMostSpread` times their number.
    static bool Suits(const Survey& values) {
        constexpr size_t kMostSpread = 4;
        return values.hasOneTag && size_t{values.highest - values.lowest} < kMostSpread * values.count;
    }

    explicit DatumCounts(const Survey& values)
        : tag(values.tag), lowest(values.lowest), counts(values.highest - values.lowest + size_t{1}, 0) {}

    void Add(Value value) {
        uint8_t& count = *CountOf(value);
        count < kBeyond ? ++count : ++beyond[value.datum];
    }

    bool Has(Value value) const {
        const auto offset = size_t{value.datum - lowest};
        return value.tag == tag && offset < counts.size() && counts[offset] != 0;
    }

    /// False when none is left.
    bool TakeOne(Value value) {
        uint8_t* count = CountOf(value);
        if (!count || *count == 0) return false;
        if (*count == kBeyond) {
            if (const auto more = beyond.find(value.datum); more != beyond.end() && more->second > 0) {
                --more->second;
                return true;
            }
        }
        --*count;
        return true;
    }

private:
    static constexpr uint8_t kBeyond = UINT8_MAX;

    /// Null for a value of another tag or beyond the datums.
    uint8_t* CountOf(Value value) {
        const auto offset = size_t{value.datum - lowest};
        return value.tag == tag && offset < counts.size() ? &counts[offset] : nullptr;
    }

    ValueTag tag;
    uint32_t lowest;
    std::vector<uint8_t> counts;
    std::unordered_map<uint32_t, size_t> beyond;  ///< What a count holds beyond `kBeyond`.
};

/// How often each of some values occurs, where they are of several tags or far apart, in a hash table whose slot is
/// one word: the value's datum and tag below `kOne`, and one more than its count from there up, so that 0 is a free
/// slot. A slot keeps its value when the count falls to 0, so that the values that probed past it are still found.
/// The low bits of `ValueHash` choose the slot: they spread runs of numbers and of spaced ids evenly, where its high
/// bits, scaled to the table, made some runs of numbers probe a dozen slots. World thread only.
class PackedCounts {
public:
    /// Whether it can count these: no more than its counts can hold, each with a tag of one byte.
    static bool Suits(const Survey& values) { return values.count <= kMostCounted && values.hasByteTags; }

    explicit PackedCounts(size_t count) : slots(std::exchange(SpareSlots(), {})) {
        slots.assign(std::bit_ceil(count + count / 2 + 1), 0);
    }

    PackedCounts(const PackedCounts&) = delete;

    ~PackedCounts() {
        if (slots.capacity() <= kMostSpareSlots) SpareSlots() = std::move(slots);
    }

    void Add(Value value) {
        uint64_t& slot = SlotOf(value);
        slot = (slot == 0 ? Packed(value) + kOne : slot) + kOne;
    }

    /// A value with a wider tag is none of those that fit.
    bool Has(Value value) { return IsPacked(value) && SlotOf(value) != 0; }

    bool TakeOne(Value value) {
        if (!IsPacked(value)) return false;
        uint64_t& slot = SlotOf(value);
        if (slot < 2 * kOne) return false;
        slot -= kOne;
        return true;
    }

private:
    static constexpr uint64_t kOne = uint64_t{1} << 40;
    static constexpr size_t kMostCounted = (size_t{1} << 24) - 2;

    static bool IsPacked(Value value) { return static_cast<uint32_t>(value.tag) <= UINT8_MAX; }
    static uint64_t Packed(Value value) { return uint64_t{TagToByte(value.tag)} | uint64_t{value.datum} << 8; }

    uint64_t& SlotOf(Value value) {
        const uint64_t key = Packed(value);
        const size_t mask = slots.size() - 1;
        size_t at = ValueHash()(value) & mask;
        while (slots[at] != 0 && (slots[at] & (kOne - 1)) != key) at = (at + 1) & mask;
        return slots[at];
    }

    /// Up to so many slots are kept from one table for the next, which will not have to map its memory in afresh: that
    /// took about as long as the work itself.
    static constexpr size_t kMostSpareSlots = size_t{1} << 19;

    static std::vector<uint64_t>& SpareSlots() {
        static std::vector<uint64_t> spare;
        return spare;
    }

    std::vector<uint64_t> slots;
};

/// For values that neither of the others can count.
class MappedCounts {
public:
    void Add(Value value) { ++counts[value]; }
    bool Has(Value value) const { return counts.contains(value); }

    bool TakeOne(Value value) {
        const auto found = counts.find(value);
        if (found == counts.end() || found->second == 0) return false;
        --found->second;
        return true;
    }

private:
    std::unordered_map<Value, size_t, ValueHash> counts;
};

/// Counts the values, then asks about each item from the last to the first.
template <typename Counts>
void MatchWith(Counts& counts, std::span<const Value> items, std::span<const Value> values, Matching matching,
               std::vector<uint8_t>& matches) {
    for (const Value value : values) counts.Add(value);
    for (size_t index = items.size(); index-- > 0;) {
        matches[index] = matching == Matching::kEvery ? counts.Has(items[index]) : counts.TakeOne(items[index]);
    }
}

}  // namespace

std::vector<uint8_t> MatchItems(std::span<const Value> items, std::span<const Value> values, Matching matching) {
    std::vector<uint8_t> matches(items.size(), 0);
    if (items.empty() || values.empty()) return matches;
    const Survey survey(values);
    if (DatumCounts::Suits(survey)) {
        DatumCounts counts(survey);
        MatchWith(counts, items, values, matching, matches);
    } else if (PackedCounts::Suits(survey)) {
        PackedCounts packed(values.size());
        MatchWith(packed, items, values, matching, matches);
    } else {
        MappedCounts mapped;
        MatchWith(mapped, items, values, matching, matches);
    }
    return matches;
}

}  // namespace orvak::server
