#pragma once

#include <cstddef>
#include <unordered_map>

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

    /// The link has read. The sum is what was counted last of each; when it passes the bound every link is counted
    /// again, and while the true sum is over, links are cut off until what is left is `kLeftAfterCut`, those that hold
    /// most first.
    void Read(ServerSideLink& link);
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
UnfinishedInput& UnfinishedInputOfLinks();

}  // namespace orvak::server
