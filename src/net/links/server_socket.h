#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/links/client_socket.h"
#include "platform/io/accept_queue.h"
#include "utils/containers/stores/free_places.h"

namespace orvak {

/// A listening port and the links that came in through it, which it owns. A link keeps its index after closing, until
/// the next connection is accepted. An address that opens too many connections is banned for the life of the object.
/// Each link tells it when it closes, so that taking a connection costs the same however many there are.
class ServerSocket {
public:
    static constexpr int kMaxLinksPerAddress = 50;

    /// The prototype's `CreateLink` makes the link for each connection. It is not owned.
    explicit ServerSocket(ClientSocket* prototype = nullptr) : prototype(prototype) {}
    virtual ~ServerSocket() { CloseAll(); }
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    void SetPrototype(ClientSocket* newPrototype) { prototype = newPrototype; }
    /// What closes a link of the owner's choosing when the process is out of descriptors, so that a new connection
    /// can be taken; false when it has none to close. Without it the new connection is dropped.
    void SetRoomMaker(std::function<bool()> maker) { roomMaker = std::move(maker); }

    /// From the next `Open` on, a thread of its own takes the connections off the system's queue as they come, so
    /// that a crowd arriving faster than this thread serves it does not fill that queue, which would drop the
    /// connections that come then. Their links are still made here, in the order in which they came and as many at a
    /// turn. `mostHeld` tells how many the thread may hold for this one at once; it is asked at each `Open`.
    void TakeAheadOnThread(std::function<size_t()> mostHeld) { takeAheadCapacity = std::move(mostHeld); }

    /// Gives the port in use, a free one when asked for 0. Gives 0 on failure, and when it is open already.
    [[nodiscard]] uint16_t Open(uint16_t wantedPort, std::string_view address = {});
    bool IsOpen() const { return socket != kNoSocket; }
    uint16_t Port() const { return port; }
    std::string GetListenAddress() const;
    void CloseListener();
    /// Destroys the links too.
    void CloseAll();

    /// Takes one waiting connection. Whether it became a link.
    bool Accept();
    /// For the prototype's `CreateLink`: the wall-clock time at which the connection being linked came, before it
    /// waited in the system's queue, or now for a link that is made for no new connection.
    std::chrono::microseconds CameAt() const;
    /// Has `maker` create a link for the first free place. `kNoLinkIndex` when there is none, or it declines.
    LinkIndex AddLink(ClientSocket& maker);
    /// Puts a link in the place of the one at `index`, which is destroyed.
    void ReplaceLink(LinkIndex index, LinkPtr<ClientSocket> link);
    /// Null for a free place.
    ClientSocket* GetLink(LinkIndex index) const { return index < links.size() ? links[index].get() : nullptr; }
    /// One more than the highest index there has been.
    LinkIndex LinkCount() const { return static_cast<LinkIndex>(links.size()); }
    void PurgeDeadLinks();

    /// For its links: the one at `index` has closed.
    void LinkClosed(LinkIndex index);

private:
    enum class Taken { kNoneWaiting, kLinked, kRefused };

    /// A connection taken off the system's queue, still to be linked.
    struct Incoming {
        SocketId socket;
        std::string address;
        std::chrono::microseconds cameAt;
    };

    Taken TakeConnection();
    std::optional<Incoming> NextIncoming();
    std::optional<Incoming> NextTakenAhead();
    bool Admit(const std::string& address);
    void CountOpen(LinkIndex index, const std::string& address);
    void UncountOpen(LinkIndex index);
    void Empty(LinkIndex index);

    ClientSocket* prototype;
    std::function<bool()> roomMaker;
    std::function<size_t()> takeAheadCapacity;
    SocketId socket = kNoSocket;
    std::unique_ptr<platform::AcceptQueue> takenAhead;       ///< While the port is open, when it takes ahead.
    std::optional<std::chrono::microseconds> linkingCameAt;  ///< While a new connection's link is made.
    uint16_t port = 0;
    std::vector<LinkPtr<ClientSocket>> links;
    FreePlaces freeLinks;
    /// Beside each link, the address that it is counted under while it is open; empty for none.
    std::vector<std::string> linkAddresses;
    std::unordered_map<std::string, int> openFromAddress;
    std::vector<LinkIndex> closedLinks;  ///< To be purged.
    std::set<std::string> bannedAddresses;
};

}  // namespace orvak
