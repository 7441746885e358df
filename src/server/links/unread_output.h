#pragma once

#include <cstddef>
#include <unordered_map>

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

    /// The link's output has grown. What counts is what its peer has left unread, not what waits for the end of the
    /// turn to be written. Output that is written out is not told of, so the sum is what was counted last; when it
    /// passes the bound every link is counted again, and while the true sum is over, the links that hold most are
    /// cut off until what is left is `kLeftAfterCut`.
    void Grew(ServerSideLink& link);
    /// A link that has closed holds nothing.
    void Forget(ServerSideLink& link);

    size_t Counted() const { return counted; }

private:
    void CountAgain();
    void CutOffLargest();

    std::unordered_map<ServerSideLink*, size_t> held;
    size_t counted = 0;
};

/// The world's.
UnreadOutput& UnreadOutputOfLinks();

}  // namespace orvak::server
