#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "platform/clocks.h"

// The connections of the world's port whose clients have not logged in: those that have not shown what they speak,
// terminals that have not answered their greeting, game clients and browsers that have not yet been let in with their
// key, and clients that have been let in but have not got through the world's own login, such as a terminal at the
// prompt for its name. They leave once `client/New` has returned, or the player has acted in the world. A stranger
// can open them at no cost, and each holds a descriptor and a client's record, so they are kept to `kMostPerAddress`
// from one address and to a quarter of the descriptors that the process may open in all. None waits longer than
// `kMostWaitSeconds` for its key, and again as long for the world's login. Browsers' requests are bounded by lists of
// their own (http_server_link.h).
//
// Past either bound one of them is closed to make room, so that a new player is always let in. A connection that has
// just come cannot be told from those of a flood until it has had its chance: until a terminal has been greeted and
// has had a second to answer, or a game client has had as long to speak as a terminal waits for its greeting. So one
// greeted that has not answered within its second goes first of all, then those that have had their chance, the
// longest since first, then those greeted and within their second, the longest greeted first, and only when there are
// none the oldest of the fresh ones. Where fresh ones fill half of a bound, the oldest of them is greeted early, at
// once rather than at the end of its wait: however fast a flood comes, each new connection is greeted, and has the
// time that half a bound of others take to come after it to answer, and its whole second while others that have had
// their chance can go in its place. A terminal that does answer waits once more, for the world's prompt, and for that
// is counted as fresh again, behind the others: a world that takes connections faster than it prompts them would
// otherwise close it first, as the one that was greeted longest since. Crowded out of the fresh ones, it is spared for
// a second as one greeted is, without being greeted again: a connection is greeted once at most, and not once it has
// shown what it speaks.
// World thread only.

namespace orvak::server {

class ServerSideLink;

class PendingLogins {
public:
    static constexpr size_t kMostPerAddress = 16;
    static constexpr int32_t kMostWaitSeconds = 60;

    /// Whether a link can yet be told from those that a flood opens.
    enum class Standing : uint8_t {
        kFresh,         ///< Within its wait for the terminal greeting, and neither greeted nor let in.
        kHadItsChance,  ///< Past that wait and not to be greeted, or at the world's prompt, and still not logged in.
        kGreeted,       ///< Greeted, at the end of its wait or early as the oldest of a crowd of fresh ones, and yet to
                        ///< answer; or a terminal that has answered, crowded out of the fresh ones.
    };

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
        using Entry = std::list<Place*>::iterator;

        ServerSideLink* link = nullptr;
        std::string address;
        int32_t joinedAt = 0;
        Standing standing = Standing::kFresh;
        bool hasAnswered = false;  ///< A terminal that has answered its greeting, and waits for the world.
        platform::MonotonicTime greetedAt;
        Entry inArrivals;  ///< Among all, in the order in which they joined.
        Entry inAll;       ///< Among all of its standing, in the order in which they took it.
        Entry inAddress;   ///< Among those of its address and standing, in the same order.
    };

    /// Makes room first, in the link's address and in all, and gives the oldest fresh ones their chance when they
    /// crowd either.
    static void Join(ServerSideLink& link, Place& place);
    static void Leave(Place& place);
    /// Hands the place on to the link that takes the connection over, as it was: it keeps the time it joined and its
    /// standing.
    static void Move(Place& from, Place& to, ServerSideLink& successor);
    /// From now on the link is closed before any that is still fresh. Nothing for a place that is not held.
    static void HadItsChance(Place& place);
    /// A fresh link has just been greeted: it is spared for a while to answer, and closed first if it does not.
    /// Nothing for a place that is not held, or not fresh.
    static void Greeted(Place& place);
    /// It has answered the greeting that it was given: it is fresh again, behind all that are, and has its chance anew
    /// as they have theirs, now for the world's prompt. Nothing for a place that is not held.
    static void AnsweredGreeting(Place& place);
    /// Its client has been let in, and has as long again for the world's own login. Nothing for a place not held.
    static void RestartWait(Place& place);

    /// Closes the first to make room, to free its descriptor. False when there is none.
    static bool CloseFirstToGo();

    static size_t Count();
    static size_t MostInAll();

private:
    struct Line;
    struct Waiting;

    static Waiting& Pending();

    /// Puts it behind all of that standing, in all and in its address.
    static void TakeStanding(Place& place, Standing standing);
    static void MakeRoom(const std::string& address);
    static void GiveChancesWhereCrowded(const std::string& address);
    static void Close(Place& place);
    static void GiveChance(Place& place);
    static void CloseOverdue();
};

}  // namespace orvak::server
