#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/hub/messages/to_hub.h"
#include "utils/containers/trees/sorted_string_map.h"

namespace orvak {

/// Who is logged in over a hub link, the keys that scramble what the link sends, and what the hub said of itself in
/// its hello. A logout resets it; `ConnectionEnded` resets what lasts one connection. Event loop's thread only.
struct HubSession {
    int32_t userId = -1;       ///< -1: nobody is logged in.
    uint32_t sessionKey = 0;   ///< Scrambles the words of the hello.
    uint32_t linkKey = 0;      ///< Scrambles the link's messages: the hub's own, then the one the hello settles.
    uint32_t nextLinkKey = 0;  ///< Becomes the link key once the hub accepts the hello.
    uint8_t level = 0;
    bool loggedIn = false;
    std::string keyName;  ///< In canonical form.
    std::string keyText;

    bool ready = false;  ///< The hub accepted the hello on this connection.
    uint8_t passwordTries = 0;
    bool passwordFailed = false;
    bool computerIdSent = false;
    bool announceAnonymous = true;  ///< The next accepted hello is followed by `kAnonymous`.

    uint32_t hubVersion = 0;
    uint32_t hubDataTime = 0;  ///< The time of the hub's records, which the cache is compared with.
    uint32_t newsTime = 0;
    std::string newsText;
    bool newsShown = false;
    SortedStringMap<bool> shownNotices;  ///< Hub notices already shown in this session.
    /// The games, by hub path, that the user followed on this link once the hub took the request, and has not left
    /// since; the live update tells which of them are live.
    SortedStringMap<bool> followedGames;

    /// Back to nobody logged in. The keys of the link and what the hub said of itself stay.
    void LogOut();
    void ConnectionEnded();
    /// Whether the notice has not been shown yet in this session; from now on it has.
    bool FirstShowing(std::string_view notice);
    /// Draws the hello's random words and sets `nextLinkKey` to their sum with the link key.
    to_hub::HelloWords DrawHelloWords();
};

}  // namespace orvak
