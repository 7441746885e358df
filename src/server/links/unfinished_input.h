#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/clocks.h"

// Input that peers have begun and not finished, over the links of the world's port together: a line without its end, a
// message without its last frame, a request without the end of its headers. Each link has a bound of its own on what it
// may hold of one; this bound is for many strangers who each stay within theirs and fill the memory between them.
// World thread only.

namespace orvak::server {

class ServerSideLink;

class UnfinishedInput {
public:
    static constexpr size_t kMostInAll = size_t{48} << 20;
    /// What is left when the bound has been passed, so that the next cut is some way off.
    static constexpr size_t kLeftAfterCut = kMostInAll / 4 * 3;

    /// Input is still arriving while at least `kArrivingBytes` of the link's come within this long. A byte now and then
    /// does not make it so, or a crowd that trickles would stand beside a paste and cut it off as the largest.
    static constexpr auto kStillAfter = std::chrono::seconds(1);
    static constexpr uint32_t kArrivingBytes = 1024;

    /// The link has read. The sum is what was counted last of each; when it passes the bound every link is counted
    /// again, and while the true sum is over, links are cut off until what is left is `kLeftAfterCut`: first those
    /// whose clients have not settled into the world, then the players; of each, first those whose input has stood
    /// still, the largest and then the longest still first, and last those whose input is still arriving, the largest
    /// first. So a player's paste that is still coming in, within its link's own bound, outlasts a crowd that fills
    /// the shared one with pieces it has left, and a short line that a player has left unfinished outlasts the large
    /// ones of others.
    void Read(ServerSideLink& link);
    /// A link that has closed holds nothing.
    void Forget(ServerSideLink& link);

    size_t Counted() const { return counted; }

private:
    struct Holding {
        size_t memory = 0;
        platform::MonotonicTime lastArrival;  ///< When `kArrivingBytes` had last come since the mark.
        platform::MonotonicTime markTime;
        uint32_t readAtMark = 0;  ///< Of all the link has read, which wraps.
    };

    static void NoteArrival(Holding& holding, uint32_t read, platform::MonotonicTime now);

    void CountAgain();
    void CutOff();

    /// Memory that cut-off links held is handed back to the system at most so often.
    static constexpr auto kReturnMemoryEvery = std::chrono::seconds(1);

    std::unordered_map<ServerSideLink*, Holding> held;
    size_t counted = 0;
    platform::MonotonicTime lastReturnOfMemory;
};

/// The world's.
UnfinishedInput& UnfinishedInputOfLinks();

}  // namespace orvak::server
