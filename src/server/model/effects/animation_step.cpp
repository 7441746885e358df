/*
 * Finds, frees and schedules the chains of animation steps that turfs, movables, areas, images and
 * clients own. Each owner has a slot that holds the first step, and each step owns the next. The
 * timeline in `world` points at a chain's first step without owning it, keyed by `TimelineKey`, so
 * a step must leave the timeline before it is freed, as `RemoveAnimationStep` sees to.
 */
#include "server/model/effects/animation_step.h"

#include <algorithm>

#include "server/model/appearances/appearance_pool.h"
#include "server/model/values/value_visitor.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

template <typename Record>
AnimationSlot* SlotOf(Record* record) {
    return record ? &record->animation : nullptr;
}

}  // namespace

AnimationStep::~AnimationStep() {
    while (next) next = std::move(next->next);  // One by one, since a chain can be longer than the stack is deep.
}

AnimationSlot* GetAtomAnimationSlot(Value atom, bool create) {
    switch (atom.tag) {
        // Asking for the contents record, rather than the extra one that may be missing, is what
        // makes room on a bare turf.
        case ValueTag::kTurf: return SlotOf(create ? GetTurfContentsRecord(atom.datum) : GetTurfExtra(atom.datum));
        case ValueTag::kObj:
        case ValueTag::kMob: return SlotOf(GetMovable(atom));
        case ValueTag::kArea: return SlotOf(GetArea(atom.datum));
        case ValueTag::kImage: return SlotOf(GetImage(atom.datum));
        case ValueTag::kClient: return SlotOf(world.clients.Find(atom.datum));
        default: return nullptr;
    }
}

AnimationStep* GetAtomAnimation(Value atom) {
    const AnimationSlot* slot = GetAtomAnimationSlot(atom);
    return slot ? slot->get() : nullptr;
}

void ReleaseAnimationChain(AnimationSlot& slot) {
    while (slot) RemoveAnimationStep(slot);
}

void RemoveAnimationStep(AnimationSlot& slot) {
    // The timeline holds a raw pointer to the step, so its entry goes first. The appearances are
    // released while the step still exists, and the last line frees it. The successor is not
    // entered in the timeline in its place.
    TimelineRemove(*slot);
    ClearAppearanceSlot(slot->startAppearance);
    ClearAppearanceSlot(slot->endAppearance);
    slot = std::move(slot->next);
}

float TimelineKey(const AnimationStep& first) {
    float key = first.endTime;
    if (first.flags.Has(AnimationFlag::kSlice)) return key;
    // A step that starts a chain overrides all before it, a parallel one can only extend the key,
    // and other steps don't count. Ends of 10, then 14 in parallel, give 14; a new chain that ends
    // at 12 makes it 12.
    for (const AnimationStep* step = first.next.get(); step; step = step->next.get()) {
        if (step->flags.Has(AnimationFlag::kStartsChain)) {
            key = step->endTime;
        } else if (step->flags.Has(AnimationFlag::kParallel)) {
            // Once endless, the key stays so until a later chain starts; a plain maximum would let
            // a finite end replace the negative key.
            key = key < 0 || step->IsEndless() ? AnimationStep::kNever : std::max(key, step->endTime);
        }
    }
    return key;
}

void TimelineInsert(AnimationStep& first) {
    // Dropping the old entry first lets a caller insert again after the steps have changed,
    // without leaving a stale key behind.
    TimelineRemove(first);
    if (const float key = TimelineKey(first); key >= 0)
        first.timelineEntry = world.animationTimeline.emplace(key, &first);
}

void TimelineRemove(AnimationStep& first) {
    if (first.timelineEntry) world.animationTimeline.erase(*first.timelineEntry);
    first.timelineEntry.reset();
}

void VisitAnimationSteps(const AnimationStep* first, ValueVisitor& visitor) {
    for (const AnimationStep* step = first; step; step = step->next.get()) {
        visitor.VisitCopy(MakeAppearanceValue(step->startAppearance));
        visitor.VisitCopy(MakeAppearanceValue(step->endAppearance));
    }
}

void RetargetAnimation(AnimationStep* first, Value target) {
    for (AnimationStep* step = first; step; step = step->next.get()) step->target = target;
}

}  // namespace orvak::server
