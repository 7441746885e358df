#pragma once

#include <cstdint>

#include "client/world/client_world.h"

// The mouse pointers of the client's own look: the world gives the client an appearance whose over pointer names a
// pointer appearance, and the states of that appearance's icon are the pointers that the front end shows.

namespace orvak::client {

/// The frame of each pointer, `kNoFrame` for none, and whether any of them animates.
struct MousePointerFrames {
    /// Bits of `flags`.
    enum Flag : uint32_t { kAnimated = 0x1 };

    uint32_t all = kNoFrame;
    uint32_t normal = kNoFrame;  ///< The state with the empty name.
    uint32_t over = kNoFrame;
    uint32_t drag = kNoFrame;
    uint32_t drop = kNoFrame;
    uint32_t flags = 0;

    friend bool operator==(const MousePointerFrames&, const MousePointerFrames&) = default;
};

/// The pointer appearance of the client's own look; none while the look or its over pointer is not an appearance.
uint32_t ClientPointerAppearance(const ClientWorld& world);

/// The frames that the pointers show at the world's time; all none without a pointer icon, or while it is not loaded.
MousePointerFrames ComputeMousePointers(const ClientWorld& world);

}  // namespace orvak::client
