#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "server/procs/proc_frame.h"

namespace orvak::server {

/// Procs waiting for a later tick, or for their turn in this one. Those due in the same tick wake in the order in which
/// they fell asleep. Those that gave way after a slice in the background wait apart, in the order in which they gave
/// way, so that a pass can give each of them one turn. The frames are linked through themselves, and belong to the
/// queue while they are in it.
class SleepQueue {
public:
    void Insert(ProcFrame& sleeper, uint32_t ticks) { (ticks == 0 ? due : later[now + ticks]).Append(sleeper); }

    void InsertGivenWay(ProcFrame& frame) {
        givenWay.Append(frame);
        ++givenWayCount;
    }

    /// Whether any is due, whether it slept or gave way.
    bool HasDue() const { return HasWoken() || givenWayCount != 0; }
    bool HasWoken() const { return due.first != nullptr; }
    size_t GivenWayCount() const { return givenWayCount; }

    /// The first of those whose sleep is over, or null.
    ProcFrame* TakeWoken() { return due.TakeFirst(); }

    /// The first of those that gave way, or null.
    ProcFrame* TakeGivenWay() {
        ProcFrame* frame = givenWay.TakeFirst();
        if (frame) --givenWayCount;
        return frame;
    }

    /// The first of all that are due, or null.
    ProcFrame* TakeDue() {
        ProcFrame* frame = TakeWoken();
        return frame ? frame : TakeGivenWay();
    }

    void Advance(uint32_t ticks);

    /// Nothing when the queue is empty.
    std::optional<uint32_t> TicksUntilFirst() const;

    /// Makes those due that pass the test, behind the ones that are already.
    void WakeIf(const std::function<bool(ProcFrame&)>& test);

    /// In the order of waking. `visit` must not change the queue.
    template <typename Visit>
    void ForEach(Visit visit) const {
        due.ForEach(visit);
        givenWay.ForEach(visit);
        for (const auto& [tick, line] : later) line.ForEach(visit);
    }

private:
    struct Line {
        ProcFrame* first = nullptr;
        ProcFrame* last = nullptr;

        void Append(ProcFrame& frame) {
            frame.nextSleeper = nullptr;
            (first ? last->nextSleeper : first) = &frame;
            last = &frame;
        }

        ProcFrame* TakeFirst() { return first ? std::exchange(first, first->nextSleeper) : nullptr; }

        template <typename Visit>
        void ForEach(Visit& visit) const {
            for (ProcFrame* frame = first; frame; frame = frame->nextSleeper) visit(*frame);
        }
    };

    uint64_t now = 0;
    Line due;
    Line givenWay;
    size_t givenWayCount = 0;
    std::map<uint64_t, Line> later;  ///< By the tick in which they wake. None is empty.
};

}  // namespace orvak::server
