/*
 * Turns the stored friends settings into one set of canonical keys that may come in. `Load` reads
 * the lists, `Use` works out the set from the lists in use, and `IsInvitedKey` looks at that set
 * alone. Since no lookup works the set out again, a change to the lists or to the choice must end
 * in `Use`. The free functions at the end forward to the one store of the process.
 */
#include "server/players/access/friends_store.h"

#include <algorithm>

#include "server/players/access/access_rules.h"
#include "server/players/access/param_text.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"

namespace orvak::server {
namespace {

std::string FieldOfSetting(std::string_view key, std::string_view field) {
    const ParamMap params = ParseParamText(GetConfig(key, "", ConfigSetEnum::kFriends));
    return std::string(ParamLookup(params, field).value_or(""));
}

}  // namespace

void FriendsStore::Load() {
    isLoaded = true;
    message = UrlDecoded(FieldOfSetting(kSettingsKey, "message"));
    lists.Clear();
    std::vector<std::string> stillInUse;
    for (const auto& setting : Config::Instance().Records(ConfigSetEnum::kFriends, ConfigLevel::kUser)) {
        std::vector<std::string> keys = ParseKeyList(FieldOfSetting(setting->key, "keys"), KeyListForm::kCanonical);
        // A list without keys is left out, so its name then counts as that of no list.
        if (setting->key == kSettingsKey || keys.empty()) continue;
        lists.Set(setting->key, std::move(keys));
        // The names come out in the order of the settings, not in that of the earlier choice. If
        // none survives, no list is in use and `IsInvitedOnly` turns false.
        if (std::ranges::count(namesInUse, setting->key) != 0) stillInUse.push_back(setting->key);
    }
    Use(std::move(stillInUse));
}

void FriendsStore::EnsureLoaded() {
    if (!isLoaded) Load();
}

void FriendsStore::SelectInUse(std::string_view names) {
    EnsureLoaded();
    std::vector<std::string> chosen = ParseKeyList(names);
    // `Use` follows the result of `Lookup` without a null test, so unknown names must go before it
    // is called.
    std::erase_if(chosen, [&](const std::string& name) { return !lists.Lookup(name); });
    Use(std::move(chosen));
}

void FriendsStore::Use(std::vector<std::string> names) {
    namesInUse = std::move(names);
    invitedKeys.Clear();
    const auto invite = [&](const std::vector<std::string>& keys) {
        for (const std::string& key : keys) invitedKeys.Set(key, true);
    };
    for (const std::string& name : namesInUse) invite(*lists.Lookup(name));
    // With a choice made, the set holds the chosen lists alone. Without one it is the union of all
    // lists.
    if (!namesInUse.empty()) return;
    for (const auto& list : lists.InPoolOrder()) invite(list.value);
}

std::string FriendsStore::NamesInUse() const {
    return JoinWithCommas(namesInUse);
}

bool FriendsStore::IsInvitedOnly() {
    EnsureLoaded();
    return !namesInUse.empty();
}

bool FriendsStore::IsInvitedKey(std::string_view key) {
    EnsureLoaded();
    // The sets hold canonical keys, so a key in any other spelling has to be converted before the
    // lookup.
    return invitedKeys.Lookup(ToCkey(key)) != nullptr;
}

std::string FriendsStore::InvitedKeysText() {
    if (!IsInvitedOnly()) return "";
    const std::string keys = JoinWithCommas(invitedKeys.InPoolOrder(), [](const auto& entry) { return entry.key; });
    // An empty text already means that no list is in use, so a joined text that comes out empty is
    // given as a space.
    return keys.empty() ? " " : keys;
}

const std::string& FriendsStore::InvitedOnlyMessage() {
    EnsureLoaded();
    return message;
}

FriendsStore& Friends() {
    static FriendsStore store;
    return store;
}

bool IsInvitedOnly() {
    return Friends().IsInvitedOnly();
}

bool IsInvitedKey(std::string_view key) {
    return Friends().IsInvitedKey(key);
}

std::string InvitedOnlyMessage() {
    return Friends().InvitedOnlyMessage();
}

}  // namespace orvak::server
