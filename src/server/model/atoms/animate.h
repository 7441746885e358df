#pragma once

#include <span>

#include "server/model/effects/animation_step.h"
#include "world_format/values/value_words.h"

namespace orvak::server {

/// One call of `animate`. Times are in tenths of a second.
struct AnimationRequest {
    std::span<const KeyedValue> vars;  ///< The new values, by name.
    float time = 0;
    float delay = 0;
    int32_t loop = 0;  ///< 0 counts as once; less is for ever.
    uint8_t easing = 0;
    AnimationFlags flags;
    bool append = false;  ///< The step continues the last one.
};

/// Writes the vars of an atom, image or client, or of the one filter of it that a reference names, and records the
/// step. With no vars and no time it stops the animation. A var that cannot be written is passed over. False when the
/// target cannot be animated, or has no animation to slice.
bool AnimateAtom(Value target, AnimationRequest request = {});

/// Once a tick: stops the animations that ended `kAnimationGraceTime` ago.
void ExpireAnimations();

}  // namespace orvak::server
