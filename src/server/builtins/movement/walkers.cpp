/*
 * Keeps the atoms that walk by themselves and moves each one whenever its countdown ends. Set and
 * Remove change the table, CountDown lets time pass and StepDueWalkers takes the steps that are
 * due. Steps run script procs that can start, stop or delete walkers, so records are addressed by
 * index and checked again after each step. Freed records are reused, and their indexes stay valid.
 */
#include "server/builtins/movement/walkers.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "server/builtins/movement/steps.h"
#include "server/model/every_kind/value_walk.h"
#include "server/model/hosting/run_requests.h"
#include "server/procs/scheduler.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::server {
namespace {

struct Walker {
    Value mover;  ///< Holds no reference. Null in a free record.
    OwnedValue target;
    WalkKind kind = WalkKind::kInDirection;
    FirstTry firstTry = FirstTry::kRandom;
    // A direction for kInDirection, a distance in tiles for kTo and kAway; the other kinds do not
    // read it.
    uint16_t dirOrDistance = 0;
    float speed = 0;
    uint32_t lag = 0;
    uint32_t countdown = 0;
};

bool NeedsTarget(WalkKind kind) {
    return kind != WalkKind::kInDirection && kind != WalkKind::kAtRandom;
}

/// Whether it moved. The step's procs may change the table, so nothing of the walker is read once it has begun.
bool TakeStep(const Walker& walker) {
    const Value target = walker.target.Get();
    switch (walker.kind) {
        case WalkKind::kInDirection:
            return StepBuiltin(walker.mover, static_cast<uint8_t>(walker.dirOrDistance), walker.speed);
        case WalkKind::kTo: return StepToBuiltin(walker.mover, target, walker.dirOrDistance, walker.speed);
        case WalkKind::kAway: return StepAwayBuiltin(walker.mover, target, walker.dirOrDistance, walker.speed);
        case WalkKind::kTowards: return StepTowardsBuiltin(walker.mover, target, walker.speed);
        case WalkKind::kAtRandom: return StepRandBuiltin(walker.mover, walker.firstTry, walker.speed);
    }
    return false;
}

class WalkerTable final : public WorldExtension, public WalkerSchedule {
public:
    // The schedule points to this table, so it must be cleared before the table goes.
    ~WalkerTable() override { SetWalkerSchedule(nullptr); }

    void Set(Value mover, const Walk& walk) {
        Walker& walker = FindOrAdd(mover);
        // Time already waited counts towards the new lag, so that setting the same walk again and
        // again does not put off its step. With a lag of 10 and 4 ticks left, 6 have passed: a new
        // lag of 8 leaves 2, while one of 5 starts over with 5. The countdown never becomes 0
        // here, which Step relies on.
        const uint32_t waited = walker.lag - walker.countdown;
        walker.kind = walk.kind;
        walker.firstTry = FirstTry::kRandom;
        walker.dirOrDistance = walk.dirOrDistance;
        // A speed of 0 keeps the one from the mover's earlier walk, if it has one.
        if (walk.speed > 0) walker.speed = walk.speed;
        walker.lag = std::max<uint32_t>(walk.lag, 1);
        walker.countdown = waited < walker.lag ? walker.lag - waited : walker.lag;
        nextDue = std::min(nextDue, walker.countdown);
        SetWalkerSchedule(this);
        UpdateTickTimerIfStopped();

        // Last, since letting go of the old target may run its Del.
        const OwnedValue old =
            std::exchange(walker.target, OwnedValue(IsAtomTag(walk.target.tag) ? walk.target : kNullValue));
    }

    void Remove(Value mover) {
        const auto entry = indexOf.extract(mover);
        if (!entry) return;
        freeIndexes.push_back(entry.mapped());
        // The record is cleared before its target is let go at the end of the function. If that
        // runs a Del which changes the walks, it finds the table in order.
        const Walker removed = std::exchange(walkers[entry.mapped()], Walker());
    }

    // The table holds no reference to a mover, so its record must go when the mover is deleted.
    void OnDeleting(Value object) override { Remove(object); }

    void VisitValues(ValueVisitor& visitor) override {
        for (Walker& walker : walkers) visitor(walker.target.Slot());
    }

    void CountDown(uint32_t ticks) override {
        nextDue = kNever;
        for (Walker& walker : walkers) {
            if (walker.mover.IsNull()) continue;
            // Stops at 0, since the counter is unsigned. A walker left over from a pass that broke
            // off stays due.
            walker.countdown -= std::min(walker.countdown, ticks);
            nextDue = std::min(nextDue, walker.countdown);
        }
    }

    void StepDueWalkers() override {
        // May be 0 too early, because Remove and Set never raise it, but not too late. A pass that
        // finds nobody due only costs the loop, and the recount at its end corrects the value.
        if (nextDue != 0) return;
        uint32_t stepped = 0;
        // The size is read afresh each time, since a step may add walkers. Those have a countdown
        // of at least 1 and wait for a later pass.
        for (size_t index = 0; index < walkers.size(); ++index) {
            if (walkers[index].mover.IsNull() || walkers[index].countdown != 0) continue;
            Step(index);
            if (++stepped % kStepsBetweenBacklogChecks == 0 && TimeLib::Instance().Backlogged()) break;
        }
        // No time passes; this only finds the next due time again. After an early break it stays
        // 0, and the next pass goes on with the walkers still due.
        CountDown(0);
    }

    std::optional<uint32_t> TicksUntilNextStep() const override {
        return indexOf.empty() ? std::nullopt : std::optional(nextDue);
    }

private:
    static constexpr uint32_t kNever = INT32_MAX;
    static constexpr uint32_t kStepsBetweenBacklogChecks = 100;

    Walker& FindOrAdd(Value mover) {
        const auto [entry, isNew] = indexOf.try_emplace(mover, walkers.size());
        if (isNew && freeIndexes.empty()) {
            walkers.emplace_back();
        } else if (isNew) {
            entry->second = freeIndexes.back();
            freeIndexes.pop_back();
        }
        walkers[entry->second].mover = mover;
        return walkers[entry->second];
    }

    void Step(size_t index) {
        const Value mover = walkers[index].mover;
        // A walk whose target is gone, or was no atom to begin with, ends here.
        if (NeedsTarget(walkers[index].kind) && walkers[index].target->IsNull()) return Remove(mover);
        const bool hasMoved = TakeStep(walkers[index]);

        // A walk that was set meanwhile has a countdown of its own.
        Walker& walker = walkers[index];
        // The record may have been freed, given to another mover or set anew during the step. In
        // each case the new state must stand.
        if (walker.mover != mover || walker.countdown != 0) return;
        walker.countdown = walker.lag;
        // After a successful random step the next one tries the mover's facing first; after a
        // failure it starts from a random direction.
        walker.firstTry = hasMoved ? FirstTry::kFacing : FirstTry::kRandom;
    }

    std::vector<Walker> walkers;
    std::vector<size_t> freeIndexes;
    std::unordered_map<Value, size_t, ValueHash> indexOf;
    uint32_t nextDue = kNever;
};

}  // namespace

void StartWalking(Value mover, const Walk& walk) {
    // Walking in no direction means stopping, so no record is kept for it.
    if (walk.kind == WalkKind::kInDirection && walk.dirOrDistance == 0) return StopWalking(mover);
    const bool canWalk = GetMovable(mover) || GetImage(IdIfType(mover, ValueTag::kImage));
    if (canWalk) world.extensions.Get<WalkerTable>().Set(mover, walk);
}

void StopWalking(Value mover) {
    world.extensions.Get<WalkerTable>().Remove(mover);
}

}  // namespace orvak::server
