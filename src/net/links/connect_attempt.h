#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/links/socket_lib.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/time_value.h"

namespace orvak {

/// How an outgoing link comes to its socket: the host is looked up, then a connection is made from the link's source,
/// within the time allowed when a limit is set. One attempt runs at a time; starting another drops the first.
/// Event loop thread only.
class ConnectAttempt {
public:
    /// What the owner makes of the address found for the host.
    enum class Found {
        kConnect,  ///< go on to connect
        kRefuse,   ///< tell `DoneHook` of no socket, as for a host that was not found
        kDrop,     ///< stop, and tell nothing more
    };
    /// Hears the address found for the host before the connection is made.
    using FoundHook = std::function<Found(const SocketAddress& peer)>;
    /// Hears once of the connected socket, which the caller then owns, or of `kNoSocket` when the host was not found,
    /// the connection failed or the time ran out. It is the last that the attempt does, so it may destroy its owner.
    using DoneHook = std::function<void(SocketId connected)>;

    ConnectAttempt() = default;
    ~ConnectAttempt() { Cancel(); }
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    /// The null time is no limit. It counts from the host's address being found.
    void SetTimeout(TimeValue limit) { timeout = limit; }
    void SetSource(platform::Source from) { source = from; }
    bool IsUnderway() const { return lookup != kNoLookup || socket != kNoSocket; }
    bool IsLookingUp() const { return lookup != kNoLookup; }

    /// The hooks may be called before it returns. Gives the look-up's id, or `kNoLookup` when it has ended already.
    LookupId Start(std::string_view host, std::string_view port, std::string_view linkName, FoundHook found,
                   DoneHook done);
    /// Drops the look-up or the connection under way, and tells nothing.
    void Cancel();
    /// As `Cancel`, but a connection under way is reset.
    void Abort();

private:
    void LookupDone(std::optional<SocketAddress> address);
    void TimedOut();

    SocketLib& sockets = SocketLib::Instance();
    uint32_t generation = 0;  ///< Grows with each attempt, so that a look-up that is not this one's is not heard.
    LookupId lookup = kNoLookup;
    SocketId socket = kNoSocket;
    TimeValue timeout;
    platform::Source source = platform::Source::kWorldsLoopback;
    GlobalTimer timer;
    std::string name;
    FoundHook onFound;
    DoneHook onDone;
};

}  // namespace orvak
