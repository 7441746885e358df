#include "server/model/tables/filter_lists.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <ranges>

#include "server/model/tables/id_array_edits.h"
#include "server/model/tables/id_arrays.h"

namespace orvak::server {
namespace {

uint32_t HashFilter(const FilterBase& filter) {
    uint32_t hash = HashBytes(filter.renderSource.data(), filter.renderSource.size());
    const auto mix = [&](auto field) { hash = hash * 31 + HashBytes(&field, sizeof field); };
    mix(std::array<uint32_t, 5>{ToUnderlying(filter.type), filter.tag, filter.flags, ColorTou4c(filter.color),
                                filter.icon});
    mix(filter.colorMatrix.Get());
    if (filter.transform) mix(*filter.transform);
    for (const FilterArg arg : kAllFilterArgs) {
        // Adding 0 turns -0 into the 0 that it equals.
        if (const auto field = FilterBase::NumberField(arg); field && filter.mask.Has(arg)) mix(filter.*field + 0.0f);
    }
    return hash;
}

}  // namespace

FilterId AddUniqueFilter(const FilterBase& filter) {
    const uint32_t hash = HashFilter(filter);
    const FilterId found = world.filterIndex.Find(hash, [&](FilterId other) {
        return filter.IsMatch(*GetFilter(other)) && filter.Compare(*GetFilter(other)) == 0;
    });
    if (found != kNoId) return found;

    const auto [id, record] = world.filters.Add();
    if (!record) return kNoId;
    static_cast<FilterBase&>(*record) = filter;
    record->refCount = 0;
    record->hash = hash;
    world.filterIndex.Insert(hash, id);
    return id;
}

void FilterIncRef(FilterId id) {
    if (PooledFilter* filter = world.filters.Find(id)) ++filter->refCount;
}

void FilterDecRef(FilterId id) {
    PooledFilter* filter = world.filters.Find(id);
    if (!filter || filter->refCount == 0 || --filter->refCount > 0) return;
    world.filterIndex.Erase(filter->hash, id);
    world.filters.Remove(id);
}

void FilterListIncRef(IdArrayId list) {
    if (!GetIdArray(list)) return;
    for (const FilterId id : IdArrayItems(list)) FilterIncRef(id);
    IdArrayIncRef(list);
}

void FilterListDecRef(IdArrayId list) {
    if (!GetIdArray(list)) return;
    for (const FilterId id : IdArrayItems(list) | std::views::reverse) FilterDecRef(id);
    IdArrayDecRef(list);
}

std::optional<size_t> FindFilterInList(IdArrayId list, FilterKind kind, uint8_t tag) {
    const auto ids = IdArrayItems(list);
    for (size_t index = ids.size(); index-- > 0;) {
        const FilterBase* filter = GetFilter(ids[index]);
        if (filter && filter->type == kind && filter->tag == tag) return index;
    }
    return std::nullopt;
}

uint8_t NextFilterTag(IdArrayId list, FilterKind kind) {
    // Tags count up, so that a reference to a removed filter does not find its successor, and start over once the low
    // ones have long been gone.
    constexpr uint8_t kLowTags = 16;
    std::bitset<UINT8_MAX + 1> used;
    uint8_t smallest = UINT8_MAX;
    uint8_t largest = 0;
    for (const FilterId id : IdArrayItems(list)) {
        const FilterBase* filter = GetFilter(id);
        if (!filter || filter->type != kind) continue;
        used.set(filter->tag);
        smallest = std::min(smallest, filter->tag);
        largest = std::max(largest, filter->tag);
    }
    if (smallest > kLowTags) return 1;
    if (largest < UINT8_MAX) return static_cast<uint8_t>(largest + 1);

    uint8_t tag = 1;
    while (tag < UINT8_MAX && used[tag]) ++tag;
    return tag;
}

IdArrayId AppendFilter(IdArrayId list, FilterBase filter) {
    if (filter.tag == 0 || FindFilterInList(list, filter.type, filter.tag))
        filter.tag = NextFilterTag(list, filter.type);
    const FilterId id = AddUniqueFilter(filter);
    return id == kNoId ? list : IdArrayAppend(list, id);
}

}  // namespace orvak::server
