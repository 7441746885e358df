#pragma once

#include <cstdint>
#include <string_view>

#include "net/links/net_msg.h"
#include "utils/scheduling/global_timer.h"

// How a visible world stays listed on the hub. A change to what the hub shows advances the status generation and, half
// a minute later, sends the full status; between changes a short status with the player count keeps the entry alive,
// as often as the hub asks. World thread only.

namespace orvak::server {

class HubListing {
public:
    static constexpr uint8_t kGenerations = 255;  ///< 0 to 254; the hub answers 255 when it has not listed the world.

    /// Schedules a full status, or with `now` sends it at once.
    void Update(bool now);
    void SendShortStatus();
    NetMsg BuildFullStatus() const;
    void RetimeStatusTimer(uint32_t seconds, bool force);
    void StatusTimerTick();
    void DebounceTimerTick() { Update(true); }
    void ShortStatusAnswer(uint8_t interval, std::string_view address);
    void FullStatusAnswer(uint8_t generation, std::string_view address);
    void SetHubAddressText(std::string_view text);
    void SetListingAllowed(bool allowed) { listingAllowed = allowed; }
    /// Forgets all that was published, as at the start of the process.
    void Reset();

    uint8_t Generation() const { return generation; }
    uint8_t AcknowledgedGeneration() const { return acknowledgedGeneration; }
    bool IsAcknowledged() const { return acknowledged; }
    bool IsDebouncing() const { return debounceTimer.IsRunning(); }
    bool HasStatusTimer() const { return statusTimer.IsRunning(); }
    uint32_t StatusSeconds() const { return statusSeconds; }

    /// Seconds since 1970; the wall clock unless a test sets another.
    int64_t (*clock)() = nullptr;

    /// The open port once the hub has found it reachable, else the one last published.
    uint32_t ReachablePort() const;

private:
    bool IsListed() const;
    int64_t Now() const;
    void ArmStatusTimer();

    uint8_t generation = 0;
    uint8_t acknowledgedGeneration = 0;
    bool acknowledged = false;
    bool listingAllowed = false;
    uint32_t publishedPort = 0;
    bool publishedListed = false;
    int64_t lastFullStatus = 0;
    uint32_t statusSeconds = 0;
    GlobalTimer debounceTimer;
    GlobalTimer statusTimer;
};

/// The one listing of the process.
HubListing& Listing();

}  // namespace orvak::server
