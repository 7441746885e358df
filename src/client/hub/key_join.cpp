// Joining the world where a key plays: found on the hub's online list, or waited for until the pager is on or the key
// is a friend who comes online.

#include <string>

#include "client/front_end.h"
#include "client/hub/client_hub_link.h"
#include "client/zalk_client_core.h"
#include "net/hub/hub_settings.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

/// Keys are told apart, and named in the questions, by this many characters.
constexpr size_t kKeyLength = 30;
constexpr std::string_view kYes = "Yes";
constexpr std::string_view kWorldAddressScheme = "orvak://";

std::string CanonicalKey(std::string_view key) {
    return ToCkey(key).substr(0, kKeyLength);
}

/// The key as the questions name it: its first characters, as markup that reads as they are written, since a world's
/// link chooses the key that is joined.
std::string Cut(std::string_view key) {
    return AsMarkup(key.substr(0, kKeyLength));
}

std::vector<std::string> YesNo() {
    return {std::string(kYes), "No"};
}

bool IsYes(std::string_view answer) {
    return EqualsNoCase(answer, kYes);
}

/// No connection is being made and no chain of addresses followed.
bool ConnectionIdle(const GameConnection& connection) {
    return !connection.connectPending && !connection.following && !connection.keyCreationPending &&
           !connection.IsWaiting();
}

}  // namespace

std::optional<std::string> CWendaxClient::JoinKeyName() const {
    if (!join) return std::nullopt;
    return join->key;
}

bool CWendaxClient::InWorldOtherThan(uint32_t worldId) const {
    // A client that is in no world is in none of them.
    const uint32_t current = ReportedStatus().worldId;
    return current == 0 || current != worldId;
}

CWendaxClient::KeyPlace CWendaxClient::LocateKey(std::string_view canonical) const {
    for (const LiveEntry& person : Lists().People().Items()) {
        if (CanonicalKey(person.key) != canonical) continue;
        if (person.at.empty()) return {.where = Whereabouts::kKnown};
        if (!InWorldOtherThan(person.worldId)) return {.where = Whereabouts::kHere};
        return {.where = Whereabouts::kElsewhere, .address = person.at};
    }
    for (const auto& entry : Lists().Friends().InSortedOrder()) {
        if (CanonicalKey(entry.key) == canonical) return {.where = Whereabouts::kKnown};
    }
    return {};
}

void CWendaxClient::JoinKey(std::optional<std::string_view> key) {
    if (!key) {
        join.reset();
        joinWait = JoinWait::kNothing;
        return;
    }
    if (!join || join->key != *key) join = PendingJoin{.key = std::string(*key), .canonical = CanonicalKey(*key)};
    joinWait = JoinWait::kNothing;
    const std::string wanted = join->key;
    const KeyPlace place = LocateKey(join->canonical);
    if (place.where == Whereabouts::kElsewhere) {
        // Where the hub says that a key plays is that key's word, as a world's link is: it may lead to a world
        // elsewhere, and never to a file of this machine.
        const WorldsWord keys(client);
        return client.OpenClientUrl(place.address, true);
    }

    if (!Session().loggedIn && PagerOn()) {
        client.console.ShowAlert(StrCat("You must be online to join ", Cut(wanted), "."), "Cannot Join", {}, -1);
        joinWait = JoinWait::kPagerOn;
        return;
    }
    if (!PagerOn()) return AskToActivatePager(wanted);
    switch (place.where) {
        case Whereabouts::kHere:
            return client.console.ShowAlert(StrCat("You have already joined ", Cut(wanted), "!"), "Joining", {}, -1);
        case Whereabouts::kKnown:
            return client.console.ShowAlert(StrCat(Cut(wanted), " is not accessible."), "Cannot Join", {}, -1);
        case Whereabouts::kUnknown: return AskToAddFriend(wanted);
        case Whereabouts::kElsewhere: return;
    }
}

void CWendaxClient::AskToActivatePager(const std::string& key) {
    client.console.AskUser(
        "Activate Pager?",
        StrCat("You must be online to join ", Cut(key), ".  Would you like to turn your pager on now?"), YesNo(), kYes,
        kAlertFlags, [this](std::string_view answer) {
            if (!IsYes(answer)) return;
            joinWait = JoinWait::kPagerOn;
            SetUserConfig(pager_setting::kPager, "on", ConfigSetEnum::kPager);
            static_cast<void>(WriteConfig());
        });
}

void CWendaxClient::AskToAddFriend(const std::string& key) {
    client.console.AskUser(StrCat("Joining ", Cut(key)), StrCat("Add ", Cut(key), " to your pager friend list?"),
                           YesNo(), kYes, kAlertFlags, [this, key](std::string_view answer) {
                               if (!IsYes(answer)) {
                                   ClientPrintf("Canceled joining %s.\n", key.c_str());
                                   return;
                               }
                               joinWait = JoinWait::kFriendAdded;
                               ChangeFriendList(key, FriendListOp::kAddFriend);
                           });
}

void CWendaxClient::LoginStateChanged(uint8_t) {
    OnlineListChanged();
}

void CWendaxClient::OnlineListChanged() {
    // The update that changed the list has already taken the marks of those newly online, whoever they are.
    if (join) {
        for (const LiveEntry& person : Lists().People().Items()) {
            if (CanonicalKey(person.key) != join->canonical || joinQuestionOpen || person.world.empty()) continue;
            if (!ConnectionIdle(client.connection) || !InWorldOtherThan(person.worldId)) continue;
            AskToJoin(person);
        }
    }
    if (joinWait == JoinWait::kNothing || !join) return;
    const std::string key = join->key;
    for (const auto& entry : Lists().Friends().InSortedOrder()) {
        if (CanonicalKey(entry.key) != join->canonical) continue;
        joinWait = JoinWait::kNothing;
        JoinKey(key);
        break;
    }
    // The link tells of a change of user before it counts as logged in, which is no reason to say again that the
    // player must be online.
    if (joinWait == JoinWait::kPagerOn && join && Session().loggedIn) JoinKey(key);
}

void CWendaxClient::AskToJoin(const LiveEntry& person) {
    joinWait = JoinWait::kNothing;
    joinQuestionOpen = true;
    const std::string question = StrCat("Join ", Cut(join->key), " in ", AsMarkup(person.world), "?");
    client.console.AskUser(StrCat("Join ", Cut(join->key)), question, YesNo(), kYes, kAlertFlags,
                           [this](std::string_view answer) {
                               joinQuestionOpen = false;
                               if (IsYes(answer) && join) {
                                   return client.OpenClientUrl(StrCat(kWorldAddressScheme, join->canonical), false);
                               }
                               JoinKey(std::nullopt);
                           });
}

}  // namespace orvak::client
