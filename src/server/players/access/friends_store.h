#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "utils/containers/trees/sorted_string_map.h"

namespace orvak::server {

/// The host's named lists of friends, from the settings set "friends". While any list is in use, the world admits only
/// those on the lists in use. The choice of lists is not stored. World thread only.
class FriendsStore {
public:
    /// The one setting of the set that is not a list.
    static constexpr std::string_view kSettingsKey = "settings";

    /// Reads the set again. The lists in use stay so, as far as they still exist.
    void Load();

    /// `names` has commas between them. Those that name no list are ignored.
    void SelectInUse(std::string_view names);
    std::string NamesInUse() const;

    bool IsInvitedOnly();
    /// With no list in use, whoever is on any list counts.
    bool IsInvitedKey(std::string_view key);
    /// For the hub's listing: empty with no list in use, and otherwise never so.
    std::string InvitedKeysText();
    const std::string& InvitedOnlyMessage();

private:
    void EnsureLoaded();
    void Use(std::vector<std::string> names);

    bool isLoaded = false;
    SortedStringMap<std::vector<std::string>> lists;  ///< Canonical keys, by the list's name. None is empty.
    std::vector<std::string> namesInUse;
    SortedStringMap<bool> invitedKeys;
    std::string message;
};

FriendsStore& Friends();

}  // namespace orvak::server
