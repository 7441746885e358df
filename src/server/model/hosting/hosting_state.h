#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/server_types.h"
#include "net/keys/child_world_secret.h"
#include "utils/numbers/range_set.h"
#include "world_format/records/world_flags.h"

namespace orvak {
class ZalkServer;
}

namespace orvak::server {

/// How this process hosts its world: all that the front end and the command line decide, and that outlives a reboot.
/// World thread only.
struct HostingState {
    static constexpr uint32_t kDefaultMapThreads = 4;

    ZalkServer* facade = nullptr;
    ServerStatus status = ServerStatus::kConstructed;
    /// No world runs: none has started, it failed to, or it has ended.
    bool shutDown = true;
    /// The world file is being read, so nothing may be sent to clients.
    bool loading = false;
    /// Drawn anew at each start.
    uint32_t nonce = 0;

    /// The facade wants to hear of every proc that runs, until its `ServerRecordProc` proves to be the base's own.
    bool recordsProcs = true;

    // From the command line.
    ServerSafetyLevel safetyLevel = ServerSafetyLevel::kNotSet;
    std::string worldFolder;  ///< The working folder.
    std::string homeFolder;   ///< Empty unless one was given.
    std::string worldParams;
    std::string channel;
    std::string bindAddress;  ///< Empty for every address of the machine.
    std::string masterPort;
    std::string slavePort;
    std::string masterAddress;  ///< With its port, while this world is a slave: whose topics count as the master's.
    /// While this world is a slave: what its master handed it, and the master alone knows besides.
    std::optional<ChildWorldSecret> masterSecret;
    /// While this world is a slave: the process that started it, as it was when this one began.
    uint32_t masterProcess = 0;
    bool once = false;  ///< The world ends when its last client leaves.
    bool cgi = false;
    bool quiet = false;
    bool verbose = false;  ///< Runtime errors are never shortened or suppressed.
    bool logDates = true;
    WorldFlags visibilityFlags;
    float tickerSpeed = 1;
    uint32_t mapThreads = kDefaultMapThreads;
    /// The host said at load that the world may call native libraries unasked.
    bool librariesGranted = false;

    // Towards the network.
    uint32_t port = 0;  ///< 0 when none is open.
    RangeSet allowedPorts;
    bool opensPortUnasked = false;  ///< Even in ultrasafe mode.
    HostingFlags flags = HostingFlag::kWebClient;
    WorldVisibilityEnum listedVisibility = WorldVisibilityEnum::kNeverRequested;
    bool gameState = false;
    bool reachable = false;
    bool reachabilityKnown = false;
    std::string address;          ///< See `WorldAddress`.
    std::string internetAddress;  ///< As the hub sees this machine.
    std::string hostKeyName;      ///< The key under which the hub knows this world.
    std::string playAddress;      ///< Where browsers can join.
    std::string embedAddress;     ///< The same page, to be embedded in another.
};

extern HostingState hosting;

/// `world.address`: the one that a script has set, or else that of the machine. Empty when neither is known.
const std::string& WorldAddress();

WorldVisibilityEnum VisibilityOf(WorldFlags flags);
void SetVisibility(WorldFlags& flags, WorldVisibilityEnum visibility);

}  // namespace orvak::server
