#include "net/hub/live/live_lists.h"

#include <string>

#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/key_forms.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kBanSet = ConfigSetEnum::kKeyBan;
constexpr char kPagerBanReason[] = "reason=pager+ban";
constexpr char kBanRemoved[] = "Removed '%s' from the list of users banned from logging in to games you host.\n";

}  // namespace

void LiveLists::ClearWorlds() {
    worlds.Clear();
    games.Clear();
}

void LiveLists::Clear(bool keep) {
    keepLookups = keep;
    valid = false;
    ClearWorlds();
    people.Clear();
    if (!keep) lookups.Clear();
    friends.Clear();
    cofriends.Clear();
    foes.Clear();
}

void LiveLists::RemoveBan(std::string_view name, const std::function<void(std::string_view)>& notice) {
    if (!DelUserConfig(ToCkeyPreserveCase(name), kBanSet)) return;
    if (notice) notice(StrFormat(kBanRemoved, std::string(name).c_str()));
    banListChanged = true;
}

bool LiveLists::MarkFriend(std::string_view name, bool cofriend, const std::function<void(std::string_view)>& notice) {
    bool changed = friends.Set(name, true);
    changed |= cofriend ? cofriends.Set(name, true) : cofriends.Remove(name);
    changed |= foes.Remove(name);
    RemoveBan(name, notice);
    return changed;
}

bool LiveLists::MarkFoe(std::string_view name) {
    bool changed = friends.Remove(name);
    changed |= cofriends.Remove(name);
    changed |= foes.Set(name, true);
    const std::string key = ToCkeyPreserveCase(name);
    if (!FindConfig(key, kBanSet)) {
        SetUserConfig(key, kPagerBanReason, kBanSet);
        banListChanged = true;
    }
    return changed;
}

bool LiveLists::UnmarkFoe(std::string_view name, const std::function<void(std::string_view)>& notice) {
    const bool changed = foes.Remove(name);
    RemoveBan(name, notice);
    return changed;
}

bool LiveLists::UnmarkFriend(std::string_view name) {
    return friends.Remove(name);
}

}  // namespace orvak
