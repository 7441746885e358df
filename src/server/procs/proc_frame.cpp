/*
 * Makes, copies, empties and recycles the frames that procs run in. A frame is one allocation, its
 * slots right behind the header, and idle frames wait in their layout for the next call.
 * `ReleaseFrameContents` gives up the references and `FreeFrame` then resets the rest, so they
 * belong in that order. Loops that read a list in place are also registered outside the frame, and
 * must be opened and closed through the calls that keep that count.
 */
#include "server/procs/proc_frame.h"

#include <algorithm>
#include <new>
#include <utility>

#include "server/model/every_kind/value_walk.h"
#include "server/procs/list_walks.h"

namespace orvak::server {
namespace {

// The slots start where the header ends, so a header of any other size would misalign them.
static_assert(sizeof(ProcFrame) % alignof(Value) == 0);

/// An idle frame keeps no more room for the items of a loop than this.
constexpr size_t kMostIdleLoopItems = 8192;

// Constants are copied into a frame without references, so they must not be released or visited
// with the other slots.
std::span<Value> SlotsBeforeConstants(ProcFrame& frame) {
    return {frame.Slots(), frame.layout->firstConstantSlot};
}

void CopySlots(std::span<const Value> from, std::span<Value> to) {
    std::ranges::copy(from, to.begin());
    ValueArrayIncRef(to);
}

void CopyExtras(const FrameExtras& from, ProcFrame& copy) {
    FrameExtras& to = copy.Extras();
    to.waitDepth = from.waitDepth;
    to.sliceDeadline = from.sliceDeadline;
    to.loopDepth = from.loopDepth;
    to.loops.assign(from.loops.begin(), from.loops.begin() + from.loopDepth);
    for (IterationState& loop : to.loops) {
        // The copied field names a list that has not counted this loop. Left set, it would make
        // `WalkInPlace` take the original's count away before adding its own.
        if (ListRecord* list = std::exchange(loop.walked, nullptr)) {
            WalkInPlace(loop, *list);
        } else {
            ValueArrayIncRef(loop.items);
            // The copied span still points into the original's items, which may go away before the
            // copy does.
            loop.walk = loop.items;
        }
        ValueIncRef(loop.value);
        copy.loop = &loop;
    }
}

}  // namespace

void DestroyFrame(ProcFrame& frame) {
    frame.~ProcFrame();
    ::operator delete(&frame);
}

FrameLayout::~FrameLayout() {
    while (idleFrames) DestroyFrame(*std::exchange(idleFrames, idleFrames->caller));
}

ProcFrame& AllocateFrame(FrameLayout& layout, uint32_t argCount) {
    // With the first argument slot at 6 and a capacity of 4, two arguments still get 10 slots, so
    // that the frame can be reused. Seven get 13, and that frame is destroyed after use.
    const size_t slotCount = size_t{layout.firstArgumentSlot} + std::max(argCount, layout.argumentCapacity);
    ProcFrame& frame = *new (::operator new(sizeof(ProcFrame) + slotCount * sizeof(Value))) ProcFrame;
    frame.layout = &layout;
    frame.duties.Set(ExitDuty::kOversized, argCount > layout.argumentCapacity);
    std::uninitialized_fill_n(frame.Slots(), slotCount, kNullValue);
    std::ranges::copy(layout.constants, frame.Slots() + layout.firstConstantSlot);
    return frame;
}

void ReleaseFrameContents(ProcFrame& frame) {
    if (FrameExtras* extras = frame.FindExtras()) {
        extras->tryHandlers.clear();
        CloseLoops(frame, 0);
        ValueClear(extras->thrown);
        if (extras->answer) ValueClear(*extras->answer);
    }
    ValueClear(frame.result);
    ValueArrayClear(SlotsBeforeConstants(frame));
    ValueArrayClear(frame.Arguments());
}

void FreeFrame(ProcFrame& frame) {
    if (frame.duties.Has(ExitDuty::kOversized)) return DestroyFrame(frame);
    if (FrameExtras* extras = frame.FindExtras()) {
        // The cast limits the reset to the base part. `loopJumpsTaken` lies outside it and is
        // reset by itself.
        static_cast<RareFrameState&>(*extras) = {};
        extras->loopJumpsTaken = 0;
    }
    frame.duties = {};
    frame.branch = ProcFrame::kNoBranch;
    frame.waiter = nullptr;
    RecycleFrame(frame);
}

ProcFrame& CopyProcFrame(ProcFrame& frame) {
    ProcFrame& copy = NewFrame(*frame.layout, frame.argCount);
    copy.flags = frame.flags | CallFlag::kNoResult;
    copy.parentLevel = frame.parentLevel;
    copy.testFlag = frame.testFlag;
    CopySlots(SlotsBeforeConstants(frame), SlotsBeforeConstants(copy));
    CopySlots(frame.Arguments(), copy.Arguments());
    if (const FrameExtras* extras = frame.FindExtras()) CopyExtras(*extras, copy);
    return copy;
}

void CloseLoops(ProcFrame& frame, uint32_t depth) {
    FrameExtras& extras = frame.Extras();
    // `depth` is how many loops stay open: closing from 3 to 1 clears the third, then the second,
    // and leaves `frame.loop` at the first.
    while (extras.loopDepth > depth) {
        IterationState& loop = extras.loops[extras.loopDepth - 1];
        ClearIteration(loop);
        if (loop.items.capacity() > kMostIdleLoopItems) loop.items.shrink_to_fit();
        --extras.loopDepth;
    }
    frame.loop = extras.loopDepth > 0 ? &extras.loops[extras.loopDepth - 1] : nullptr;
}

void ClearIteration(IterationState& loop) {
    if (loop.walked) StopWalkingInPlace(loop);
    // References are released before the array is emptied; the other way round they would be lost
    // and their objects never freed.
    ValueArrayClear(loop.items);
    ValueClear(loop.value);
    loop.items.clear();
    loop.walk = {};
    loop.position = 0;
    loop.kind = LoopKind::kNone;
    loop.filter = {};
    loop.isPlain = true;
}

uint32_t InstanceIdOf(ProcFrame& frame) {
    static uint32_t nextInstanceId = 0;
    std::optional<uint32_t>& id = frame.Extras().instanceId;
    if (!id) {
        if (nextInstanceId == kNoId) ++nextInstanceId;
        id = nextInstanceId++;
    }
    return *id;
}

// This must show every reference that `ReleaseFrameContents` gives up, or erasing an object would
// miss the one held there. Loops that read in place have no items of their own to show.
void VisitFrameValues(ProcFrame& frame, ValueVisitor& visitor) {
    visitor(SlotsBeforeConstants(frame));
    visitor(frame.Arguments());
    visitor(frame.result);
    FrameExtras* extras = frame.FindExtras();
    if (!extras) return;
    visitor(extras->thrown);
    if (extras->answer) visitor(*extras->answer);
    for (uint32_t depth = 0; depth < extras->loopDepth; ++depth) {
        visitor(extras->loops[depth].items);
        visitor(extras->loops[depth].value);
    }
}

}  // namespace orvak::server
