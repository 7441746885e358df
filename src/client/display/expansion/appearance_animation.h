#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/world/animation_chain.h"
#include "client/world/appearance_table.h"

// Playing an atom's animation: its real appearance stays as the world set it, and each time the atom is drawn the
// look of the moment is computed from its chain of steps, into a private record that the chain keeps.

namespace orvak::client {

/// The fields in which two appearances differ, one bit each.
enum AnimatedField : uint32_t {
    kAnimIcon = 0x1,
    kAnimIconState = 0x2,
    kAnimSuffix = 0x4,
    kAnimMaptext = 0x8,
    kAnimMaptextWidth = 0x10,
    kAnimMaptextHeight = 0x20,
    kAnimMaptextX = 0x40,
    kAnimMaptextY = 0x80,
    kAnimLayer = 0x100,
    kAnimDir = 0x200,
    kAnimInvisibility = 0x400,
    kAnimPixelOffsets = 0x800,
    kAnimLuminosity = 0x1000,
    kAnimInfraLuminosity = 0x2000,
    kAnimTransform = 0x4000,
    kAnimColor = 0x8000,
    kAnimFilters = 0x10000,
    kAnimAllFields = 0xFFFFFFFF,
};

/// The easing curves of a step, in its easing byte's low six bits, and the two mode bits above them.
enum class Easing : uint8_t { kLinear = 0, kSine, kCircular, kCubic, kBounce, kElastic, kBack, kQuad, kJump };
inline constexpr uint8_t kEaseIn = 64, kEaseOut = 128, kEaseCurveMask = 63;

using FilterChainRef = std::shared_ptr<const std::vector<FilterBase>>;

uint32_t AppearanceDiffMask(const ClientAppearance& a, const ClientAppearance& b);

/// The eased progress: `backConstant` picks the stronger overshoot of the back curve.
float Ease(float progress, uint8_t easing, bool backConstant = false);

/// Where a run of steps stands at `time`: its current step, how far through it (1 at the end, 2 when there is no step)
/// and what the steps up to it change.
struct StepPosition {
    AnimationStep* step = nullptr;
    float progress = 2;
    uint32_t mask = 0;
    bool pastPass = false;  ///< The run is over, or lasts no time.
};
StepPosition StepProgress(AnimationStep* first, float time, const AppearanceTable& appearances);

/// `out` at `progress` of the way from `from` to `to`, in the fields of `mask`.
void InterpolateAppearance(const ClientAppearance& from, const ClientAppearance& to, ClientAppearance& out,
                           float progress, uint32_t mask, uint32_t stepFlags);
/// Moves `out` by what a parallel run changes at `progress` from `from` to `to`, over `base` (which counts as `from`
/// when missing).
void AddAppearanceDelta(const ClientAppearance* base, const ClientAppearance* from, const ClientAppearance* to,
                        ClientAppearance& out, float progress, uint32_t mask, uint32_t stepFlags);
/// The filters at `progress` from `from` to `to`; with a `base`, the run's change is added to `current`.
FilterChainRef InterpolateFilters(const FilterChainRef& current, const FilterChainRef& from, const FilterChainRef& to,
                                  float progress, uint32_t stepFlags, const FilterChainRef* base);

/// The record of an id, or the client's default look when it is missing or a placeholder; never null.
const ClientAppearance& GetAppearanceOrDefault(const AppearanceTable& appearances, uint32_t id);
const ClientAppearance& GetAppearanceOrDefault(const AppearanceTable& appearances, uint32_t id, uint32_t fallback);
/// The look that stands in for appearances that are not there: the record's defaults.
const ClientAppearance& DefaultAppearance();

/// What resolving an animation needs of the client.
struct AnimationClock {
    const AppearanceTable& appearances;
    float time = 0;
    bool building = false;  ///< A display list is being built: runs remember the atom's appearance.
};

/// The look to draw for an atom with this chain at the clock's time: its own appearance (or the fallback while that
/// is a placeholder) when it has no chain. `iconStart`, when given, moves to when the shown icon state began;
/// `mask` gets the fields that the result animates. Null when neither appearance is there.
const ClientAppearance* ResolveAnimatedAppearance(const AnimationClock& clock, AnimationChain& chain,
                                                  uint32_t appearance, uint32_t fallback, float* iconStart,
                                                  uint32_t* mask);

}  // namespace orvak::client
