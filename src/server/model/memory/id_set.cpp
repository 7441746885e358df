/*
 * Keeps ids sorted and without duplicates in a vector, so that each lookup is a binary search.
 * Marking an id gone leaves its entry in place, and adding it again revives it. Only compaction
 * takes gone entries out.
 */
#include "server/model/memory/id_set.h"

#include <algorithm>
#include <utility>

namespace orvak::server {

void IdSet::Add(uint32_t id) {
    const auto place = std::ranges::lower_bound(entries, id, {}, &Entry::id);
    if (place != entries.end() && place->id == id) {
        place->mark |= kListed;
    } else {
        entries.insert(place, {id, kListed});
    }
}

void IdSet::Merge(const IdSet& other) {
    const size_t oldCount = entries.size();
    size_t own = 0;
    for (const Entry entry : other.entries) {
        if (entry.IsGone()) continue;
        while (own < oldCount && entries[own].id < entry.id) ++own;
        if (own < oldCount && entries[own].id == entry.id) {
            entries[own].mark |= kListed;
        } else {
            entries.push_back({entry.id, kListed});
        }
    }
    // New ids were appended in rising order, so two sorted runs are joined here: {2, 5} with {3,
    // 5} becomes {2, 5, 3}, then {2, 3, 5}.
    std::ranges::inplace_merge(entries, entries.begin() + static_cast<ptrdiff_t>(oldCount), {}, &Entry::id);
}

bool IdSet::Contains(uint32_t id) const {
    const auto place = std::ranges::lower_bound(entries, id, {}, &Entry::id);
    return place != entries.end() && place->id == id && !place->IsGone();
}

bool IdSet::MarkGone(uint32_t id) {
    const auto place = std::ranges::lower_bound(entries, id, {}, &Entry::id);
    if (place == entries.end() || place->id != id) return false;
    // Replaces the whole mark, since a `kListed` bit left beside `kStale` would keep the entry
    // present.
    place->mark = kStale;
    return true;
}

void IdSet::Compact() {
    std::erase_if(entries, [](Entry entry) { return entry.IsGone(); });
}

void AtomSets::Merge(const AtomSets& other) {
    turfs.Merge(other.turfs);
    objs.Merge(other.objs);
    mobs.Merge(other.mobs);
}

void AtomSets::Compact() {
    // Whoever marks an id gone must clear this flag, or the entry stays.
    if (std::exchange(isCompacted, true)) return;
    for (IdSet* set : {&turfs, &objs, &mobs}) set->Compact();
}

}  // namespace orvak::server
