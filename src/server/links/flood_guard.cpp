/*
 * Judges requests by how many the same address has made in a sliding window of seconds. FloodGuard
 * passes over the machine's own addresses, has the caller's counter weigh the others, logs a
 * suspect and bans on a flood. The counter drops expired requests before it counts, so its two
 * containers must change together.
 */
#include "server/links/flood_guard.h"

#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/server_log.h"
#include "server/players/access/ban_store.h"

namespace orvak::server {
namespace {

constexpr uint32_t kWindowSeconds = 10;
constexpr uint32_t kBurstSeconds = 5;
constexpr size_t kSuspectBurst = 20;
constexpr size_t kMostInBurst = 100;
constexpr size_t kMostInWindow = 200;

bool IsOwnAddress(const std::string& address) {
    return IpTextToNumber(address) == 0 || address == hosting.internetAddress || address == WorldAddress();
}

void BanForSession(const std::string& address) {
    ServerLogPrintf("Banned IP address %s for this session for %s\n", address.c_str(), "denial of service attempt");
    Bans().BanAddressForSession(address);
}

}  // namespace

FloodCounter::Verdict FloodCounter::Count(uint32_t address, uint32_t nowSeconds) {
    ForgetOld(nowSeconds);
    std::deque<uint32_t>& times = timesByAddress[address];
    const size_t count = times.size() + 1;
    // The age of the oldest remembered request picks the limit: under 5 seconds the 100th request
    // is a flood, from 5 to 10 seconds the 200th is.
    const bool isBurst = !times.empty() && nowSeconds - times.front() < kBurstSeconds;
    if (count >= (isBurst ? kMostInBurst : kMostInWindow)) return Verdict::kFlood;

    times.push_back(nowSeconds);
    askers.push_back(address);
    // Testing for equality warns as a burst reaches 20, not again at 21, 22 and so on.
    return isBurst && count == kSuspectBurst ? Verdict::kSuspect : Verdict::kCalm;
}

void FloodCounter::ForgetOld(uint32_t now) {
    for (; !askers.empty(); askers.pop_front()) {
        // The front asker's oldest time is at the front of its own queue, because Count appends to
        // both together.
        std::deque<uint32_t>& times = timesByAddress[askers.front()];
        if (now - times.front() <= kWindowSeconds) return;
        times.pop_front();
        if (times.empty()) timesByAddress.erase(askers.front());
    }
}

bool FloodGuard(FloodCounter& counter, const std::string& address) {
    if (IsOwnAddress(address)) return false;
    const FloodCounter::Verdict verdict = counter.Count(IpTextToNumber(address), BanClockNow());
    if (verdict == FloodCounter::Verdict::kSuspect) {
        ServerLogPrintf("Possible denial of service attempt from %s\n", address.c_str());
    }
    if (verdict == FloodCounter::Verdict::kFlood) BanForSession(address);
    return verdict == FloodCounter::Verdict::kFlood;
}

}  // namespace orvak::server
