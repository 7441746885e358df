#include "server/links/unfinished_input.h"

#include <algorithm>
#include <vector>

#include "platform/processes/process.h"
#include "server/links/server_side_link.h"

namespace orvak::server {

namespace {

/// The order in which holders are cut off: the smallest goes first.
struct CutOrder {
    bool isPlayer = false;
    bool isArriving = false;
    size_t memory = 0;
    platform::MonotonicTime lastArrival;
    ServerSideLink* link = nullptr;

    bool operator<(const CutOrder& other) const {
        if (isPlayer != other.isPlayer) return !isPlayer;
        if (isArriving != other.isArriving) return !isArriving;
        if (memory != other.memory) return memory > other.memory;
        return lastArrival < other.lastArrival;
    }
};

}  // namespace

void UnfinishedInput::Read(ServerSideLink& link) {
    const size_t now = link.UnfinishedInputMemory();
    const uint32_t read = link.Traffic().bytesReceived;
    const platform::MonotonicTime time = platform::MonotonicCoarseNow();
    const auto found = held.find(&link);
    if (found == held.end()) {
        // Most links hold nothing between their messages, and need no place here until they do.
        if (now == 0) return;
        held.emplace(&link, Holding{.memory = now, .markTime = time, .readAtMark = read});
        counted += now;
    } else {
        counted = counted - found->second.memory + now;
        if (now == 0) {
            held.erase(found);
        } else {
            found->second.memory = now;
            NoteArrival(found->second, read, time);
        }
    }
    if (counted <= kMostInAll) return;
    CountAgain();
    if (counted > kMostInAll) CutOff();
}

/// A window of `kStillAfter` that has not seen `kArrivingBytes` begins again.
void UnfinishedInput::NoteArrival(Holding& holding, uint32_t read, platform::MonotonicTime now) {
    if (read - holding.readAtMark >= kArrivingBytes) {
        holding.lastArrival = now;
    } else if (now - holding.markTime < kStillAfter) {
        return;
    }
    holding.markTime = now;
    holding.readAtMark = read;
}

void UnfinishedInput::Forget(ServerSideLink& link) {
    const auto found = held.find(&link);
    if (found == held.end()) return;
    counted -= found->second.memory;
    held.erase(found);
}

void UnfinishedInput::CountAgain() {
    counted = 0;
    for (auto& [link, holding] : held) {
        holding.memory = link->UnfinishedInputMemory();
        counted += holding.memory;
    }
}

void UnfinishedInput::CutOff() {
    const platform::MonotonicTime now = platform::MonotonicCoarseNow();
    std::vector<CutOrder> holders;
    holders.reserve(held.size());
    for (const auto& [link, holding] : held) {
        holders.push_back({.isPlayer = link->HasSettledIn(),
                           .isArriving = now - holding.lastArrival < kStillAfter,
                           .memory = holding.memory,
                           .lastArrival = holding.lastArrival,
                           .link = link});
    }
    std::sort(holders.begin(), holders.end());
    for (const CutOrder& holder : holders) {
        if (counted <= kLeftAfterCut) break;
        // Closing it forgets it here.
        holder.link->Abort();
    }
    // What they held is free, and would otherwise stay with the process, for the next crowd to take in other pieces.
    // Handing it back takes a while with a large heap, and a crowd that comes back as it is cut off passes the bound
    // again and again: once in a while is enough, and what a crowd leaves once it has gone goes back with it
    // (world_port.h).
    if (now - lastReturnOfMemory < kReturnMemoryEvery) return;
    lastReturnOfMemory = now;
    platform::ReturnFreeMemory();
}

UnfinishedInput& UnfinishedInputOfLinks() {
    static UnfinishedInput* const ledger = new UnfinishedInput();
    return *ledger;
}

}  // namespace orvak::server
