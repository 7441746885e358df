/*
 * Holds sleeping frames in lines keyed by the absolute tick of waking, and splices a whole line
 * onto the due one when the clock reaches it. An index from object to frames runs alongside, so
 * that the sleepers of one object can be woken or visited without a walk through the rest. A frame
 * stays filed after it wakes, until it is taken from the queue; its wake tick tells whether it
 * still waits.
 */
#include "server/procs/sleep_queue.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace orvak::server {
namespace {

/// Empty lists kept beyond the number of filings, before they are dropped.
constexpr size_t kSpareFiles = 1024;

}  // namespace

// Filings need no update here, since a wake tick no greater than `now` already marks a frame as
// due.
void SleepQueue::Advance(uint32_t ticks) {
    now += ticks;
    while (!later.empty() && later.begin()->first <= now) {
        due.AppendLine(later.begin()->second);
        later.erase(later.begin());
    }
}

std::optional<uint32_t> SleepQueue::TicksUntilFirst() const {
    if (HasDue()) return 0;
    if (later.empty()) return std::nullopt;
    return static_cast<uint32_t>(later.begin()->first - now);
}

void SleepQueue::WakeIf(const std::function<bool(ProcFrame&)>& test) {
    for (auto entry = later.begin(); entry != later.end();) {
        Line line = std::exchange(entry->second, {});
        while (ProcFrame* frame = line.TakeFirst()) {
            const bool wakes = test(*frame);
            // Otherwise `WakeFiledIf` would look for the frame in a later line that it has left.
            if (wakes && frame->sleep.filing) FilingOf(*frame).wakeTick = now;
            (wakes ? due : entry->second).Append(*frame);
        }
        entry = entry->second.first ? std::next(entry) : later.erase(entry);
    }
}

void SleepQueue::WakeFiledIf(Value object, const std::function<bool(ProcFrame&)>& test) {
    const auto found = filed.find(object.Bits());
    if (found == filed.end()) return;
    Filed woken;
    for (ProcFrame* frame : found->second) {
        if (FilingOf(*frame).wakeTick > now && test(*frame)) woken.push_back(frame);
    }
    // The swaps in `Unfile` scramble a file, so waking order is restored here: tick 10 with order
    // 7 goes before tick 12 with order 5.
    std::ranges::sort(woken, [this](const ProcFrame* first, const ProcFrame* second) {
        const Filing& one = FilingOf(*first);
        const Filing& other = FilingOf(*second);
        return std::tie(one.wakeTick, one.order) < std::tie(other.wakeTick, other.order);
    });
    for (ProcFrame* frame : woken) {
        const auto entry = later.find(std::exchange(FilingOf(*frame).wakeTick, now));
        entry->second.Remove(*frame);
        if (!entry->second.first) later.erase(entry);
        due.Append(*frame);
    }
}

bool SleepQueue::FindFiled(Value object, const std::function<bool(ProcFrame&)>& visit) const {
    const auto found = filed.find(object.Bits());
    if (found == filed.end()) return false;
    for (ProcFrame* sleeper : found->second) {
        for (ProcFrame* frame = sleeper; frame; frame = frame->waiter) {
            if (visit(*frame)) return true;
        }
    }
    return false;
}

void SleepQueue::File(ProcFrame& frame, uint64_t wakeTick) {
    // With 100 filings, the sweep waits for more than 1224 lists.
    if (filed.size() > 2 * filings + kSpareFiles) DropEmptyFiles();
    if (freeFilings.empty()) {
        filingRecords.emplace_back();
        // Numbers start at 1, because 0 marks a frame that is not filed.
        freeFilings.push_back(static_cast<uint32_t>(filingRecords.size()));
    }
    frame.sleep.filing = freeFilings.back();
    freeFilings.pop_back();
    Filing& filing = FilingOf(frame);
    filing = {.wakeTick = wakeTick, .order = ++fallenAsleep};
    size_t count = 0;
    for (const Value object : {frame.Src(), frame.Usr()}) {
        // A frame whose `usr` is its `src` is filed once, so `Unfile` finds one index per list.
        if (object.IsNull() || (count == 1 && object == frame.Src())) continue;
        Filed& list = filed[object.Bits()];
        // The pointer outlasts rehashing, which does not move a map's elements.
        filing.lists[count] = &list;
        filing.indexes[count] = static_cast<uint32_t>(list.size());
        list.push_back(&frame);
        ++count;
        ++filings;
    }
}

void SleepQueue::Unfile(ProcFrame& frame) {
    Filing& filing = FilingOf(frame);
    for (size_t at = 0; at < filing.lists.size() && filing.lists[at]; ++at) {
        Filed& list = *filing.lists[at];
        const uint32_t index = filing.indexes[at];
        ProcFrame* moved = list.back();
        // The last entry fills the gap: removing A from A, B, C leaves C, B, and C's index becomes
        // 0.
        list[index] = moved;
        list.pop_back();
        if (moved != &frame) {
            Filing& movedFiling = FilingOf(*moved);
            movedFiling.indexes[movedFiling.lists[0] == &list ? 0 : 1] = index;
        }
        --filings;
    }
    freeFilings.push_back(std::exchange(frame.sleep.filing, 0));
}

void SleepQueue::DropEmptyFiles() {
    // No filing points to an empty list, so none is left dangling.
    std::erase_if(filed, [](const auto& entry) { return entry.second.empty(); });
}

}  // namespace orvak::server
