#include "client/connection/link_loop_guard.h"

#include <utility>

namespace orvak::client {

LinkLoopGuard::Verdict LinkLoopGuard::Judge(platform::MonotonicTime now) {
    if (!lastLink || now - *lastLink >= kGap) {
        followedInRun = 0;
        refusalTold = false;
    }
    // A refused link counts as one sent, so that a world that keeps linking stays refused.
    lastLink = now;
    if (followedInRun < kMostInRun) {
        ++followedInRun;
        return Verdict::kFollow;
    }
    return std::exchange(refusalTold, true) ? Verdict::kRefuse : Verdict::kRefuseAndTell;
}

}  // namespace orvak::client
