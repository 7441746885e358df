#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace orvak::server {

/// Counts the topics that each address has asked of the world in the last seconds.
class FloodCounter {
public:
    enum class Verdict { kCalm, kSuspect, kFlood };

    /// A request that is part of a flood is not remembered.
    Verdict Count(uint32_t address, uint32_t nowSeconds);

private:
    void ForgetOld(uint32_t now);

    std::deque<uint32_t> askers;  ///< An address for each request, oldest first.
    std::unordered_map<uint32_t, std::deque<uint32_t>> timesByAddress;
};

/// Counts a topic from this address, unless that is the machine's own. True when it is part of a flood: the address is
/// then banned for as long as the process runs, and the caller is to drop the connection.
bool FloodGuard(FloodCounter& counter, const std::string& address);

}  // namespace orvak::server
