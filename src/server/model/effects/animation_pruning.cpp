#include "server/model/effects/animation_pruning.h"

#include <cmath>

#include "server/model/appearances/appearance_pool.h"

namespace orvak::server {
namespace {

using enum AnimationFlag;

/// Steps that start closer together than this start at once.
constexpr float kInstant = 0.001f;

AnimationStep* NextChainStart(const AnimationStep& step) {
    AnimationStep* later = step.next.get();
    while (later && !later->flags.Has(kStartsChain)) later = later->next.get();
    return later;
}

/// Until when the chain that the step is in has the atom to itself, as far as that is known by now.
float NextChainStartTime(const AnimationStep& step) {
    const AnimationStep* next = NextChainStart(step);
    return next ? next->startTime : world.time;
}

bool GroupGoesOn(const AnimationStep& step) {
    return step.next && !step.next->HeadsGroup();
}

AnimationSlot& SlotAfterGroup(AnimationStep& head) {
    AnimationStep* last = &head;
    while (GroupGoesOn(*last)) last = last->next.get();
    return last->next;
}

void RunOnceFrom(AnimationStep& head, float startTime) {
    head.loop = 1;
    head.startTime = startTime;
    head.endTime = startTime + head.cycle;
}

/// Folds the group into its head.
void FinishAnimationGroup(AnimationStep& head) {
    head.flags.Set(kFinished);
    while (GroupGoesOn(head)) {
        head.duration = head.cycle;
        SetAppearanceSlot(head.endAppearance, head.next->endAppearance);
        RemoveAnimationStep(head.next);
    }
    RunOnceFrom(head, head.startTime);
}

/// An interrupted group is needed for as long as clients blend from it into its successor's first step.
bool HasHandedOver(AnimationStep& head, AnimationStep& successor) {
    if (!head.IsEndless() && successor.startTime >= head.endTime) return true;
    const float lead = successor.startTime - head.startTime;
    if (!(lead > kInstant)) {
        SetAppearanceSlot(successor.startAppearance, head.startAppearance);
        return true;
    }
    if (head.loop != 1) RunOnceFrom(head, successor.startTime - (head.cycle == 0 ? 0 : std::fmod(lead, head.cycle)));
    return !(NextChainStartTime(successor) < successor.startTime + successor.duration);
}

bool HasEnded(const AnimationStep& head, Pruning pruning) {
    return !head.IsEndless() && world.time - (pruning == Pruning::kNow ? 0 : kAnimationGraceTime) >= head.endTime;
}

bool LeadsInto(const AnimationStep& step, const AnimationStep& next) {
    return step.endAppearance == next.startAppearance ||
           (step.startAppearance == next.startAppearance && step.endAppearance == next.endAppearance);
}

/// One walk over an atom's steps.
class PruningPass {
public:
    explicit PruningPass(Pruning pruning) : pruning(pruning) {}

    /// Whether it removed any.
    bool Run(AnimationSlot& first) {
        for (AnimationSlot* slot = &first; *slot;) {
            AnimationStep& head = **slot;
            if (head.flags.Has(kSuperseded) && !NextChainStart(head)) {
                while (GroupGoesOn(head)) Remove(head.next);
                Remove(*slot);
            } else {
                slot = IsAnimationDone(head, pruning) ? DropDoneGroup(slot) : &SlotAfterGroup(head);
            }
        }
        return removedAny;
    }

private:
    /// A done group stays while parallel ones after it build on it; done parallel ones that follow on from each other
    /// are merged. Gives the slot at which to go on.
    AnimationSlot* DropDoneGroup(AnimationSlot* slot) {
        while ((*slot)->next && !(*slot)->next->flags.Has(kStartsChain)) {
            AnimationStep& step = **slot;
            const bool isParallel = step.flags.Has(kParallel);
            if (isParallel && step.startAppearance == step.endAppearance) break;
            if (!isParallel || !IsAnimationDone(*step.next, pruning)) return &step.next;

            if (LeadsInto(step, *step.next)) {
                SetAppearanceSlot(step.endAppearance, step.next->endAppearance);
                step.changes |= step.next->changes;
                Remove(step.next);
            } else {
                slot = &step.next;
            }
        }
        Remove(*slot);
        return slot;
    }

    void Remove(AnimationSlot& slot) {
        RemoveAnimationStep(slot);
        removedAny = true;
    }

    Pruning pruning;
    bool removedAny = false;
};

}  // namespace

bool IsAnimationDone(AnimationStep& head, Pruning pruning) {
    if (head.flags.Has(kFinished)) return true;
    AnimationStep* successor = NextChainStart(head);
    const bool isDone = successor ? HasHandedOver(head, *successor) : HasEnded(head, pruning);
    if (isDone) FinishAnimationGroup(head);
    return isDone;
}

void PruneAnimations(AnimationSlot& slot, Pruning pruning) {
    if (!slot || slot->flags.Has(kSlice)) return;
    while (PruningPass(pruning).Run(slot) && slot) slot->flags.Clear({kStartsChain, kParallel});
}

}  // namespace orvak::server
