#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/procs/proc_frame.h"

namespace orvak::server {

/// Procs waiting for a later tick, or for their turn in this one. Those due in the same tick wake in the order in which
/// they fell asleep. Those that gave way after a slice in the background wait apart, in the order in which they gave
/// way, so that a pass can give each of them one turn. The frames are linked through themselves, and belong to the
/// queue while they are in it. Each is filed under its `src` and its `usr` as they were when it fell asleep, so that
/// those of one object are found at the cost of their own number.
class SleepQueue {
public:
    void Insert(ProcFrame& sleeper, uint32_t ticks) {
        (ticks == 0 ? due : later[now + ticks]).Append(sleeper);
        FileIfOwned(sleeper, now + ticks);
    }

    void InsertGivenWay(ProcFrame& frame) {
        givenWay.Append(frame);
        ++givenWayCount;
        FileIfOwned(frame, now);
    }

    /// Whether any is due, whether it slept or gave way.
    bool HasDue() const { return HasWoken() || givenWayCount != 0; }
    bool HasWoken() const { return due.first != nullptr; }
    size_t GivenWayCount() const { return givenWayCount; }

    /// The first of those whose sleep is over, or null.
    ProcFrame* TakeWoken() { return Unfiled(due.TakeFirst()); }

    /// The first of those that gave way, or null.
    ProcFrame* TakeGivenWay() {
        ProcFrame* frame = Unfiled(givenWay.TakeFirst());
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

    /// The same among those filed under the object only, in the order that `WakeIf` would give them.
    void WakeFiledIf(Value object, const std::function<bool(ProcFrame&)>& test);

    /// The frames filed under the object, each followed by the callers that sleep with it, until `visit` returns true.
    /// Whether it did. `visit` must not change the queue.
    bool FindFiled(Value object, const std::function<bool(ProcFrame&)>& visit) const;

    /// In the order of waking. `visit` must not change the queue.
    template <typename Visit>
    void ForEach(Visit visit) const {
        due.ForEach(visit);
        givenWay.ForEach(visit);
        for (const auto& [tick, line] : later) line.ForEach(visit);
    }

private:
    /// Doubly linked, but for the back link of the first, which is not kept, so that taking the first touches no other.
    struct Line {
        ProcFrame* first = nullptr;
        ProcFrame* last = nullptr;  ///< Only while there is a first.

        void Append(ProcFrame& frame) {
            frame.sleep.next = nullptr;
            frame.sleep.previous = last;
            (first ? last->sleep.next : first) = &frame;
            last = &frame;
        }

        /// `other` is left as it is.
        void AppendLine(const Line& other) {
            if (!other.first) return;
            other.first->sleep.previous = last;
            (first ? last->sleep.next : first) = other.first;
            last = other.last;
        }

        ProcFrame* TakeFirst() { return first ? std::exchange(first, first->sleep.next) : nullptr; }

        void Remove(ProcFrame& frame) {
            (&frame == first ? first : frame.sleep.previous->sleep.next) = frame.sleep.next;
            if (&frame == last) {
                last = frame.sleep.previous;
            } else {
                frame.sleep.next->sleep.previous = frame.sleep.previous;
            }
        }

        template <typename Visit>
        void ForEach(Visit& visit) const {
            for (ProcFrame* frame = first; frame; frame = frame->sleep.next) visit(*frame);
        }
    };

    using Filed = std::vector<ProcFrame*>;

    /// Where a filed frame is filed, and when it wakes.
    struct Filing {
        std::array<Filed*, 2> lists{};  ///< Null past the last that it is filed in.
        std::array<uint32_t, 2> indexes{};
        uint64_t wakeTick = 0;  ///< Beyond the present tick only while it waits in the line of a later tick.
        uint64_t order = 0;     ///< When it fell asleep: in a line, the lower wakes first.
    };

    void FileIfOwned(ProcFrame& frame, uint64_t wakeTick) {
        // Most sleepers have neither; null is a tag of nothing but zeros.
        static_assert(ValueTag::kNull == ValueTag{});
        if ((static_cast<uint32_t>(frame.Src().tag) | static_cast<uint32_t>(frame.Usr().tag)) != 0) [[unlikely]] {
            File(frame, wakeTick);
        }
    }

    ProcFrame* Unfiled(ProcFrame* frame) {
        if (frame && frame->sleep.filing) [[unlikely]] {
            Unfile(*frame);
        }
        return frame;
    }

    Filing& FilingOf(const ProcFrame& frame) { return filingRecords[frame.sleep.filing - 1]; }
    void File(ProcFrame& frame, uint64_t wakeTick);
    void Unfile(ProcFrame& frame);
    void DropEmptyFiles();

    uint64_t now = 0;
    uint64_t fallenAsleep = 0;
    Line due;
    Line givenWay;
    size_t givenWayCount = 0;
    std::map<uint64_t, Line> later;  ///< By the tick in which they wake. None is empty.
    /// By the bits of the object. A list that empties stays for the next sleeper of its object, until they outnumber
    /// the filings.
    std::unordered_map<uint64_t, Filed> filed;
    size_t filings = 0;
    std::vector<Filing> filingRecords;
    std::vector<uint32_t> freeFilings;
};

}  // namespace orvak::server
