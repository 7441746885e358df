#include "server/links/unread_output.h"

#include <algorithm>
#include <vector>

#include "platform/clocks.h"
#include "platform/processes/process.h"
#include "server/links/server_side_link.h"

namespace orvak::server {

void UnreadOutput::Grew(ServerSideLink& link) {
    size_t& was = held[&link];
    const size_t now = link.UnreadMemory();
    counted = counted - was + now;
    was = now;
    if (counted <= kMostInAll) return;
    CountAgain();
    if (counted > kMostInAll) CutOffLargest();
}

void UnreadOutput::Forget(ServerSideLink& link) {
    const auto found = held.find(&link);
    if (found == held.end()) return;
    counted -= found->second;
    held.erase(found);
}

void UnreadOutput::CountAgain() {
    counted = 0;
    for (auto& [link, size] : held) {
        size = link->UnreadMemory();
        counted += size;
    }
}

void UnreadOutput::SortForCutting(std::vector<Holder>& holders, std::chrono::steady_clock::time_point now) {
    const auto reads = [now](const Holder& holder) { return now - holder.lastTaken < kStalledAfter; };
    std::ranges::sort(holders, [&](const Holder& one, const Holder& other) {
        if (reads(one) != reads(other)) return !reads(one);
        return one.held > other.held;
    });
}

void UnreadOutput::CutOffLargest() {
    std::vector<Holder> holders;
    holders.reserve(held.size());
    for (const auto& [link, size] : held) {
        // Cutting off a link that holds nothing would leave as much.
        if (size != 0) holders.push_back({size, link->LastTaken(), link});
    }
    SortForCutting(holders, platform::MonotonicCoarseNow());
    for (const Holder& holder : holders) {
        if (counted <= kLeftAfterCut) break;
        // Closing it forgets it here.
        holder.link->Abort();
    }
    // What they held is free, and would otherwise stay with the process, for the next crowd to take in other pieces.
    platform::ReturnFreeMemory();
}

UnreadOutput& UnreadOutputOfLinks() {
    static UnreadOutput* const ledger = new UnreadOutput();
    return *ledger;
}

}  // namespace orvak::server
