#include "server/builtins/lists/plain_lists.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "server/builtins/lists/item_matches.h"
#include "server/model/tables/lists.h"
#include "server/model/values/owned_value.h"

namespace orvak::server {
namespace {

/// Keeps what a change takes out of a list until the end of the scope.
class Removed {
public:
    Removed() : values(std::exchange(Spare(), {})) {}
    Removed(const Removed&) = delete;

    ~Removed() {
        ReleaseDetachedValues(values);
        values.clear();
        if (values.capacity() <= kMostSpare) Spare() = std::move(values);
    }

    /// Takes over a reference.
    void Adopt(Value value) {
        if (IsCounted(value.tag)) values.push_back(value);
    }

    void AdoptItem(ListRecord& list, Value item) {
        Adopt(item);
        if (!list.associations.IsEmpty()) Adopt(list.associations.Remove(item).value_or(kNullValue));
    }

private:
    /// The room of one change is kept for the next, up to so many values, so that removing from long lists does not map
    /// fresh memory in each time. One that a `Del` proc makes meanwhile finds none.
    static constexpr size_t kMostSpare = size_t{1} << 18;

    static std::vector<Value>& Spare() {
        static std::vector<Value> spare;
        return spare;
    }

    std::vector<Value> values;
};

/// Removes the items that match, and gives how many went. Those that go are let go of from the last to the first.
uint32_t RemoveMatches(ListRecord& list, std::span<const Value> unwanted, Matching matching) {
    BeforeItemsChange(list);
    const std::vector<uint8_t> goes = MatchItems(list.Items(), unwanted, matching);
    Removed removed;
    Value* const end = list.items + list.length;
    Value* firstKept = end;
    for (uint32_t index = list.length; index-- > 0;) {
        if (goes[index]) {
            removed.AdoptItem(list, list.items[index]);
        } else {
            *--firstKept = list.items[index];
        }
    }
    const auto count = static_cast<uint32_t>(firstKept - list.items);
    if (count > 0) std::copy(firstKept, end, list.items);
    SetValueListLength(list, list.length - count);
    return count;
}

}  // namespace

bool ReplaceListRange(ListRecord& list, ItemRange range, std::span<const Value> items) {
    BeforeItemsChange(list);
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
    BeforeItemsChange(list);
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
    if (unwanted.size() != 1) return RemoveMatches(list, unwanted, Matching::kOneEach);
    for (uint32_t index = list.length; index-- > 0;) {
        if (list.items[index] == unwanted.front()) return ReplaceListRange(list, {index, index + 1});
    }
    return 0;
}

uint32_t RemoveAllListItems(ListRecord& list, std::span<const Value> unwanted) {
    return RemoveMatches(list, unwanted, Matching::kEvery);
}

}  // namespace orvak::server
