#include "net/links/download_list.h"

#include <functional>
#include <utility>

namespace orvak {

size_t DownloadList::IdsHash::operator()(const Ids& ids) const {
    const uint64_t both = (uint64_t{ids.crc} << 32) | ids.pid;
    return std::hash<uint64_t>{}(both) ^ (std::hash<uint16_t>{}(ids.type) << 1);
}

void DownloadList::Add(RefPtr<NetFile> file) {
    if (!file || Contains(*file)) return;
    const NetFile* const record = file.Get();
    files.push_back(std::move(file));
    places.emplace(record, Place{std::prev(files.end()), added++});
    byIds.emplace(IdsOf(*record), record);
}

NetFile* DownloadList::Find(NetMsgType type, uint32_t crc, uint32_t pid) const {
    // Two transfers share their ids only when the owner expects a file twice, or the peer offers one again while the
    // first waits for an answer: the few of one set of ids are looked at in turn.
    const auto [first, last] = byIds.equal_range(Ids{type.number, crc, pid});
    const Place* found = nullptr;
    for (auto match = first; match != last; ++match) {
        const Place& place = places.at(match->second);
        if (!found || place.order < found->order) found = &place;
    }
    return found ? found->at->Get() : nullptr;
}

bool DownloadList::Remove(const NetFile& file) {
    const auto place = places.find(&file);
    if (place == places.end()) return false;
    const auto [first, last] = byIds.equal_range(IdsOf(file));
    for (auto match = first; match != last; ++match) {
        if (match->second != &file) continue;
        byIds.erase(match);
        break;
    }
    // The list's reference goes last, since it may be the file's only one.
    const RefPtr<NetFile> held = std::move(*place->second.at);
    files.erase(place->second.at);
    places.erase(place);
    return true;
}

DownloadList::FileList DownloadList::TakeAll() {
    places.clear();
    byIds.clear();
    return std::exchange(files, {});
}

}  // namespace orvak
