#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/protocol/cell_messages.h"
#include "net/protocol/map_tick_records.h"

// What is drawn with the atoms in view: visual contents, the images that the client holds, and animations.

namespace orvak::to_client {

enum class VisualHolder : uint8_t { kTurf = 1, kObj = 2, kMob = 3, kImage = 13 };

/// What is drawn in one atom as if it were part of it.
struct VisualContentsEntry {
    VisualHolder holder = VisualHolder::kTurf;
    CellCorner cell;              ///< Of a turf.
    uint32_t appearance = kNoId;  ///< Of a turf; `kNoId` with no contents: the turf has none left.
    uint32_t id = kNoId;          ///< Of anything else.
    std::vector<TaggedValue> contents;

    void Layout(auto& wire) {
        wire(holder);
        if (holder == VisualHolder::kTurf) {
            wire(cell.x, cell.y, cell.z, appearance);
        } else {
            wire(id);
        }
        wire.template Counted<uint16_t>(contents);
    }
};

/// Message 216, from `kLevelsSince`.
struct VisualContents {
    static constexpr MessageType kType = MessageType::kVisualContents;
    std::vector<VisualContentsEntry> entries;
    void Layout(auto& wire) { wire.template Counted<uint16_t>(entries); }
};

/// Message 53: an image that the client holds has changed. Its layout is that of message 51.
struct ImageChanged : ShowImage {
    static constexpr MessageType kType = MessageType::kImageChanged;
};

using ImagesDeleted = RecordList<MessageType::kImagesDeleted>;

/// Message 205: the images are to be put in step with the atoms that they are attached to.
using ImageSync = Signal<MessageType::kImageSync>;

/// The flag bits of an animation step that a reader must know to walk the steps.
enum class StepFlag : uint32_t {
    kDelayed = 0x4,            ///< The step names its own start.
    kParallel = 0x8,           ///< The step starts a run beside the chain; the step after it names its start.
    kMoreFlags = 0x80,         ///< In the byte: the high half of the flag word follows.
    kSinceStart = 0x40000000,  ///< Also names its own start.
};

/// How a step's flag word travels: its low byte, then, when it has more, its high half.
inline constexpr uint32_t kStepFlagsLowByte = 0xFF;
inline constexpr unsigned kStepFlagsHighShift = 16;

struct AnimationStep {
    uint32_t from = kNoId;  ///< Appearances.
    uint32_t to = kNoId;
    float duration = 0;
    uint32_t loops = 0;
    uint8_t easing = 0;
    /// The low byte and, from `kParticlesSince` when the byte has `kMoreFlags`, the high half; bits 8 to 15 do not
    /// travel. A writer sets `kMoreFlags` itself when the high half is not 0.
    uint32_t flags = 0;
    float delay = 0;     ///< Its start from now, when it names one.
    uint16_t group = 0;  ///< The loop field that groups the steps of one run.
    float parallelStart = 0;

    bool Has(StepFlag flag) const { return (flags & ToUnderlying(flag)) != 0; }
};

/// Message 240: the animation of one atom.
struct AnimationSteps {
    static constexpr MessageType kType = MessageType::kAnimationSteps;
    enum Target : uint8_t { kTurf = 1, kObj = 2, kMob = 3, kArea = 4, kScreen = 5, kImage = 13 };

    PeerVersion peer;  ///< Not sent.

    Target target = kObj;
    uint32_t id = kNoId;
    uint16_t serial = 0;
    float start = 0;       ///< From now.
    uint16_t group = 0;    ///< Only for version `kParticlesSince` and builds before `kGroupedStepsBuild`.
    bool replaces = true;  ///< Otherwise the steps are added to the chain that the atom has.
    std::vector<AnimationStep> steps;

    template <typename Wire>
    void Layout(Wire& wire) {
        const uint32_t version = peer.version;
        wire(target, id, serial, start);
        if (version >= kParticlesSince && peer.build < kGroupedStepsBuild) wire(group);
        wire(replaces);
        auto count = static_cast<uint16_t>(std::min<size_t>(steps.size(), UINT16_MAX));
        wire(count);
        if constexpr (Wire::kReads) steps.resize(wire.CanHold(count) ? count : 0);
        for (size_t index = 0; index < count && index < steps.size(); ++index) LayoutStep(wire, index);
    }

private:
    template <typename Wire>
    void LayoutStep(Wire& wire, size_t index) {
        AnimationStep& step = steps[index];
        const uint32_t version = peer.version;
        wire.RecordId(step.from);
        wire.RecordId(step.to);
        wire(step.duration, step.loops, step.easing);
        if (version >= kFloatGlidesSince) {
            constexpr uint32_t kMark = ToUnderlying(StepFlag::kMoreFlags);
            auto high = static_cast<uint16_t>(step.flags >> kStepFlagsHighShift);
            auto low = static_cast<uint8_t>((step.flags & kStepFlagsLowByte) | (high != 0 ? kMark : 0));
            wire(low);
            const bool hasHigh = version >= kParticlesSince && (low & kMark);
            if (hasHigh) wire(high);
            step.flags = low | (hasHigh ? uint32_t{high} << kStepFlagsHighShift : 0);
        }
        const bool afterParallel = index > 0 && steps[index - 1].Has(StepFlag::kParallel);
        if (step.Has(StepFlag::kDelayed) || step.Has(StepFlag::kSinceStart) || afterParallel) {
            wire(step.delay);
            if (version >= kParticlesSince) wire(step.group);
        } else if (peer.build >= kGroupedStepsBuild || (peer.build >= kStepGlideBuild && replaces)) {
            wire(step.group);
        }
        if (step.Has(StepFlag::kParallel)) wire(step.parallelStart);
    }
};

}  // namespace orvak::to_client
