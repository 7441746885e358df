#include "icon_store.h"

namespace pravik {

using namespace orvak;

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
    icon->ForEachFrame([&](QXFrame& frame) {
        // Handles are never reused, so a list built before a reload names no other frame's pixels.
        frame.block = static_cast<int>(nextHandle);
        frames[nextHandle++] = frame.SharedBits();
    });
}

void IconStore::Release(uint32_t resource) {
    QXIcon* icon = Find(resource);
    if (!icon) return;
    icon->ForEachFrame([&](QXFrame& frame) { frames.erase(static_cast<uint32_t>(frame.block)); });
    icons.erase(resource);
}

const PixBits* IconStore::Frame(uint32_t handle) const {
    const auto found = frames.find(handle);
    return found == frames.end() ? nullptr : found->second.operator->();
}

}  // namespace pravik
