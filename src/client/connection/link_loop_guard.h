#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/clocks.h"

namespace orvak::client {

/// Stops a world that sends the player on as soon as the player arrives, back to itself or round a ring of worlds,
/// from keeping the client connecting for good. Links that come less than `kGap` after the one before form a run;
/// the client follows the first `kMostInRun` of a run and refuses the rest, until the worlds have sent no link for
/// `kGap`. A world that links once in a while, as a lobby that starts a game does, is followed every time.
/// Client thread only.
class LinkLoopGuard {
public:
    static constexpr std::chrono::seconds kGap{5};
    static constexpr uint32_t kMostInRun = 5;

    enum class Verdict : uint8_t {
        kFollow,
        /// The first link of the run that is refused: the player is told.
        kRefuseAndTell,
        /// A later one, refused without a word, so that a world that links at every tick fills no screen.
        kRefuse,
    };
    /// A link that the world asks the client to follow without asking the player, at `now`.
    [[nodiscard]] Verdict Judge(platform::MonotonicTime now);

private:
    std::optional<platform::MonotonicTime> lastLink;
    uint32_t followedInRun = 0;
    bool refusalTold = false;
};

}  // namespace orvak::client
