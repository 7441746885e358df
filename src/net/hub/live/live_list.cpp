#include "net/hub/live/live_list.h"

#include <algorithm>
#include <iterator>

namespace orvak {

LiveList::Entries::iterator LiveList::FirstNotBefore(std::string_view name) {
    return std::ranges::find_if(entries, [name](const LiveEntry& entry) { return entry.name >= name; });
}

bool LiveList::Insert(LiveEntry entry) {
    Remove(entry.name, entry.id);
    const auto place = FirstNotBefore(entry.name);
    const bool sameAfter = place != entries.end() && place->name == entry.name;
    const bool sameBefore = place != entries.begin() && std::prev(place)->name == entry.name;
    entries.insert(place, std::move(entry));
    return sameAfter || sameBefore;
}

bool LiveList::Remove(std::string_view name, uint32_t id) {
    for (auto entry = FirstNotBefore(name); entry != entries.end() && entry->name == name; ++entry) {
        if (entry->id != id) continue;
        entries.erase(entry);
        return true;
    }
    return false;
}

size_t LiveList::RemoveAll(std::string_view name, uint32_t id) {
    size_t removed = 0;
    auto entry = FirstNotBefore(name);
    while (entry != entries.end() && entry->name == name) {
        if (id == 0 || entry->id == id) {
            entry = entries.erase(entry);
            ++removed;
        } else {
            ++entry;
        }
    }
    return removed;
}

void LiveList::MoveNamed(std::string_view name, LiveList& to, bool stale) {
    auto entry = FirstNotBefore(name);
    while (entry != entries.end() && entry->name == name) {
        LiveEntry moved = std::move(*entry);
        entry = entries.erase(entry);
        if (stale) moved.mark = LiveEntry::Mark::kStale;
        to.Insert(std::move(moved));
    }
}

void LiveList::RemoveMarked(LiveEntry::Mark mark) {
    std::erase_if(entries, [mark](const LiveEntry& entry) { return entry.mark == mark; });
}

void LiveList::MarkAll(LiveEntry::Mark mark) {
    for (LiveEntry& entry : entries) entry.mark = mark;
}

bool LiveList::Has(std::string_view name) const {
    return std::ranges::any_of(entries, [name](const LiveEntry& entry) { return entry.name == name; });
}

}  // namespace orvak
