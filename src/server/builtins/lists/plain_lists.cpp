#include "server/builtins/lists/plain_lists.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "server/model/tables/lists.h"
#include "server/model/tables/owned_value.h"

namespace orvak::server {
namespace {

/// Keeps what a change takes out of a list until the end of the scope.
class Removed {
public:
    Removed() = default;
    Removed(const Removed&) = delete;
    ~Removed() { ReleaseDetachedValues(values); }

    /// Takes over a reference.
    void Adopt(Value value) {
        if (IsCounted(value.tag)) values.push_back(value);
    }

    void AdoptItem(ListRecord& list, Value item) {
        Adopt(item);
        if (!list.associations.IsEmpty()) Adopt(list.associations.Remove(item).value_or(kNullValue));
    }

private:
    std::vector<Value> values;
};

/// How often each of some values occurs. World thread only.
class Tally {
public:
    explicit Tally(std::span<const Value> values) : entries(std::exchange(SpareEntries(), {})) {
        entries.assign(std::bit_ceil(values.size() + values.size() / 2 + 1), Entry{});
        for (const Value value : values) {
            Entry& entry = EntryOf(value);
            entry = {value, entry.count + 1u, true};
        }
    }

    Tally(const Tally&) = delete;

    ~Tally() {
        if (entries.capacity() <= kMostSpareEntries) SpareEntries() = std::move(entries);
    }

    bool Has(Value value) { return EntryOf(value).isUsed; }

    /// False when none is left.
    bool TakeOne(Value value) {
        Entry& entry = EntryOf(value);
        return entry.count > 0 && entry.count-- > 0;
    }

private:
    struct Entry {
        Value value;
        uint32_t count : 31 = 0;
        bool isUsed : 1 = false;
    };

    size_t SlotOf(Value value) const { return ValueHash()(value) & (entries.size() - 1); }

    Entry& EntryOf(Value value) {
        const size_t mask = entries.size() - 1;
        size_t at = SlotOf(value);
        while (entries[at].isUsed && entries[at].value != value) at = (at + 1) & mask;
        return entries[at];
    }

    /// Up to this many entries are kept from one tally for the next, which will not have to map its table in afresh:
    /// that took about as long as the work itself. A tally that a `Del` proc makes in the middle finds none.
    static constexpr size_t kMostSpareEntries = size_t{1} << 18;

    static std::vector<Entry>& SpareEntries() {
        static std::vector<Entry> spare;
        return spare;
    }

    std::vector<Entry> entries;
};

/// Asks the tally about each item, from the last to the first, and removes those for which `goes` holds.
uint32_t RemoveItemsIf(ListRecord& list, Tally& tally, auto goes) {
    Removed removed;
    Value* const end = list.items + list.length;
    Value* firstKept = end;
    for (uint32_t index = list.length; index-- > 0;) {
        const Value item = list.items[index];
        if (goes(tally, item)) {
            removed.AdoptItem(list, item);
        } else {
            *--firstKept = item;
        }
    }
    const auto count = static_cast<uint32_t>(firstKept - list.items);
    if (count > 0) std::copy(firstKept, end, list.items);
    SetValueListLength(list, list.length - count);
    return count;
}

}  // namespace

bool ReplaceListRange(ListRecord& list, ItemRange range, std::span<const Value> items) {
    const size_t length = list.length - range.Length() + items.size();
    if (length > kMaxListLength || !ReserveListItems(list, static_cast<uint32_t>(length))) return false;

    Removed removed;
    for (const Value item : list.Items().subspan(range.start, range.Length())) removed.AdoptItem(list, item);
    if (const uint32_t tail = list.length - range.end; tail > 0) {
        std::memmove(list.items + range.start + items.size(), list.items + range.end, tail * sizeof(Value));
    }
    std::ranges::copy(items, list.items + range.start);
    ValueArrayIncRef(items);
    list.length = std::max(list.length, static_cast<uint32_t>(length));
    return SetValueListLength(list, static_cast<uint32_t>(length));
}

bool AppendListRange(ListRecord& list, const ListRecord& source, ItemRange range) {
    if (!ReserveListItems(list, list.length + range.Length())) return false;
    const std::span<const Value> items = source.Items().subspan(range.start, range.Length());
    std::ranges::copy(items, list.items + list.length);
    list.length += range.Length();
    ValueArrayIncRef(items);
    if (source.associations.IsEmpty() || &source == &list) return true;

    Removed replaced;
    for (const Value key : items) {
        const Value* value = source.associations.Find(key);
        if (!value) continue;
        ValueIncRef(*value);
        replaced.Adopt(std::exchange(list.associations.FindOrAdd(key), *value));
    }
    return true;
}

uint32_t RemoveListItems(ListRecord& list, std::span<const Value> unwanted) {
    if (unwanted.size() != 1) {
        Tally tally(unwanted);
        return RemoveItemsIf(list, tally, [](Tally& counts, Value item) { return counts.TakeOne(item); });
    }
    for (uint32_t index = list.length; index-- > 0;) {
        if (list.items[index] == unwanted.front()) return ReplaceListRange(list, {index, index + 1});
    }
    return 0;
}

uint32_t RemoveAllListItems(ListRecord& list, std::span<const Value> unwanted) {
    Tally tally(unwanted);
    return RemoveItemsIf(list, tally, [](Tally& counts, Value item) { return counts.Has(item); });
}

}  // namespace orvak::server
