/*
 * Owns the icons by resource and holds the pixels of their loaded frames by handle. Get makes an
 * empty icon to be filled; Loaded comes once its frames exist, to number them and count their
 * bytes; Release takes all of that back and tells the watchers.
 */
#include "icon_store.h"

#include <algorithm>
#include <limits>

#include "api/zalk_client.h"

namespace pravik {

using namespace orvak;

void ReportIconMemory(ZalkClient& client, bool freeing, size_t bytes) {
    // The client counts in pieces of at most 4 GiB.
    while (bytes > 0) {
        // For example, 5 GiB is told as 4294967295 bytes and then 1073741825.
        const size_t piece = std::min<size_t>(bytes, std::numeric_limits<uint32_t>::max());
        client.ClientUsingMemory(ZalkClient::kIconMemory, freeing, static_cast<uint32_t>(piece));
        bytes -= piece;
    }
}

QXIcon* IconStore::Get(uint32_t resource) {
    std::unique_ptr<QXIcon>& icon = icons[resource];
    if (!icon) icon = std::make_unique<QXIcon>();
    return icon.get();
}

QXIcon* IconStore::Find(uint32_t resource) {
    const auto found = icons.find(resource);
    return found == icons.end() ? nullptr : found->second.get();
}

void IconStore::Loaded(uint32_t resource) {
    QXIcon* icon = Find(resource);
    if (!icon) return;
    size_t taken = 0;
    icon->ForEachFrame([&](QXFrame& frame) {
        // Handles are never reused, so a list built before a reload names no other frame's pixels.
        frame.block = static_cast<int>(nextHandle);
        const PixBitsShared& bits = frames[nextHandle++] = frame.SharedBits();
        taken += static_cast<size_t>(bits->Width()) * static_cast<size_t>(bits->Height()) * sizeof(ColRGBA);
    });
    size_t& held = bytes[resource];
    // Only the difference is told, so that a reload is not counted twice: an icon that held 4000
    // bytes and now takes 6000 reports 2000.
    if (report && taken > held) report(false, taken - held);
    if (report && taken < held) report(true, held - taken);
    held = taken;
    ++changes;
}

void IconStore::Release(uint32_t resource) {
    QXIcon* icon = Find(resource);
    if (!icon) return;
    icon->ForEachFrame([&](QXFrame& frame) {
        const uint32_t handle = static_cast<uint32_t>(frame.block);
        // A frame that was never numbered erases nothing, so the watcher hears only of handles the
        // store held. The icon itself must go after this, as its frames carry the handles.
        if (frames.erase(handle) != 0 && dropped) dropped(handle);
    });
    icons.erase(resource);
    if (const auto held = bytes.find(resource); held != bytes.end()) {
        if (report) report(true, held->second);
        bytes.erase(held);
    }
    ++changes;
}

const PixBits* IconStore::Frame(uint32_t handle) const {
    const auto found = frames.find(handle);
    return found == frames.end() ? nullptr : found->second.operator->();
}

}  // namespace pravik
