#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "net/links/client_socket.h"
#include "platform/io/sockets.h"
#include "server/links/worlds/world_hello.h"
#include "server/players/clients/client_table.h"
#include "utils/addresses/url_parts.h"
#include "utils/scheduling/global_timer.h"

// The links that this world opens to other worlds, to send them topics. One link serves one address: the requests
// for it are sent one at a time, in order, and each answer goes to the proc that waits for it. World thread only.

namespace orvak::server {

/// One topic for another world.
struct WorldRequest {
    std::optional<uint32_t> waitKey;  ///< Of the proc that waits for the answer (a wait of kind `kReply`), if any.
    std::string topic;
    std::vector<ClientTicket> clients;  ///< Whose keys go with it, if they are logged in when it is sent.
    RefPtr<NetFile> transfer;           ///< The file that goes with it, for the other world to fetch.
};

/// A link to another world's port. It lives on the world link list from `OpenWorldLink` until it closes or the port
/// closes; every request that it still holds then is answered with null. However the address is spelled or found, a
/// few dozen links at most, with the world's fetches, are open to one address (outgoing_links.h): one past them
/// closes before it opens a socket, and its request is answered with null. While a request waits, the other world is
/// asked every half second whether it is there, and a link that has heard nothing from it for two seconds is given
/// up, so that a world that has stopped answering costs its askers no more than that.
///
/// It leaves from the address that the system chooses: the other world hears in the topic where to answer, and takes
/// a world's link for no program of the host's (`IsHostsOwnProgram`), and for its master only by its
/// proof, whatever address it comes from.
class ServerToServerSocket final : public ClientSocket {
public:
    ~ServerToServerSocket() override;

    /// Sends the request when the link is ready, or queues it behind the one under way. `keepOpen` says whether the
    /// link stays open once no request is left; nothing leaves that as it is.
    void StartWorldRequest(const UrlParts& address, WorldRequest request, std::optional<bool> keepOpen);

    bool Targets(const UrlParts& address) const;
    /// Takes no more requests.
    bool IsClosingLink() const { return closing || !IsOpen(); }
    bool IsAskingHub() const { return hubLookupRunning; }
    /// Whether a request is under way, which a new one would wait behind.
    bool HasRequest() const { return current.has_value(); }

    void HandleMsg(NetMsg& message) override;

private:
    friend ServerToServerSocket& OpenWorldLink();
    ServerToServerSocket() { SetSource(platform::Source::kSystemsChoice); }

    /// Not past `kMostLinksToOneAddress` (outgoing_links.h).
    bool MayConnectTo(const platform::SocketAddress& found) override;
    void Connected() override;
    void Disconnected() override;
    void DestroyDeferred() override { Retire(); }
    /// Answers what is left with null, and leaves the list.
    void Retire();
    void FileRequested(NetMsgType type, uint32_t crc, uint32_t pid, uint32_t context) override;

    void ConnectToTarget();
    void AskHub();
    void TakeHubAnswer(int8_t status, std::string_view text);
    bool RetryThroughHub();
    std::optional<MasterProof> ProofForTarget(uint32_t linkKey) const;
    void TakeHelloAnswer(const NetMsg& message);
    void TakeAnswer(const NetMsg& message);
    void TakeUnexpected(const NetMsg& message);
    void CountMessageOfNoUse();
    void SendCurrentRequest();
    void FinishRequest(Value answer);
    void WatchForAnswer();
    void CheckSilence();
    /// Whether the hub has sent anything since this was last asked.
    bool HubHasSpoken();
    /// Why the link is given up: the other end's silence, or a hub that has taken too long.
    void LogSilence(bool hubTookTooLong) const;

    std::optional<UrlParts> target;
    bool hubResolved = false;  ///< The hub gave the address from what it knew already, so it may be stale.
    bool hubLookupRunning = false;
    bool retried = false;
    bool connected = false;
    bool helloSent = false;
    bool helloAnswered = false;  ///< From here on both ends scramble with the key that the answer brought.
    bool closing = false;
    bool keepOpen = false;
    std::optional<WorldRequest> current;
    std::deque<WorldRequest> queue;
    uint32_t unexpectedInARow = 0;
    bool pingReported = false;
    GlobalTimer silenceWatch;
    uint32_t silentChecks = 0;     ///< In a row, while a request waits.
    uint32_t hubMessagesSeen = 0;  ///< Of `MessagesFromHub`, while the hub is asked.
    uint32_t hubChecks = 0;        ///< Since the hub was asked.
};

/// A new link, on the world link list.
ServerToServerSocket& OpenWorldLink();

/// Which links `FindWorldLink` may give.
enum class LinkChoice : uint8_t {
    kAny,
    kIdle,  ///< Only one with no request under way.
};

/// The open link to a world address (kind `kWorldLink`) of this host and port, letter case aside; or null.
ServerToServerSocket* FindWorldLink(const UrlParts& address, LinkChoice choice = LinkChoice::kAny);

/// Closes the world links; their requests are answered with null. Those that wait for the hub are given a second,
/// unless `force`. True when none is left.
bool CloseWorldLinks(bool force = false);

bool HasWorldLinks();

}  // namespace orvak::server
