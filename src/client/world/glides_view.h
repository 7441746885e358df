#pragma once

#include <cstdint>

// The view's own glides: when the view's centre or the eye's tile moves, the map is drawn from where it was and
// slides to the new place over the following ticks, as an atom does when it steps. See glides_view.cpp.

namespace orvak::client {

/// Where the eye wants the view: the eye atom's tile, its pixel centre and the glide that it still has, each axis
/// valid only where the view follows the eye. Computed on demand.
struct EyeTarget {
    enum Valid : uint8_t { kX = 1, kY = 2 };

    int16_t x = 0, y = 0;
    uint8_t valid = 0;
    int16_t pixelX = 0, pixelY = 0;  ///< The centre of the eye atom's box within its tile.
    float glideX = 0, glideY = 0;
};

/// The bits of the eye flags that the view message sends (kept in `ViewState::eyeMode`).
enum EyeFlag : uint8_t {
    kEyeFollowsX = 1,  ///< The view follows the eye in pixels across, within the eye range.
    kEyeFollowsY = 2,
    kNoEyeTarget = 4,
};

/// The glide state of the view, advanced by each glide step. Pixel offsets are in the map's pixels, positive where the
/// map's own coordinates grow; the view is drawn shifted by the negated, rounded sum of `view` and `offset`.
struct ViewGlide {
    float viewX = 0, viewY = 0;        ///< Of the view's centre.
    float eyeX = 0, eyeY = 0;          ///< Of the perspective centre, the eye's tile.
    float offsetX = 0, offsetY = 0;    ///< Of the view's own pixel offset.
    float pendingX = 0, pendingY = 0;  ///< Changes of the pixel offset that the next reconcile glides.
    float stepX = 0, stepY = 0;        ///< Of the view's step within a tile.
    uint8_t settleCountdown = 0;       ///< Ticks that the perspective glide still counts as moving.
    uint32_t settleTick = 0;           ///< When the view last came to rest.
    uint32_t lastTick = 0xFFFFFFFF;    ///< Of the last view glide: the view glides once a tick.
    bool following = false;            ///< The view's centre moves with the perspective centre.
    double clock = 0;                  ///< Milliseconds of the last glide step; 0 before the first.
    float factor = 0;                  ///< Ticks of the world since the glide step before the last one.
};

}  // namespace orvak::client
