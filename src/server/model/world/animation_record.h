#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "server/model/world/appearance_changes.h"
#include "server/model/world/appearance_tables.h"

namespace orvak::server {

/// The ANIMATION_* constants of the language, and what the server notes beside them.
enum class AnimationFlag : uint32_t {
    kEndNow = 0x1,
    kLinearTransform = 0x2,
    kParallel = 0x4,
    kSlice = 0x8,
    kRelative = 0x100,
    kContinue = 0x200,
    kSuperseded = 0x2000,  ///< A later `animate` has taken over from this group.
    kFinished = 0x8000,
    kStartsChain = 0x40000000,
    kSentForImage = 0x80000000,
};
using AnimationFlags = Flags<AnimationFlag>;

/// One step of an atom's animation. The server blends nothing: it gives the atom its new look at once, and keeps the
/// steps so that clients can show the way there.
///
/// Steps come in groups that loop as a whole. The atom's first step heads a group, and so does each that is parallel or
/// starts a chain; the fields marked "of a group" count only there. A slice stands in front of all the others.
struct AnimationStep {
    static constexpr float kNever = -1;

    AnimationStep() = default;
    /// Frees the steps after it too, and releases nothing: see `ReleaseAnimationChain`.
    ~AnimationStep();

    bool HeadsGroup() const { return flags.Has({AnimationFlag::kStartsChain, AnimationFlag::kParallel}); }
    bool IsEndless() const { return endTime < 0; }

    Value target;  ///< Holds no reference.
    float duration = 0;
    float cycle = 0;                       ///< Of a group: the durations of its steps together.
    int32_t loop = 1;                      ///< Of a group: how often it runs, and for ever when not above 0.
    AppearanceId startAppearance = kNoId;  ///< Holds a reference, as does `endAppearance`.
    AppearanceId endAppearance = kNoId;
    float startTime = 0;
    float endTime = 0;  ///< Of a group; `kNever` when it loops for ever.
    float sliceDelay = 0;
    AppearanceChanges changes;  ///< For the head of a group, those of all its steps.
    AnimationFlags flags;
    uint16_t serial = 0;  ///< Tells one `animate` from the next; 0 for a step that continues one.
    uint8_t easing = 0;
    std::optional<AnimationTimeline::iterator> timelineEntry;  ///< Only ever of an atom's first step.
    std::unique_ptr<AnimationStep> next;
};

using AnimationSlot = std::unique_ptr<AnimationStep>;

}  // namespace orvak::server
