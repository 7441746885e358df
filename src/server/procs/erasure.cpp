#include "server/procs/erasure.h"

#include "server/model/every_kind/value_walk.h"
#include "server/model/objects/deletion.h"
#include "server/model/world/world.h"
#include "server/procs/call_stack.h"
#include "server/procs/reply_waits.h"
#include "server/procs/scheduler.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/cache.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

/// Nulls the references to one object, until as many as it had have been found.
class Eraser final : public ValueVisitor {
public:
    Eraser(Value object, uint32_t references) : ValueVisitor(object.tag), object(object), referencesLeft(references) {}

    /// The procs that run, and those that wait or sleep on the object's behalf, are where it is likeliest to be held,
    /// and are found without looking through every proc that waits or sleeps. Only when they do not hold all of it are
    /// the others searched too.
    void EraseFromFrames() {
        const auto visit = [this](ProcFrame& frame) {
            EraseFrom(frame);
            return IsFinished();
        };
        if (FindRunningFrame(visit) || FindWaitingFramesOf(object, visit) || Sleepers().FindFiled(object, visit))
            return;
        searchedAllFrames = true;
        FindFrame(visit);
    }

    uint32_t ReferencesLeft() const { return referencesLeft; }
    bool WasSourceOfProc() const { return wasSource; }
    bool SearchedAllFrames() const { return searchedAllFrames; }

private:
    /// A proc does not outlive its `src`, so that slot is left with a mark.
    void EraseFrom(ProcFrame& frame) {
        if (frame.Src() == object) {
            Visit(frame.Src());
            frame.Src() = kDeletedValue;
            frame.interrupts.Set(Interrupt::kSourceDeleted);
            wasSource = true;
        }
        VisitFrameValues(frame, *this);
    }

    void Visit(Value& slot) override {
        if (slot.datum != object.datum) return;
        slot = kNullValue;
        if (--referencesLeft == 0) Finish();
    }

    Value object;
    uint32_t referencesLeft;
    bool wasSource = false;
    bool searchedAllFrames = false;
};

void TouchResource(ResourceId id) {
    const auto [file, cache] = world.resources->GetFileAndCache(id);
    if (file && cache) cache->TouchByCrc(file->crc, false);
}

class ResourceToucher final : public ValueVisitor {
public:
    ResourceToucher() : ValueVisitor(ValueTag::kResource) {}

private:
    void Visit(Value& slot) override { TouchResource(slot.datum); }
};

void VisitValuesBesideFrames(ValueVisitor& visitor) {
    VisitSchedulerValues(visitor);
    VisitReplyWaitValues(visitor);
}

bool HasLostSource(ProcFrame& frame) {
    return frame.Src().Is(ValueTag::kDeleted);
}

bool HasLostSourceOf(const ReplyWait& wait) {
    return HasLostSource(*wait.context);
}

/// They have nothing left to wait for, and end as soon as they run.
void WakeProcsWithoutSource() {
    Sleepers().WakeIf(HasLostSource);
    if (Sleepers().HasDue()) RunDueProcsSoon();
    CancelReplyWaits(HasLostSourceOf);
}

/// As that, where only the running procs and the waits and sleepers of the object were searched: a wait or a sleeper
/// whose proc's `src` was the object is filed under it.
void WakeProcsWithoutSourceOf(Value object) {
    Sleepers().WakeFiledIf(object, HasLostSource);
    if (Sleepers().HasDue()) RunDueProcsSoon();
    CancelReplyWaitsOf(object, HasLostSourceOf);
}

bool EraseReferences(Value object, uint32_t references) {
    Eraser eraser(object, references);
    VisitRootedValues(eraser);
    if (!eraser.IsFinished()) eraser.EraseFromFrames();
    if (!eraser.IsFinished()) VisitValuesBesideFrames(eraser);
    const bool searchesWorld = !eraser.IsFinished();
    if (searchesWorld) VisitWorldValues(eraser);

    if (!eraser.IsFinished()) {
        InternalBugPrinter("Finished erasure with refcount=%u (ref=%x:%u) QX (%s:%u)\n", eraser.ReferencesLeft(),
                           TagToByte(object.tag), object.datum, GetCurrentProcFile().data(), GetCurrentProcLine());
    }
    if (eraser.WasSourceOfProc())
        eraser.SearchedAllFrames() ? WakeProcsWithoutSource() : WakeProcsWithoutSourceOf(object);
    if (searchesWorld) {
        ReleaseOrphanedValues();
        world.viewers->AfterErasure();
    }
    return eraser.IsFinished();
}

}  // namespace

bool EraseObject(Value object, uint32_t referencesLeft) {
    if (object.Is(ValueTag::kTurf) || object.Is(ValueTag::kArea)) DeleteImagesAt(object);
    return referencesLeft == 0 || !world.isLoaded || EraseReferences(object, referencesLeft);
}

void VisitScriptValues(ValueVisitor& visitor) {
    FindFrame([&](ProcFrame& frame) {
        VisitFrameValues(frame, visitor);
        return visitor.IsFinished();
    });
    VisitValuesBesideFrames(visitor);
}

void ReferenceScan(ValueVisitor& visitor) {
    VisitRootedValues(visitor);
    VisitScriptValues(visitor);
    VisitWorldValues(visitor);
}

void TouchReferencedResources() {
    ResourceToucher toucher;
    ReferenceScan(toucher);
    for (ResourceId id = 0; id < world.resources->MainCount(); ++id) TouchResource(id);
}

}  // namespace orvak::server
