#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "client/world/icon_animations.h"

// Choosing the frame that an icon shows: the state of the icon that fits the wanted name and the atom's movement,
// the animation frame due now, and the column of the state that fits the atom's direction as the view turns it.

namespace orvak::client {

/// What frame selection gives: the frame's handle and size, or none and the world's icon size.
struct FrameResult {
    uint32_t icon = 0xFFFF;
    uint16_t width = 0, height = 0;
    bool pending = false;  ///< An icon was asked for that is not loaded yet.
};

/// What frame selection reads: the icon tables, the resources beside them, the world's icon size, the view's
/// direction and the client time.
struct FrameSource {
    const IconAnimations& animations;
    const IconResources* resources = nullptr;
    uint16_t iconWidth = 32, iconHeight = 32;
    uint8_t viewDir = 1;
    float time = 0;
    /// Told of each loaded icon whose frames are chosen; may be null.
    const std::function<void(uint32_t resource)>* iconUsed = nullptr;

    std::optional<IconResourceInfo> Find(uint32_t icon) const {
        return resources ? resources->FindIcon(icon) : std::nullopt;
    }
};

/// The frame of `icon` in `state` facing `dir` (`dir4` for icons of four directions or fewer). `sharedClock` shows
/// the frame that all atoms of the state show; otherwise the frame due `elapsed` after the atom's own start.
FrameResult BuildAtomIcon(const FrameSource& source, uint32_t icon, uint8_t dir, uint8_t dir4, std::string_view state,
                          bool moving, bool hasOwnIcon, bool sharedClock, float elapsed);

/// The frame of a movie for a direction and a time, as `BuildAtomIcon` picks it.
FrameResult PickIconFrame(const FrameSource& source, FrameResult result, uint16_t movie, uint8_t dir, uint8_t dir4,
                          bool moving, bool sharedClock, float elapsed);

}  // namespace orvak::client
