#include "server/links/unfinished_input.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/processes/process.h"
#include "server/links/server_side_link.h"

namespace orvak::server {

void UnfinishedInput::Read(ServerSideLink& link) {
    const size_t now = link.UnfinishedInputMemory();
    const auto found = held.find(&link);
    if (found == held.end()) {
        // Most links hold nothing between their messages, and need no place here until they do.
        if (now == 0) return;
        held.emplace(&link, now);
        counted += now;
    } else {
        counted = counted - found->second + now;
        if (now == 0) {
            held.erase(found);
        } else {
            found->second = now;
        }
    }
    if (counted <= kMostInAll) return;
    CountAgain();
    if (counted > kMostInAll) CutOffLargest();
}

void UnfinishedInput::Forget(ServerSideLink& link) {
    const auto found = held.find(&link);
    if (found == held.end()) return;
    counted -= found->second;
    held.erase(found);
}

void UnfinishedInput::CountAgain() {
    counted = 0;
    for (auto& [link, size] : held) {
        size = link->UnfinishedInputMemory();
        counted += size;
    }
}

void UnfinishedInput::CutOffLargest() {
    std::vector<std::pair<size_t, ServerSideLink*>> holders;
    holders.reserve(held.size());
    for (const auto& [link, size] : held) holders.emplace_back(size, link);
    std::ranges::sort(holders, std::greater{});
    for (const auto& [size, link] : holders) {
        if (counted <= kLeftAfterCut) break;
        // Closing it forgets it here.
        link->Abort();
    }
    // What they held is free, and would otherwise stay with the process, for the next crowd to take in other pieces.
    platform::ReturnFreeMemory();
}

UnfinishedInput& UnfinishedInputOfLinks() {
    static UnfinishedInput* const ledger = new UnfinishedInput();
    return *ledger;
}

}  // namespace orvak::server
