#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/links/client_socket.h"
#include "utils/containers/ref_counted.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/hub_address.h"

namespace orvak {

class HttpPortRequest;

/// What a hub connection needs of the link whose socket it connects.
class HubConnectionOwner {
public:
    virtual ClientSocket& Socket() = 0;
    /// The hub's list of ports could not be fetched: requests that wait for a session must fail.
    virtual void PortsUnavailable() = 0;
    /// The hub can be reached again after the long reconnect delay (true), or that delay begins (false).
    virtual void HubReachable(bool reachable) = 0;

protected:
    ~HubConnectionOwner() = default;
};

/// How a hub link reaches the hub: the address that it connects to, the others that it moves on to when one fails,
/// the hub's list of ports that it fetches from the operator's web host when they run out, and the one reconnect timer
/// of the process, which a single link owns at a time. The addresses live in the shared settings. Event loop's thread
/// only.
class HubConnection {
public:
    static constexpr TimeValue kConnectTimeout{60, 0};

    explicit HubConnection(HubConnectionOwner& owner);
    ~HubConnection();
    HubConnection(const HubConnection&) = delete;
    HubConnection& operator=(const HubConnection&) = delete;

    bool IsConnecting() const { return connecting; }
    bool PortsPending() const { return portRequestPending; }
    /// Where the hub was last reached: only it may send key and list changes through the pager listener.
    const std::string& PeerAddress() const { return peerAddress; }

    /// Connects, or once the port list that is being fetched has come.
    void Reconnect();
    /// Moves on to the next known address, fetching the port list when they have run out. Whether it connects.
    bool TryNextHubAddress();
    /// Drops the current address. When none is left, fetches the port list and connects after it. Whether another
    /// address is there to use now.
    bool DropAddressOrFetchPorts();
    void RequestHubPorts(bool reconnectAfter);
    void HubPortsFetched(int8_t status, std::string_view text);
    /// Remembers the address that worked for an hour, so that the next start tries it first.
    void SaveHubAddress(int64_t now);

    /// The socket connected.
    void Connected();
    /// A connection attempt failed: tries the next address, or else arms the reconnect timer. Whether it tries one.
    bool AttemptFailed();
    /// The local pager says whether it reaches the hub. While it does not, the reconnect delays are long, and
    /// `connection` (if any) owns the reconnect timer unless another does.
    static void PagerReachesHub(bool reaches, HubConnection* connection);

    /// Seconds since 1970; the link's clock.
    std::function<int64_t()> now;

private:
    void ConnectOrAskForPorts();
    void StartConnection(const HubAddress& address);
    void ArmReconnectTimer(TimeValue interval);
    void ReconnectTick();

    HubConnectionOwner& owner;
    bool connecting = false;
    bool addressesExhausted = false;
    bool portRequestPending = false;
    bool reconnectAfterPorts = false;
    int64_t portRequestTime = 0;
    RefPtr<HttpPortRequest> portRequest;
    GlobalTimer reconnectTimer;
    std::string peerAddress;
};

}  // namespace orvak
