#pragma once

#include <cstdint>

namespace orvak {

class HubConnection;

/// What all hub links of the process share.
struct HubProcessState {
    /// The one link whose reconnect timer is armed.
    HubConnection* reconnectOwner = nullptr;
    /// The hub was found unreachable: reconnect delays grow, and `HubDown` answers true.
    bool longRetry = false;
    /// The hub said not to poll for pages again.
    bool pollingStopped = false;
    /// Carried in the version answer; set by the client front end.
    uint8_t hubType = 0;
};

HubProcessState& HubProcess();

}  // namespace orvak
