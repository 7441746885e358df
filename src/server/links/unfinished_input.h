#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    /// What a link held that came within about this long is fresh: a paste on its way, a name being typed. What it
    /// held before that is left standing.
    static constexpr auto kFreshFor = std::chrono::seconds(1);

    /// The link has read. The sum is what was counted last of each; when it passes the bound every link is counted
    /// again, and while the true sum is over, links are cut off until what is left is `kLeftAfterCut`, in the order of
    /// `PlanCuts`.
    void Read(ServerSideLink& link);
    /// A link that has closed holds nothing.
    void Forget(ServerSideLink& link);

    size_t Counted() const { return counted; }

    /// An address whose links were cut off is charged with what they held until it has had none cut for this long.
    static constexpr auto kCutsRememberedFor = std::chrono::seconds(10);

    /// What is known of a link that holds unfinished input when the bound has been passed.
    struct Holder {
        std::string_view address;
        size_t memory = 0;
        size_t fresh = 0;      ///< Of what it holds, what came within `kFreshFor` or so.
        size_t cutLately = 0;  ///< What links of its address held when they were cut off lately.
        ServerSideLink* link = nullptr;
    };
    /// The links to cut off, in order, to bring `held` down to `kLeftAfterCut`. The links of one address hold as one
    /// person does, and each address has a fair share: `kLeftAfterCut` divided among the addresses that hold anything.
    /// An address within its share is never cut; of those beyond it, the one that holds most that is not fresh, with
    /// what it had cut lately, loses its stalest link first, and the next cut is from whichever then holds most, until
    /// no address is beyond its share or enough has been cut. So a crowd that fills the bound, or that comes back as
    /// it is cut off, goes before a person's few unfinished bytes, a newcomer typing a name, or a paste still on its
    /// way, and many links of one address outweigh one player.
    static std::vector<const Holder*> PlanCuts(const std::vector<Holder>& holders, size_t held);

private:
    /// Bytes the link has read, counted in windows of `kFreshFor`.
    struct Arrivals {
        platform::MonotonicTime markTime;
        uint32_t readAtMark = 0;  ///< Of all the link has read, which wraps.
        uint32_t lastWindow = 0;  ///< What it read in the window before the mark.
        void Note(uint32_t read, platform::MonotonicTime now);
        size_t Fresh(uint32_t read, platform::MonotonicTime now) const;
    };
    struct Holding {
        size_t memory = 0;
        Arrivals arrivals;
    };

    struct Cuts {
        size_t memory = 0;
        platform::MonotonicTime last;
    };

    void CountAgain();
    void CutOff();
    size_t CutLately(const std::string& address, platform::MonotonicTime now);

    /// Memory that cut-off links held is handed back to the system at most so often.
    static constexpr auto kReturnMemoryEvery = std::chrono::seconds(1);

    std::unordered_map<ServerSideLink*, Holding> held;
    size_t counted = 0;
    std::unordered_map<std::string, Cuts> cutsByAddress;
    platform::MonotonicTime lastReturnOfMemory;
};

/// The world's.
UnfinishedInput& UnfinishedInputOfLinks();

}  // namespace orvak::server
