/*
 * Ties the ban and friends settings to the running server. A change in either set reaches a
 * watcher, which reports it, reloads the store and rechecks who is connected, while the ZalkServer
 * methods read, write and walk the same entries for a front end. Bans() and Friends() are shared
 * stores, and their addresses also name the owners of the watchers.
 */
#include "server/host/access_lists.h"

#include <memory>

#include "api/zalk_server.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hub_calls.h"
#include "server/players/access/ban_store.h"
#include "server/players/access/friends_store.h"
#include "server/players/logins/access_check.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"

namespace orvak::server {
namespace {

void OnBanListChanged(ClassyCallback&) {
    HostUserEvent({}, UserEvent::kBanListChanged);
    // Loaded before the recheck, so that clients are measured against the new list.
    Bans().Load();
    RecheckClientAccess();
}

void OnFriendsListChanged(ClassyCallback&) {
    HostUserEvent({}, UserEvent::kFriendsListChanged);
    Friends().Load();
    RecheckClientAccess();
    ScheduleHubListing();
}

void Watch(ConfigSetEnum set, ClassyCallback::Function onChange, CallbackOwner owner) {
    Config::Instance().AddWatcher(std::nullopt, set, std::make_unique<ClassyCallback>(std::move(onChange), owner));
}

// A null `record` starts the walk from the beginning, whether no key was given or Get found no
// user-level record for it.
std::optional<std::string> NextUserKey(ConfigSetEnum set, std::optional<std::string_view> key) {
    Config& config = Config::Instance();
    ConfigRecordPtr record = key ? config.Get(*key, set, ConfigLevel::kUser) : nullptr;
    do {
        record = config.GetNext(record, set, ConfigLevel::kUser);
    } while (record && (record->deleted || record->key.empty()));
    return record ? std::optional(record->key) : std::nullopt;
}

}  // namespace

void WatchAccessLists() {
    Watch(ConfigSetEnum::kBan, OnBanListChanged, &Bans());
    Watch(ConfigSetEnum::kFriends, OnFriendsListChanged, &Friends());
}

void ForgetAccessLists() {
    // The owners are the addresses that WatchAccessLists passed, and they go before the stores are
    // emptied.
    ClassyCallback::DeletingObject(&Bans());
    ClassyCallback::DeletingObject(&Friends());
    Bans() = {};
    Friends() = {};
}

}  // namespace orvak::server

namespace orvak {

using namespace server;

std::optional<std::string> ZalkServer::GetBanInfo(std::string_view key) const {
    return FindConfig(StorableEntryKey(key), ConfigSetEnum::kBan);
}

void ZalkServer::SetBanInfo(std::string_view key, std::optional<std::string_view> value) {
    Bans().Set(key, value);
}

std::optional<std::string> ZalkServer::GetNextBan(std::optional<std::string_view> key) const {
    Bans().EnsureLoaded();
    return NextUserKey(ConfigSetEnum::kBan, key);
}

std::optional<std::string> ZalkServer::GetFriendsInfo(std::string_view key) const {
    return FindConfig(key, ConfigSetEnum::kFriends);
}

void ZalkServer::SetFriendsInfo(std::string_view key, std::optional<std::string_view> value) {
    // No value means delete. When the change is refused, nothing is written and the store keeps
    // what it had.
    if (!(value ? SetUserConfig(key, *value, ConfigSetEnum::kFriends) : DelUserConfig(key, ConfigSetEnum::kFriends))) {
        return;
    }
    WriteConfig();
    Friends().Load();
}

std::optional<std::string> ZalkServer::GetNextFriends(std::optional<std::string_view> key) const {
    const std::optional<std::string> next = NextUserKey(ConfigSetEnum::kFriends, key);
    // The store's own settings entry shares this set but is no list, so the walk steps over it.
    return next == FriendsStore::kSettingsKey ? NextUserKey(ConfigSetEnum::kFriends, next) : next;
}

std::string ZalkServer::GetFriendsInUse() const {
    return Friends().NamesInUse();
}

void ZalkServer::SetFriendsInUse(std::string_view names) {
    Friends().SelectInUse(names);
    RecheckClientAccess();
    ScheduleHubListing();
}

}  // namespace orvak
