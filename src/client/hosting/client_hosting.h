#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/server_types.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {
class ZalkServer;
}

namespace orvak::client {

class ZalkClientCore;

/// The world that the client runs itself and plays over a link within the process. Only a facade that is also a
/// server (`ZalkClientServer`) can host one: it names its server part here while it lives. Client thread only, which
/// is also the hosted world's thread.
class ClientHosting {
public:
    explicit ClientHosting(ZalkClientCore& client) : client(client) {}
    ClientHosting(const ClientHosting&) = delete;
    ClientHosting& operator=(const ClientHosting&) = delete;

    /// The server part of the facade; null for a client that cannot host.
    ZalkServer* server = nullptr;

    /// Starts the compiled world at `path` from the event loop, soon, and then connects to it. Without a port the
    /// world opens none of its own.
    void StartWorld(std::string_view path, std::optional<std::string_view> port);
    /// A world has been started and has not ended.
    bool HostsWorld() const;
    /// Asks the hosted world to end, when the client shuts down.
    void EndWorld();
    /// The world asks to be listed or hidden: a visible one needs the pager and the location reporter.
    void SetVisibility(WorldVisibilityEnum visibility);

    WorldVisibilityEnum visibility = WorldVisibilityEnum::kNeverRequested;

private:
    /// One start of a world.
    struct WorldStart {
        std::string path;
        std::string port;  ///< "AUTO" when the address named none.
        bool started = false;
    };

    void StartClientWorld(WorldStart& start);
    void ConnectToClientWorld();
    /// Asks to turn a setting on for a world that is to be listed.
    void AskToActivate(std::string_view title, std::string_view message);

    ZalkClientCore& client;
    GlobalTimer deferred;
    std::optional<WorldStart> pending;
};

}  // namespace orvak::client
