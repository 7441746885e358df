#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/server_types.h"
#include "client/hosting/slave_callback.h"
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
    /// The compile version of the world hosted here; 0 while none is.
    uint32_t HostedWorldVersion() const;
    /// Asks the hosted world to end, when the client shuts down.
    void EndWorld();
    /// `.host`: opens the hosted world's port to other players, on any address. The first text chooses how the world
    /// is listed ("private", "invisible", or public for anything else), the second the channel (the world's own when
    /// there is none). Without a running world the player is told to run one first. Runs on the world's thread.
    void HostOwnWorld(std::vector<std::string> texts);
    /// The world asks to be listed or hidden: a visible one needs the pager and the location reporter.
    void SetVisibility(WorldVisibilityEnum visibility);

    WorldVisibilityEnum visibility = WorldVisibilityEnum::kNeverRequested;

    /// The hub answered the hosted world's request for hub data (or its medal or score request): the proc that waits
    /// under the request's id goes on with the answer, none for a failure. Nothing while no world is hosted.
    void CompleteHubReply(uint32_t requestId, std::optional<std::string_view> text, int8_t status);
    void CompleteHubDataReply(uint32_t requestId, std::optional<std::string_view> text, int8_t status);
    /// The key under which the hosted world is known to the hub.
    static void SetHostKeyName(std::string_view name);

    /// Has the front end start the compiled world at `path` as a program of its own on `port`; once its port is open
    /// the world calls back on a free port of the loopback address, and `reported` hears what it says. False when
    /// there is no server part, no port to listen on, or the front end does not start the program.
    [[nodiscard]] bool StartupServer(std::string_view path, uint16_t port, SlaveReportCallback reported);

private:
    /// One start of a world.
    struct WorldStart {
        std::string path;
        std::string port;  ///< "AUTO" when the address named none.
        bool started = false;
    };

    void StartClientWorld(WorldStart& start);
    void OpenHostedPort(const std::vector<std::string>& texts);
    void ConnectToClientWorld();
    /// Asks to turn a setting on for a world that is to be listed.
    void AskToActivate(std::string_view title, std::string_view message);

    void EndSlaveWait(SlaveListener& listener);

    ZalkClientCore& client;
    GlobalTimer deferred;
    /// Those that wait for a call, and those that have had one until the event loop drops them.
    std::list<std::unique_ptr<SlaveListener>> slaveListeners;
    GlobalTimer listenerSweep;
    std::optional<WorldStart> pending;
};

}  // namespace orvak::client
