#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

// The connections of the world's port whose clients have not logged in: those that have not shown what they speak,
// terminals that have not answered their greeting, and game clients that have not yet been let in with their key.
// A stranger can open them at no cost, and each holds a descriptor and a client's record, so they are kept to
// `kMostPerAddress` from one address and to a quarter of the descriptors that the process may open in all; past either,
// the oldest of them, of that address or of all, is closed to make room, so that a new player is always let in. None
// waits longer than `kMostWaitSeconds`. Browsers' requests are bounded by lists of their own (http_server_link.h).
// World thread only.

namespace orvak::server {

class ServerSideLink;

class PendingLogins {
public:
    static constexpr size_t kMostPerAddress = 16;
    static constexpr int32_t kMostWaitSeconds = 60;

    /// A link's place among them: empty until it joins, and again once it leaves. It must not move while it is held.
    class Place {
    public:
        Place() = default;
        ~Place() { Leave(*this); }
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

        bool IsHeld() const { return link != nullptr; }

    private:
        friend class PendingLogins;

        ServerSideLink* link = nullptr;
        std::string address;
        int32_t joinedAt = 0;
        std::list<Place*>::iterator inAll;
        std::list<Place*>::iterator inAddress;
    };

    /// Makes room first: closes the oldest from the link's address, or of all, when either is full.
    static void Join(ServerSideLink& link, Place& place);
    static void Leave(Place& place);
    /// Hands the place on to the link that takes the connection over, as it was: it keeps the time it joined.
    static void Move(Place& from, Place& to, ServerSideLink& successor);

    /// Closes the oldest to free its descriptor. False when there is none.
    static bool CloseOldest();

    static size_t Count();
    static size_t MostInAll();
};

}  // namespace orvak::server
