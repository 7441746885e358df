/*
 * Turns one request to animate an atom into a change of the chain of steps that the atom owns.
 * After the target is resolved, a request goes one of three ways: it puts a slice in front of the
 * chain, stops the chain, or writes the vars and links a step from the look before the writes to
 * the look after them. The chain is a linked list in groups, and the head of a group holds the
 * loop, cycle and end time for the steps appended to it. The world's timeline refers to the first
 * step of a chain, so the code that adds a step or slice takes the chain out of the timeline first
 * and files it again when done.
 */
#include "server/model/atoms/animate.h"

#include <algorithm>

#include "server/model/appearances/atom_appearance.h"
#include "server/model/appearances/filter_arguments.h"
#include "server/model/appearances/filter_values.h"
#include "server/model/appearances/mutable_appearance.h"
#include "server/model/effects/animation_pruning.h"
#include "server/model/map/change_marks.h"
#include "server/model/map/locations.h"
#include "server/model/tables/filter_lists.h"
#include "server/model/tables/id_arrays.h"
#include "server/model/values/script_calls.h"
#include "server/model/world/turfs.h"

namespace orvak::server {
namespace {

using enum AnimationFlag;

// `MakeRoom` and `LinkStep` set two of these themselves and later code acts on them, so whatever a
// caller passes in is cleared before the request is used.
constexpr AnimationFlags kServerFlags{kSuperseded, kFinished, kStartsChain, kSentForImage};

/// The animated atom, and which of its filters the vars are meant for, if any.
struct AnimationTarget {
    Value atom;
    std::optional<size_t> filterIndex;
};

/// A reference to no filter of an atom gives no atom.
AnimationTarget ResolveTarget(Value target) {
    const RefRecord* reference = GetRefRecord(IdIfType(target, ValueTag::kRefRecord));
    if (!reference) return {NormaliseObjValue(target)};
    const std::optional<size_t> index = FindFilterIndex(*reference);
    return {index ? NormaliseObjValue(reference->owner) : kNullValue, index};
}

/// Calls `write(name, value)` for each var. One that fails does not keep the others from being written.
template <typename Write>
void WriteEach(const AnimationRequest& request, Write write) {
    for (const auto& [name, value] : request.vars) {
        RunBehindErrorBarrier([&] { write(name, value); });
    }
}

// The vars go into a copy of the filter, which replaces the atom's own only after the last one. If
// script code deletes the atom meanwhile, the rooted value reads as null and the copy is dropped.
void WriteFilterVars(const RootedValue& atom, size_t index, const AnimationRequest& request) {
    FilterBase filter = *GetFilter(IdArrayItems(GetFilterArrayOf(atom.Get()))[index]);
    WriteEach(request, [&](StringId name, Value value) {
        (void)(request.flags.Has(kRelative) ? AddFilterArg : SetFilterArg)(filter, name, value);
    });
    if (!atom->IsNull()) ReplaceAtomFilter(atom.Get(), index, filter);
}

void WriteAtomVars(const RootedValue& atom, AppearanceId start, const AnimationRequest& request) {
    const bool isRelative = request.flags.Has(kRelative);
    // A single absolute var is written straight to the atom. Several vars, or relative ones, are
    // gathered in one mutable appearance that begins as `start`, so the atom turns to the finished
    // look in one go.
    if (request.vars.size() == 1 && !isRelative) {
        return WriteEach(request, [&](StringId name, Value value) { WriteBuiltinVar(atom.Get(), name, value); });
    }
    ScopedMutableAppearance appearance(start);
    WriteEach(request, [&](StringId name, Value value) {
        (void)(isRelative ? AddAppearanceVar : BuildAppearanceFromVars)(appearance, name, value);
    });
    if (!atom->IsNull()) ApplyMutableAppearance(atom.Get(), appearance);
}

int32_t LoopCount(const AnimationRequest& request) {
    return request.loop == 0 ? 1 : request.loop;
}

// With a start of 100, a cycle of 10 and 3 loops the end is 130. A negative loop count gives
// `kNever`.
void UpdateEndTime(AnimationStep& head, float cycle) {
    head.endTime = head.loop > 0 ? static_cast<float>(head.loop) * cycle + head.startTime : AnimationStep::kNever;
}

uint16_t NextSerial() {
    // A counter that comes round to 0 moves on to 1.
    if (++world.lastAnimationSerial == 0) world.lastAnimationSerial = 1;
    return world.lastAnimationSerial;
}

/// Files the atom's steps in the timeline again, or lets a turf without any have its record back.
void Refile(Value atom, AnimationSlot& slot) {
    if (slot) {
        TimelineInsert(*slot);
    } else if (atom.Is(ValueTag::kTurf)) {
        FreeTurfExtraIfEmpty(atom.datum);
    }
}

// A group is passed only when a step was appended to it; null tells the viewers of any other
// change.
void Announce(Value atom, AnimationStep* extendedGroup = nullptr) {
    world.viewers->AnimationChanged(atom, extendedGroup, extendedGroup != nullptr);
    MarkAtomChanged(atom);
}

// True for whatever has a slot, even if nothing was running in it.
bool StopAnimation(Value atom) {
    AnimationSlot* slot = GetAtomAnimationSlot(atom);
    if (!slot) return false;
    // Read before the release, after which the slot no longer tells.
    const bool wasAnimated = *slot != nullptr;
    ReleaseAnimationChain(*slot);
    Refile(atom, *slot);
    wasAnimated ? Announce(atom) : MarkAtomChanged(atom);
    return true;
}

// Fills in a new slice or overwrites the one in place. A slice has no appearances, and its delay
// stays apart in `sliceDelay` instead of moving the start time as in `MakeStep`. Loop counts below
// -1 become -1, and 0 becomes 1.
void SetSlice(AnimationStep& slice, Value atom, const AnimationRequest& request) {
    slice.target = atom;
    slice.flags = kSlice;
    slice.duration = request.time;
    slice.loop = std::max(LoopCount(request), -1);
    slice.startTime = world.time;
    slice.sliceDelay = request.delay;
    UpdateEndTime(slice, slice.duration);
}

bool SliceAnimation(Value atom, const AnimationRequest& request) {
    if (!GetAtomAnimation(atom)) return false;
    AnimationSlot& slot = *GetAtomAnimationSlot(atom);
    // This goes before the pruning, because both that and a new slice can change which step comes
    // first.
    TimelineRemove(*slot);
    PruneAnimations(slot, Pruning::kNow);
    if (!slot) {
        Refile(atom, slot);
        return false;
    }

    if (!slot->flags.Has(kSlice)) {
        auto slice = std::make_unique<AnimationStep>();
        SetSlice(*slice, atom, request);
        // The slice must take over the old chain before it is put in the slot. The other way
        // round, the assignment would destroy the chain.
        slice->next = std::move(slot);
        slot = std::move(slice);
    } else if (request.time < 0) {
        // A negative time takes away the slice that is there.
        RemoveAnimationStep(slot);
    } else {
        SetSlice(*slot, atom, request);
    }
    Refile(atom, slot);
    Announce(atom);
    return true;
}

/// Clears out what the new step replaces, and settles how the request stands to what is left: it appends, runs in
/// parallel, starts a chain, or is alone.
void MakeRoom(AnimationSlot& slot, AnimationRequest& request) {
    if (slot) TimelineRemove(*slot);
    // A slice does not outlive a new step: the whole chain goes, as if the request had asked for
    // it.
    if (slot && slot->flags.Has(kSlice)) request.flags.Set(kEndNow);
    if (request.flags.Has(kEndNow)) ReleaseAnimationChain(slot);
    PruneAnimations(slot, Pruning::kAfterGraceTime);

    // With nothing left there is no step to continue or to run beside, so the new one stands
    // alone. Running in parallel wins over appending.
    if (!slot || request.flags.Has(kParallel)) request.append = false;
    if (!slot) request.flags.Clear(kParallel);
    if (!slot || request.append || request.flags.Has(kParallel)) return;

    // At time 100 with a delay of 5, a chain that starts at 110 would begin after the new step and
    // is released. One that started at 103 stays, and the new step is marked so that `LinkStep`
    // supersedes its groups.
    if (slot->startTime > world.time + request.delay) {
        ReleaseAnimationChain(slot);
    } else {
        request.flags.Set(kStartsChain);
    }
}

AnimationSlot MakeStep(Value atom, AppearanceId start, AppearanceId end, const AnimationRequest& request) {
    auto step = std::make_unique<AnimationStep>();
    step->target = atom;
    step->duration = request.time > 0 ? request.time : 0;
    step->startTime = world.time;
    step->easing = request.easing;
    step->flags = request.flags;
    SetAppearanceSlot(step->startAppearance, start);
    SetAppearanceSlot(step->endAppearance, end);
    step->changes = AppearanceChangeMask(CopyAppearance(start), CopyAppearance(end));
    // An appended step has no serial, loop or delay of its own. `LinkStep` adds its duration to
    // the group it joins.
    if (request.append) return step;

    step->serial = NextSerial();
    step->startTime += request.delay;
    step->loop = LoopCount(request);
    step->cycle = step->duration;
    UpdateEndTime(*step, step->cycle);
    return step;
}

/// Puts the step last. Gives the head of the group that it was appended to, if it was.
AnimationStep* LinkStep(AnimationSlot& first, AnimationSlot step, bool append) {
    AnimationStep* lastGroup = nullptr;
    AnimationSlot* end = &first;
    // Walks the links rather than the steps, so that `end` stops at the empty slot to fill, which
    // is `first` itself for an empty chain. The first step counts as the head of a group whatever
    // its flags say.
    for (; *end; end = &(*end)->next) {
        if (end != &first && !(*end)->HeadsGroup()) continue;
        lastGroup = end->get();
        if (step->flags.Has(kStartsChain)) lastGroup->flags.Set(kSuperseded);
    }
    // `MakeRoom` clears `append` for an empty chain, so there is a group here. With a start of 100
    // and 2 loops, a cycle that grows from 10 to 15 moves the end from 120 to 130.
    if (append) {
        lastGroup->cycle += step->duration;
        lastGroup->changes |= step->changes;
        UpdateEndTime(*lastGroup, lastGroup->cycle);
    }
    *end = std::move(step);
    return append ? lastGroup : nullptr;
}

bool AddStep(const AnimationTarget& target, AnimationRequest& request) {
    // A turf on the map may pass without a slot, as it gets one below.
    if (!IsTurfOnMap(target.atom) && !GetAtomAnimationSlot(target.atom)) return false;

    // The vars come first: writing them can run script code, which may animate or delete the atom.
    const RootedValue atom(target.atom);
    const AppearanceId start = GetShownAppearanceId(atom.Get());
    // Keeps the old look alive while the writes move the atom away from it.
    const OwnedValue heldStart(MakeAppearanceValue(start));
    if (target.filterIndex) {
        WriteFilterVars(atom, *target.filterIndex, request);
    } else if (!request.vars.empty()) {
        WriteAtomVars(atom, start, request);
    }
    const AppearanceId end = GetShownAppearanceId(atom.Get());

    // Looked up only after the writes, since script code may have deleted the atom by now.
    AnimationSlot* slot = GetAtomAnimationSlot(atom.Get(), true);
    if (!slot) return false;
    // Must come before the step is made, because it settles `append` and the flags that `MakeStep`
    // and `LinkStep` go by.
    MakeRoom(*slot, request);
    AnimationStep* extendedGroup = LinkStep(*slot, MakeStep(atom.Get(), start, end, request), request.append);
    Refile(atom.Get(), *slot);
    Announce(atom.Get(), extendedGroup);
    return true;
}

}  // namespace

bool AnimateAtom(Value value, AnimationRequest request) {
    const AnimationTarget target = ResolveTarget(value);
    request.flags.Clear(kServerFlags);
    if (request.flags.Has(kSlice)) return SliceAnimation(target.atom, request);
    // Time without vars still makes a step, one that holds the present look for that long.
    if (request.vars.empty() && !(request.time > 0)) return StopAnimation(target.atom);
    return AddStep(target, request);
}

void ExpireAnimations() {
    const AnimationTimeline& timeline = world.animationTimeline;
    while (!timeline.empty() && timeline.begin()->first <= world.time - kAnimationGraceTime) {
        AnimationStep& first = *timeline.begin()->second;
        // Taking the entry out here makes the loop go forward even when the target has no slot
        // left to stop.
        TimelineRemove(first);
        StopAnimation(first.target);
    }
}

}  // namespace orvak::server
