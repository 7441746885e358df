// Message 240: the animation steps of one atom, which replace its chain or join it.

#include <algorithm>

#include "client/messages/message_handler.h"
#include "client/messages/message_reading.h"
#include "net/protocol/map_messages.h"

namespace orvak::client {

namespace {

using namespace to_client;

/// The chain of the message's target; null when the target is not known (an image is made).
AnimationChain* ChainOf(ClientWorld& world, const AnimationSteps& steps) {
    switch (steps.target) {
        case AnimationSteps::kTurf: {
            MapCell* cell = world.CellAtMapIndex(steps.id);
            return cell ? &cell->animation : nullptr;
        }
        case AnimationSteps::kObj:
        case AnimationSteps::kMob: {
            const MovableKind kind = steps.target == AnimationSteps::kObj ? MovableKind::kObj : MovableKind::kMob;
            ClientMovable* movable = world.TouchMovable(kind, steps.id, steps.serial, true);
            return movable ? &movable->animation : nullptr;
        }
        case AnimationSteps::kArea: {
            ClientArea* area = world.GetArea(steps.id);
            return area ? &area->animation : nullptr;
        }
        case AnimationSteps::kScreen: return &world.viewAnimation;
        case AnimationSteps::kImage: {
            ClientImage* image = world.Images().GetOrCreate(steps.id);
            return image ? &image->animation : nullptr;
        }
        default: return nullptr;
    }
}

bool StartsRun(const to_client::AnimationStep& wire) {
    return wire.Has(StepFlag::kDelayed) || wire.Has(StepFlag::kSinceStart);
}

/// Gives the first step of each run the run's pass and end, which every step of the run shares.
void TimeRuns(AnimationChain& head) {
    for (AnimationStep* first = head.get(); first;) {
        AnimationStep* after = first->next.get();
        float pass = first->span;
        // A slice stands alone in front of the steps that it shows.
        while (after && !first->Has(kStepSlice) && !after->Has(kStepParallelRun) && !after->Has(kStepParallel)) {
            pass += after->span;
            after = after->next.get();
        }
        first->loopPeriod = pass;
        const bool endless = first->Has(kStepEndless);
        first->end = endless ? -1.0f : first->start + pass * static_cast<float>(std::max(first->loops, 1));
        for (AnimationStep* step = first->next.get(); step != after; step = step->next.get()) step->end = first->end;
        first = after;
    }
}

/// The steps of the message as a chain, each run timed from the client time and the message's delay.
AnimationChain BuildSteps(ClientWorld& world, const AnimationSteps& steps) {
    AnimationChain head;
    AnimationChain* link = &head;
    float runStart = world.time + steps.start;
    float runTime = 0;
    bool afterSlice = false;
    for (const to_client::AnimationStep& wire : steps.steps) {
        world.ReferenceAppearance(wire.from);
        world.ReferenceAppearance(wire.to);
        AnimationChain step = NewAnimationStep(world.time);
        step->from = wire.from;
        step->to = wire.to;
        step->span = wire.duration;
        const bool endless = wire.loops == UINT32_MAX;
        step->loops = endless ? -1 : static_cast<int32_t>(std::clamp<uint32_t>(wire.loops, 1, INT32_MAX));
        step->loopPeriod = wire.duration;
        step->easing = wire.easing;
        step->flags = wire.flags;
        step->group = wire.group;
        step->delay = wire.parallelStart;
        if (StartsRun(wire) || afterSlice) {
            runStart = world.time + wire.delay;
            runTime = 0;
        }
        afterSlice = head == nullptr && wire.Has(StepFlag::kParallel);
        step->start = runStart + runTime;
        if (endless) step->flags |= kStepEndless;
        runTime += step->span;
        *link = std::move(step);
        link = &(*link)->next;
    }
    TimeRuns(head);
    return head;
}

void HandleAnimationSteps(ZalkClientCore& client, const NetMsg& message) {
    std::optional<AnimationSteps> steps = ReadMessage(client, message, AnimationSteps{.peer = PeerOf(client)});
    if (!steps) return;
    ClientWorld& world = client.world;
    AnimationChain* chain = ChainOf(world, *steps);
    if (!chain) return;
    AnimationChain added = BuildSteps(world, *steps);
    if (steps->replaces || !*chain) {
        *chain = std::move(added);
    } else if (world.server.build < kGroupedStepsBuild && added) {
        // Older worlds name the run that the steps join by its group.
        AnimationChain* run = FindAnimationGroup(*chain, added->group);
        AnimationChain rest = std::move(*run);
        *run = std::move(added);
        *ChainEnd(*run) = std::move(rest);
    } else {
        *ChainEnd(*chain) = std::move(added);
    }
    world.viewChanged = world.displayChanged = true;
}

constexpr MessageHandler kRows[] = {
    {MessageType::kAnimationSteps, HandleAnimationSteps},
};

}  // namespace

extern const MessageFamily kAnimationMessages = kRows;

}  // namespace orvak::client
