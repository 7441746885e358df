#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "icons/model/icon.h"
#include "icons/model/pix_bits.h"

namespace orvak {
class ZalkClient;
}

namespace pravik {

/// Tells the client of memory that pravik takes or gives back for the icons that it draws, which the client's sweep
/// weighs when it lets icons go.
void ReportIconMemory(orvak::ZalkClient& client, bool freeing, size_t bytes);

/// The icons that the client loads for pravik to draw. Each frame of a loaded icon is given a handle of its own,
/// which the display list names, and by which the window finds the frame's pixels.
class IconStore {
public:
    /// Told of the handle of each frame that the store lets go, as it does, so that what was made of its pixels can
    /// go too. The window watches while it is open.
    using FrameDropped = std::function<void(uint32_t handle)>;
    /// Told of the bytes of pixels that the store takes as an icon loads, and gives back as it goes.
    using MemoryReport = std::function<void(bool freeing, size_t bytes)>;

    explicit IconStore(MemoryReport report = {}) : report(std::move(report)) {}

    orvak::QXIcon* Get(uint32_t resource);
    orvak::QXIcon* Find(uint32_t resource);
    /// Numbers the frames of the icon just loaded.
    void Loaded(uint32_t resource);
    void Release(uint32_t resource);
    /// The pixels of the frame with that handle; null for one that no icon has.
    const orvak::PixBits* Frame(uint32_t handle) const;
    /// Counts the icons loaded and let go, so that a picture drawn from the frames knows when it may be out of date.
    uint64_t Changes() const { return changes; }
    /// Replaces the watcher; an empty one stops the watching.
    void WatchDropped(FrameDropped watcher) { dropped = std::move(watcher); }

private:
    std::unordered_map<uint32_t, std::unique_ptr<orvak::QXIcon>> icons;
    std::unordered_map<uint32_t, orvak::PixBitsShared> frames;
    uint32_t nextHandle = 1;
    uint64_t changes = 0;
    /// Of the pixels of each icon loaded, by its resource.
    std::unordered_map<uint32_t, size_t> bytes;
    MemoryReport report;
    FrameDropped dropped;
};

}  // namespace pravik
