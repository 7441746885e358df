#include "server/procs/sleep_queue.h"

#include <iterator>
#include <utility>

namespace orvak::server {

void SleepQueue::Advance(uint32_t ticks) {
    now += ticks;
    while (!later.empty() && later.begin()->first <= now) {
        const Line& line = later.begin()->second;
        (due.first ? due.last->nextSleeper : due.first) = line.first;
        due.last = line.last;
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
        while (ProcFrame* frame = line.TakeFirst()) (test(*frame) ? due : entry->second).Append(*frame);
        entry = entry->second.first ? std::next(entry) : later.erase(entry);
    }
}

}  // namespace orvak::server
