#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/hub/live/live_list.h"
#include "utils/containers/trees/sorted_string_map.h"

namespace orvak {

/// What the live lists tell their link while they read an update, in the order the lines ask for it.
struct LiveListEvents {
    /// A line for the user: a foe's ban was lifted.
    std::function<void(std::string_view)> notice;
    /// The hub says that the guild's lists changed.
    std::function<void()> guildChanged;
};

/// What an update changed that the link reports once it has read the whole.
struct LiveUpdateOutcome {
    /// The people who came online, in list order.
    std::vector<std::string> newlyOnline;
    /// Whether the friend, cofriend or foe sets changed.
    bool setsChanged = false;
};

/// The hub's live lists of a logged-in user: the friends who are online and where (and those looked up), the live
/// worlds and games, and the names that the user has made friends or foes. A foe is kept banned from the worlds that
/// the user hosts, through the settings set `keyban`. Event loop's thread only.
class LiveLists {
public:
    /// Reads an update's lines into the lists.
    LiveUpdateOutcome Apply(std::string_view text, const LiveListEvents& events);
    void Clear(bool keepLookups);
    void ClearWorlds();

    /// Each answers whether a name set changed. `notice` takes the line that says a ban was lifted.
    bool MarkFriend(std::string_view name, bool cofriend, const std::function<void(std::string_view)>& notice);
    bool MarkFoe(std::string_view name);
    bool UnmarkFriend(std::string_view name);
    bool UnmarkFoe(std::string_view name, const std::function<void(std::string_view)>& notice);
    /// Whether the set `keyban` changed since the last call, which the link then writes out.
    bool TakeBanListChange() { return std::exchange(banListChanged, false); }

    /// Once the hub has sent a whole list, until the lists are cleared.
    bool IsValid() const { return valid; }
    void MarkValid() { valid = true; }

    const LiveList& People() const { return people; }
    const LiveList& Lookups() const { return lookups; }
    const LiveList& Worlds() const { return worlds; }
    const LiveList& Games() const { return games; }
    const SortedStringMap<bool>& Friends() const { return friends; }
    const SortedStringMap<bool>& Cofriends() const { return cofriends; }
    const SortedStringMap<bool>& Foes() const { return foes; }

private:
    class UpdateReader;

    void RemoveBan(std::string_view name, const std::function<void(std::string_view)>& notice);

    LiveList people;
    LiveList lookups;
    LiveList worlds;
    LiveList games;
    SortedStringMap<bool> friends;
    SortedStringMap<bool> cofriends;
    SortedStringMap<bool> foes;
    bool keepLookups = false;
    bool valid = false;
    bool banListChanged = false;
};

}  // namespace orvak
