#pragma once

#include <cstdint>
#include <memory>

#include "client/world/id_table.h"

// The animations of an atom: a chain of steps, each from one appearance to another over a time span, owned by the
// atom's record. Runs of steps play one after another; a step with the parallel mark starts a run beside them. The
// display evaluates a chain at the client time; pruning drops the steps that have finished.

namespace orvak::client {

struct ClientAppearance;

enum StepBit : uint32_t {
    kStepLinearTransform = 1u << 1,  ///< Transforms move element by element rather than by turning.
    kStepContinuesRun = 1u << 2,     ///< Follows the step before it in one run.
    kStepKeepsChain = 1u << 3,       ///< On the first step: the chain is never pruned.
    kStepReplaces = 1u << 13,        ///< Replaces the steps before it once a parallel run follows.
    kStepFinished = 1u << 15,
    kStepParallel = 1u << 30,  ///< Starts a run beside the steps before it.
    kStepEndless = 1u << 31,
};
/// The bit that starts a run beside the chain as the world's steps name it, which the chain keeps as
/// `kStepContinuesRun`; and the one of a first step that shows a slice of the steps behind it, kept as
/// `kStepKeepsChain`.
inline constexpr uint32_t kStepParallelRun = kStepContinuesRun, kStepSlice = kStepKeepsChain;
/// Bits 16 to 18: the colour space in which colours move.
inline constexpr uint32_t kStepColorSpaceShift = 16, kStepColorSpaceMask = 7;

struct AnimationStep {
    AnimationStep();
    ~AnimationStep();
    AnimationStep(const AnimationStep&) = delete;
    AnimationStep& operator=(const AnimationStep&) = delete;

    uint32_t firstWord = 0;
    uint32_t secondWord = kNoClientId;
    uint32_t changedFields = 0;  ///< The second flag word: what the step changes, joined when steps merge.
    float span = 0;              ///< The step's own duration.
    float loopPeriod = 0;        ///< Of a run's first step: one pass of the run.
    bool aligned = false;        ///< Its start has been aligned to the parallel run that follows it.
    uint32_t from = kNoClientId, to = kNoClientId;
    float start = 0, end = 0;  ///< A negative end never comes.
    uint32_t easing = 0;
    int32_t loops = 1;   ///< Of a run's first step: how often the run plays; 0 or less is for ever.
    float delay = 0;     ///< Of a slice: how far into the steps behind it the slice starts.
    uint32_t flags = 0;  ///< `StepBit`s.
    uint32_t group = 0;
    uint32_t third = kNoClientId;                   ///< The atom's appearance when its run was first drawn.
    float elapsed = 0;                              ///< The client time at which `privateLook` was made.
    std::shared_ptr<ClientAppearance> privateLook;  ///< What the chain shows at `elapsed`.
    std::unique_ptr<AnimationStep> next;

    bool Has(uint32_t bit) const { return (flags & bit) != 0; }
};

using AnimationChain = std::unique_ptr<AnimationStep>;

/// Steps alive in the client; while there are any, the client redraws every tick.
uint32_t LiveAnimationSteps();

/// A new step that starts and ends at `time`.
AnimationChain NewAnimationStep(float time);

/// Whether the step has finished at `time`; a step that has is finished (`FinishStep`).
bool IsStepFinished(AnimationStep& step, float time);
/// Marks the step finished: it takes over the rest of its run, which is freed.
void FinishStep(AnimationStep& step);
/// Drops the finished steps and those that a later replacing step covers. False when nothing was dropped.
bool PruneAnimationChain(AnimationChain& head, float time);
/// The link that holds the first step of the run of `group`, or the final null link.
AnimationChain* FindAnimationGroup(AnimationChain& head, uint32_t group);
/// The last link of a chain, where steps are appended.
AnimationChain* ChainEnd(AnimationChain& head);

}  // namespace orvak::client
