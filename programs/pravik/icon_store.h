#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "icons/model/icon.h"
#include "icons/model/pix_bits.h"

namespace pravik {

/// The icons that the client loads for pravik to draw. Each frame of a loaded icon is given a handle of its own,
/// which the display list names, and by which the window finds the frame's pixels.
class IconStore {
public:
    orvak::QXIcon* Get(uint32_t resource);
    orvak::QXIcon* Find(uint32_t resource);
    /// Numbers the frames of the icon just loaded.
    void Loaded(uint32_t resource);
    void Release(uint32_t resource);
    /// The pixels of the frame with that handle; null for one that no icon has.
    const orvak::PixBits* Frame(uint32_t handle) const;

private:
    std::unordered_map<uint32_t, std::unique_ptr<orvak::QXIcon>> icons;
    std::unordered_map<uint32_t, orvak::PixBitsShared> frames;
    uint32_t nextHandle = 1;
};

}  // namespace pravik
