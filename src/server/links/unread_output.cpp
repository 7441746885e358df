#include "server/links/unread_output.h"

#include <algorithm>
#include <vector>

#include "server/links/server_side_link.h"

namespace orvak::server {

void UnreadOutput::Grew(ServerSideLink& link) {
    size_t& was = held[&link];
    const size_t now = link.UnreadSize();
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
        size = link->UnreadSize();
        counted += size;
    }
}

void UnreadOutput::CutOffLargest() {
    std::vector<std::pair<size_t, ServerSideLink*>> largestFirst;
    largestFirst.reserve(held.size());
    for (const auto& [link, size] : held) largestFirst.emplace_back(size, link);
    std::ranges::sort(largestFirst, std::greater());
    for (const auto& [size, link] : largestFirst) {
        if (counted <= kLeftAfterCut) break;
        // Closing it forgets it here.
        link->Abort();
    }
}

UnreadOutput& UnreadOutputOfLinks() {
    static UnreadOutput* const ledger = new UnreadOutput();
    return *ledger;
}

}  // namespace orvak::server
