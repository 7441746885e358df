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

    static constexpr bool Crowded() { return false; }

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
/// The slot comes from the low bits of the value times the golden ratio, with the high half of that product folded in:
/// a run of numbers then steps through the table in even strides, which spread it and which the processor reads
/// ahead, and beyond the second-level cache the slot for a value a few ahead is asked for early. Values chosen to share
/// their slots would make each probe longer than the last: once the probes pass `kProbesPerValue` a value, which no
/// values reach by chance, it gives up for `SortedCounts`. World thread only.
class PackedCounts {
public:
    /// Whether it can count these: no more than its counts can hold, each with a tag of one byte.
    static bool Suits(const Survey& values) { return values.count <= kMostCounted && values.hasByteTags; }

    /// For `count` values, about which `asked` items will be asked.
    PackedCounts(size_t count, size_t asked)
        : slots(std::exchange(SpareSlots(), {})), probesLeft(kProbesPerValue * (count + asked) + kSteadyProbes) {
        slots.assign(std::bit_ceil(count + count / 2 + 1), 0);
    }

    PackedCounts(const PackedCounts&) = delete;

    ~PackedCounts() {
        if (slots.capacity() <= kMostSpareSlots) SpareSlots() = std::move(slots);
    }

    /// Whether the table outgrows a core's second-level cache, where the slot for a value is worth asking for early.
    bool Expects() const { return slots.size() > kMostCachedSlots; }

    void Expect(Value value) const { __builtin_prefetch(&slots[HomeOf(value)], 1); }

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

    /// Whether the values crowd so few runs of slots that sorting them is the quicker way.
    bool Crowded() const { return probesLeft == 0; }

private:
    static constexpr uint64_t kOne = uint64_t{1} << 40;
    static constexpr size_t kMostCounted = (size_t{1} << 24) - 2;
    static constexpr size_t kProbesPerValue = 16;
    static constexpr size_t kSteadyProbes = 4096;  ///< Beyond those, so that a few values never give up by chance.
    static constexpr size_t kMostCachedSlots = size_t{1} << 15;

    static bool IsPacked(Value value) { return static_cast<uint32_t>(value.tag) <= UINT8_MAX; }
    static uint64_t Packed(Value value) { return uint64_t{TagToByte(value.tag)} | uint64_t{value.datum} << 8; }

    size_t HomeOf(Value value) const {
        constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
        const unsigned __int128 product = static_cast<unsigned __int128>(Packed(value)) * kGoldenRatio;
        return static_cast<size_t>(static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64)) &
               (slots.size() - 1);
    }

    uint64_t& SlotOf(Value value) {
        const uint64_t key = Packed(value);
        const size_t mask = slots.size() - 1;
        const size_t home = HomeOf(value);
        size_t at = home;
        while (slots[at] != 0 && (slots[at] & (kOne - 1)) != key) at = (at + 1) & mask;
        probesLeft -= std::min(probesLeft, (at - home) & mask);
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
    size_t probesLeft;
};

/// How often each value occurs, in the values sorted: for any values, and in time that no choice of them can make
/// grow faster than their number times its logarithm.
class SortedCounts {
public:
    explicit SortedCounts(std::span<const Value> values) {
        std::vector<uint64_t> sorted(values.size());
        std::ranges::transform(values, sorted.begin(), [](Value value) { return value.Bits(); });
        std::ranges::sort(sorted);
        for (const uint64_t bits : sorted) {
            if (distinct.empty() || distinct.back() != bits) {
                distinct.push_back(bits);
                counts.push_back(0);
            }
            ++counts.back();
        }
    }

    bool Has(Value value) { return CountOf(value) != nullptr; }

    bool TakeOne(Value value) {
        size_t* count = CountOf(value);
        if (!count || *count == 0) return false;
        --*count;
        return true;
    }

    static constexpr bool Crowded() { return false; }

private:
    /// Null for a value that is none of them.
    size_t* CountOf(Value value) {
        const auto found = std::ranges::lower_bound(distinct, value.Bits());
        return found != distinct.end() && *found == value.Bits() ? &counts[found - distinct.begin()] : nullptr;
    }

    std::vector<uint64_t> distinct;
    std::vector<size_t> counts;  ///< Beside each of `distinct`.
};

/// So many values ahead, the counts that can ask for their slots early do.
constexpr size_t kAhead = 8;

template <typename Counts>
concept Expecting = requires(const Counts& counts, Value value) {
    counts.Expects();
    counts.Expect(value);
};

/// False when the counts grew too crowded to go on.
template <typename Counts>
bool CountEachValue(Counts& counts, std::span<const Value> values) {
    for (size_t index = 0; index < values.size(); ++index) {
        if constexpr (Expecting<Counts>) {
            if (counts.Expects() && index + kAhead < values.size()) counts.Expect(values[index + kAhead]);
        }
        counts.Add(values[index]);
        if (counts.Crowded()) return false;
    }
    return true;
}

/// Asks about each item from the last to the first. False, with the matches unfinished, when the counts grew too
/// crowded to go on.
template <typename Counts>
bool AskEachItem(Counts& counts, std::span<const Value> items, Matching matching, std::vector<uint8_t>& matches) {
    for (size_t index = items.size(); index-- > 0;) {
        if constexpr (Expecting<Counts>) {
            if (counts.Expects() && index >= kAhead) counts.Expect(items[index - kAhead]);
        }
        matches[index] = matching == Matching::kEvery ? counts.Has(items[index]) : counts.TakeOne(items[index]);
        if (counts.Crowded()) return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> MatchItems(std::span<const Value> items, std::span<const Value> values, Matching matching) {
    std::vector<uint8_t> matches(items.size(), 0);
    if (items.empty() || values.empty()) return matches;
    const Survey survey(values);
    if (DatumCounts::Suits(survey)) {
        DatumCounts counts(survey);
        CountEachValue(counts, values);
        AskEachItem(counts, items, matching, matches);
        return matches;
    }
    if (PackedCounts::Suits(survey)) {
        PackedCounts packed(values.size(), items.size());
        if (CountEachValue(packed, values) && AskEachItem(packed, items, matching, matches)) return matches;
    }
    SortedCounts sorted(values);
    AskEachItem(sorted, items, matching, matches);
    return matches;
}

}  // namespace orvak::server
