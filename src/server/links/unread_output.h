#pragma once

#include <chrono>
#include <cstddef>
#include <unordered_map>
#include <vector>

// Output that peers have left unread, over the links of the world's port together. Each link is cut off when it alone
// holds too much; this bound is for many links that each stay within their own and fill the memory between them, as
// players do who never read while the world talks to them all. World thread only.

namespace orvak::server {

class ServerSideLink;

class UnreadOutput {
public:
    static constexpr size_t kMostInAll = size_t{48} << 20;
    /// What is left when the bound has been passed, so that the next cut is some way off.
    static constexpr size_t kLeftAfterCut = kMostInAll / 4 * 3;
    /// A peer that has taken nothing of its output for so long has stopped reading.
    static constexpr std::chrono::seconds kStalledAfter{1};

    /// The link's output has grown. What counts is the memory that holds what its peer has left unread, not output
    /// that waits for the end of the turn to be written. Output that is written out is not told of, so the sum is what
    /// was counted last; when it passes the bound every link is counted again, and while the true sum is over, links
    /// are cut off until what is left is `kLeftAfterCut`: first those whose peers have stopped reading, then those
    /// that read too slowly, each kind largest first. So a player who reads all that the world sends, however far
    /// behind, outlasts players who read nothing and come back fresh each time they are cut off.
    void Grew(ServerSideLink& link);
    /// A link that has closed holds nothing.
    void Forget(ServerSideLink& link);

    size_t Counted() const { return counted; }

    /// What is known of a link when it may be cut off.
    struct Holder {
        size_t held;
        std::chrono::steady_clock::time_point lastTaken;
        ServerSideLink* link;
    };
    /// The order in which they are cut off.
    static void SortForCutting(std::vector<Holder>& holders, std::chrono::steady_clock::time_point now);

private:
    void CountAgain();
    void CutOffLargest();

    std::unordered_map<ServerSideLink*, size_t> held;
    size_t counted = 0;
};

/// The world's.
UnreadOutput& UnreadOutputOfLinks();

}  // namespace orvak::server
