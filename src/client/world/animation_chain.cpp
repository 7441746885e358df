/*
 * Decides which steps of an animation chain are over at a given time, folds a finished step's run
 * into it, and unlinks what is done. PruneAnimationChain drives this: it walks the links and asks
 * IsStepFinished, which calls FinishStep once a step turns out to be over. Ownership runs forward
 * through next, so replacing a link frees what it held, and a raw pointer to a step may dangle
 * after a prune or a finish.
 */
#include "client/world/animation_chain.h"

#include <cmath>

namespace orvak::client {

namespace {

// Counted without a lock, so steps have to be made and freed on one thread.
uint32_t liveSteps = 0;

/// Steps closer than this start together.
constexpr float kSameStart = 0.001f;

/// The first step after `step` that starts a parallel run.
AnimationStep* NextParallel(AnimationStep& step) {
    for (AnimationStep* later = step.next.get(); later; later = later->next.get()) {
        if (later->Has(kStepParallel)) return later;
    }
    return nullptr;
}

/// Frees the steps after `step` up to, not including, `stop`.
void FreeBetween(AnimationStep& step, AnimationStep* stop) {
    while (step.next && step.next.get() != stop) step.next = std::move(step.next->next);
}

/// Whether `later` carries on `step`: it starts where the step ends, or both go the same way.
bool Continues(const AnimationStep& step, const AnimationStep& later) {
    return later.from == step.to || (later.from == step.from && later.to == step.to);
}

}  // namespace

uint32_t LiveAnimationSteps() {
    return liveSteps;
}

AnimationStep::AnimationStep() {
    ++liveSteps;
}

AnimationStep::~AnimationStep() {
    --liveSteps;
    // A long chain is freed one step at a time, not by a recursion as deep as the chain.
    while (next) next = std::move(next->next);
}

AnimationChain NewAnimationStep(float time) {
    AnimationChain step = std::make_unique<AnimationStep>();
    // Until a span is filled in, the step is over at its own start time.
    step->start = step->end = time;
    return step;
}

void FinishStep(AnimationStep& step) {
    step.flags |= kStepFinished;
    // Both marks end the run here, since a step with either one starts another run.
    AnimationStep* last = &step;
    // The run of the step: its followers up to the first that starts a run of its own.
    for (AnimationStep* later = step.next.get(); later && !later->Has(kStepContinuesRun) && !later->Has(kStepParallel);
         later = later->next.get()) {
        last = later;
    }
    if (last != &step) {
        step.span = step.loopPeriod;
        step.to = last->to;
        FreeBetween(step, last->next.get());
    }
    step.aligned = true;
    step.end = step.start + step.loopPeriod;
}

// Not a plain query: it may move the step's start, free its followers or change the parallel
// step's from.
bool IsStepFinished(AnimationStep& step, float time) {
    if (step.Has(kStepFinished)) return true;
    if (step.Has(kStepEndless)) return false;
    AnimationStep* parallel = NextParallel(step);
    if (!parallel) {
        if (step.end < 0 || time < step.end) return false;
        FinishStep(step);
        return true;
    }
    if (step.end >= 0 && parallel->start >= step.end) {
        FinishStep(step);
        return true;
    }
    if (step.start < parallel->start - kSameStart) {
        if (!step.aligned) {
            step.aligned = true;
            // Moves the start to the pass under way when the parallel run begins. With start 10,
            // loopPeriod 4 and a parallel start of 21, fmod gives 3, so the pass runs from 18 to
            // 22.
            step.start = step.loopPeriod != 0
                             ? parallel->start - std::fmod(parallel->start - step.start, step.loopPeriod)
                             : parallel->start;
            step.end = step.start + step.loopPeriod;
        }
        const AnimationStep* after = NextParallel(*parallel);
        const float parallelEnd = parallel->start + parallel->span;
        // The step stays beneath the parallel step until that one has played its span, or until a
        // further parallel step starts no earlier than that.
        const bool done = after ? after->start >= parallelEnd : time >= parallelEnd;
        if (done) FinishStep(step);
        return done;
    }
    // Both start together, so the parallel step takes over the starting look and this one has
    // nothing left to show.
    parallel->from = step.from;
    FinishStep(step);
    return true;
}

bool PruneAnimationChain(AnimationChain& head, float time) {
    if (!head || head->Has(kStepKeepsChain)) return false;
    bool anyRemoved = false;
    // Passes repeat until one removes nothing, because a removal can take away the parallel step
    // that an earlier step was judged by.
    for (bool removed = true; removed && head;) {
        removed = false;
        for (AnimationChain* link = &head; *link;) {
            AnimationStep& step = **link;
            if (step.Has(kStepReplaces) && !NextParallel(step)) {
                // The step and the rest of its run go.
                AnimationChain rest = std::move(step.next);
                while (rest && !rest->Has(kStepParallel) && !rest->Has(kStepContinuesRun)) rest = std::move(rest->next);
                const bool wasHead = link == &head;
                *link = std::move(rest);
                if (wasHead && head) head->flags &= ~(kStepContinuesRun | kStepParallel);
                removed = true;
                // The link now holds the next step, so it is looked at again without advancing.
                continue;
            }
            if (IsStepFinished(step, time)) {
                while (step.Has(kStepContinuesRun) && step.next && IsStepFinished(*step.next, time) &&
                       Continues(step, *step.next)) {
                    step.to = step.next->to;
                    step.flags |= step.next->flags;
                    step.next = std::move(step.next->next);
                }
                *link = std::move(step.next);
                removed = true;
                continue;
            }
            link = &step.next;
        }
        if (removed && head) {
            // The new head's cached look was made for another chain, so its time stamp is reset.
            head->elapsed = -1.0f;
            head->flags &= ~(kStepContinuesRun | kStepParallel);
        }
        anyRemoved |= removed;
    }
    return anyRemoved;
}

AnimationChain* FindAnimationGroup(AnimationChain& head, uint32_t group) {
    AnimationChain* link = &head;
    for (; *link; link = &(*link)->next) {
        const bool startsRun = link == &head || (*link)->Has(kStepContinuesRun) || (*link)->Has(kStepParallel);
        if (startsRun && (*link)->group == group) return link;
    }
    // Without a match this is the empty link at the end, where a new run can be stored.
    return link;
}

AnimationChain* ChainEnd(AnimationChain& head) {
    AnimationChain* link = &head;
    while (*link) link = &(*link)->next;
    return link;
}

}  // namespace orvak::client
