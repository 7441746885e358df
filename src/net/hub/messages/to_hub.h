#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/hub/messages/hub_wire.h"

/// What a hub link says to the hub: the opening of a session, and the body of each request in the order the hub reads
/// it. A request's answer is a reply (from_hub.h) unless its own message is named there.
namespace orvak::to_hub {

// The session.

/// The random words that settle the next link key, scrambled with the session key before the rest follows.
struct HelloWords {
    static constexpr HubMsg kType = HubMsg::kHello;
    std::vector<uint32_t> words;
    void Layout(auto& wire) { wire.UntilEnd(words); }
};

/// What follows the scrambled words of the hello. The hub finds it from the end, so its size is fixed but for the id.
struct HelloTail {
    static constexpr HubMsg kType = HubMsg::kHello;
    std::string_view computerId;
    uint32_t computerIdSize = 0;  ///< With its terminator.
    uint32_t platform = kHubPlatformCode;
    int32_t userId = -1;
    uint32_t version = 0;
    void Layout(auto& wire) { wire(computerId, computerIdSize, platform, userId, version); }
};

/// The library's version, sent while nobody is logged in.
struct VersionReport {
    static constexpr HubMsg kType = HubMsg::kVersionReport;
    uint32_t version = 0;
    uint32_t platform = kHubPlatformCode;
    void Layout(auto& wire) { wire(version, platform); }
};

/// The answer to the hub's version query, under the query's own type.
struct VersionAnswer {
    static constexpr HubMsg kType = HubMsg::kVersionQueryAlso;
    uint16_t major = kVersionAnswerMajor;
    uint16_t minor = kVersionAnswerMinor;
    uint16_t version = 0;
    uint16_t build = 0;
    uint8_t hubType = 0;
    void Layout(auto& wire) { wire(major, minor, version, build, hubType); }
};

struct ComputerId {
    static constexpr HubMsg kType = HubMsg::kComputerId;
    std::string_view id;
    void Layout(auto& wire) { wire(id); }
};

using Anonymous = HubSignal<HubMsg::kAnonymous>;

// Requests.

using Ping = HubSignal<HubMsg::kPing>;
using RequestKey = HubSignal<HubMsg::kRequestKey>;
using News = HubSignal<HubMsg::kNews>;
using PagerSession = HubSignal<HubMsg::kPagerSession>;
using PagePoll = HubSignal<HubMsg::kPagePoll>;

struct WorldQuery {
    static constexpr HubMsg kType = HubMsg::kWorldQuery;
    uint32_t value = 0;
    std::string_view text;
    void Layout(auto& wire) { wire(value, text); }
};

struct UserCheck {
    static constexpr HubMsg kType = HubMsg::kUserCheck;
    uint32_t first = 0;
    uint32_t certificate = 0;
    std::array<std::string_view, 6> texts;
    void Layout(auto& wire) { wire(first, certificate, texts); }
};

struct CertificateCheck {
    static constexpr HubMsg kType = HubMsg::kCertificateCheck;
    std::string_view certificate;
    std::string_view second;
    void Layout(auto& wire) { wire(certificate, second); }
};

struct Login {
    static constexpr HubMsg kType = HubMsg::kLogin;
    std::string_view keyName;
    std::string_view passwordField;  ///< The fixed value of the key fetch, or empty.
    std::string_view password;       ///< In the form of `passwordLevel`.
    uint32_t passwordLevel = 0;
    std::string_view computerId;
    void Layout(auto& wire) { wire(keyName, passwordField, password, passwordLevel, computerId); }
};

struct SendPages {
    static constexpr HubMsg kType = HubMsg::kSendPages;
    std::string_view text;
    std::string_view second;
    std::vector<std::string_view> recipients;
    bool pagerOpen = false;
    uint8_t flag = 0;
    std::string_view third;
    void Layout(auto& wire) {
        wire(text, second);
        wire.template Counted<uint16_t>(recipients);
        wire(pagerOpen, flag, third);
    }
};

struct HubInfo {
    static constexpr HubMsg kType = HubMsg::kHubInfo;
    std::string_view hubPath;
    std::string_view extra;
    bool hasExtra = false;
    void Layout(auto& wire) {
        wire(hubPath);
        if (!wire.HasMore(hasExtra)) return;
        hasExtra = true;
        wire(extra);
    }
};

/// The cached records' ids, for the hub to say which changed since `since`.
struct HubInfoRefresh {
    static constexpr HubMsg kType = HubMsg::kHubInfoRefresh;
    uint32_t since = 0;
    std::vector<uint32_t> ids;
    void Layout(auto& wire) {
        wire(since);
        wire.UntilEnd(ids);
    }
};

struct FriendListChange {
    static constexpr HubMsg kType = HubMsg::kFriendListChange;
    std::string_view name;
    FriendListOp operation = FriendListOp::kAddFriend;
    void Layout(auto& wire) { wire(name, operation); }
};

/// A change of the list of games (166) or of the waiting list (193): the type is given when it is encoded.
struct ListChange {
    static constexpr HubMsg kType = HubMsg::kGameListChange;
    std::string_view name;
    ListOp operation = ListOp::kAdd;
    void Layout(auto& wire) { wire(name, operation); }
};

struct LiveGames {
    static constexpr HubMsg kType = HubMsg::kLiveGames;
    uint8_t what = 0;
    uint32_t since = 0;
    void Layout(auto& wire) { wire(what, since); }
};

struct HubQuery {
    static constexpr HubMsg kType = HubMsg::kHubQuery;
    std::string_view first;
    uint16_t value = 0;
    std::string_view second;
    void Layout(auto& wire) { wire(first, value, second); }
};

struct ConnectionTest {
    static constexpr HubMsg kType = HubMsg::kConnectionTest;
    uint32_t port = 0;
    void Layout(auto& wire) { wire(port); }
};

struct WebIdLogin {
    static constexpr HubMsg kType = HubMsg::kWebIdLogin;
    std::string_view webId;
    void Layout(auto& wire) { wire(webId); }
};

/// An information exchange (195) or a medal action (197), which read alike: two texts, a byte and two texts. The
/// type is given when it is encoded.
struct TextsAroundByte {
    static constexpr HubMsg kType = HubMsg::kHubInfoExchange;
    std::string_view hubPath;
    std::string_view second;
    uint8_t mode = 0;
    std::string_view key;
    std::string_view data;
    void Layout(auto& wire) { wire(hubPath, second, mode, key, data); }
};

/// A web certificate carries `third` and `flag`, and the last three texts while `flag` is clear.
struct LoginCertificate {
    static constexpr HubMsg kType = HubMsg::kLoginCertificate;
    bool web = false;
    std::string_view first;
    std::string_view second;
    std::string_view third;
    uint8_t flag = 0;
    std::array<std::string_view, 3> rest;
    void Layout(auto& wire) {
        wire(web, first, second);
        if (!web) return;
        wire(third, flag);
        if (flag == 0) wire(rest);
    }
};

struct GuestCheck {
    static constexpr HubMsg kType = HubMsg::kGuestCheck;
    uint8_t kind = 0;
    std::string_view first;
    std::string_view computerId;
    uint32_t number = 0;
    std::array<std::string_view, 3> rest;
    void Layout(auto& wire) { wire(kind, first, computerId, number, rest); }
};

/// The ids travel only when there are some or the query asks for the list.
struct HubSearch {
    static constexpr HubMsg kType = HubMsg::kHubSearch;
    uint8_t kind = 0;
    uint32_t number = 0;
    std::string_view query;
    std::string_view reserved;
    bool withIds = false;
    std::vector<uint32_t> ids;
    void Layout(auto& wire) {
        wire(kind, number, query, reserved);
        if (!wire.HasMore(withIds)) return;
        withIds = true;
        wire.template Counted<uint16_t>(ids);
    }
};

struct HubDetail {
    static constexpr HubMsg kType = HubMsg::kHubDetail;
    uint8_t kind = 0;
    uint32_t first = 0;
    uint32_t second = 0;
    std::string_view text;
    void Layout(auto& wire) { wire(kind, first, second, text); }
};

/// A list action carries `value`, and one that names its list also the two texts.
struct PagerAction {
    static constexpr HubMsg kType = HubMsg::kPagerAction;
    uint8_t action = 0;
    std::string_view text;
    uint32_t value = 0;
    std::string_view text2;
    std::string_view text3;
    bool Named() const {
        const auto kind = static_cast<PagerActionKind>(action);
        return kind == PagerActionKind::kListNamed || kind == PagerActionKind::kListNamedAlso;
    }
    bool Numbered() const {
        const auto kind = static_cast<PagerActionKind>(action);
        return kind == PagerActionKind::kListNumbered || kind == PagerActionKind::kListNumberedAlso;
    }
    void Layout(auto& wire) {
        wire(action, text);
        if (Named() || Numbered()) wire(value);
        if (Named()) wire(text2, text3);
    }
};

// The pager and the hosted world.

/// The pager's status and port, and the programs that it reports.
struct PagerRegistration {
    static constexpr HubMsg kType = HubMsg::kPagerRegistration;
    uint8_t status = 0;
    uint32_t port = 0;
    uint8_t reachability = 0;
    std::string_view statusText;
    uint32_t reserved = 0;
    std::vector<uint32_t> programs;
    void Layout(auto& wire) {
        wire(status, port, reachability, statusText, reserved);
        wire.UntilEnd(programs);
    }
};

struct WorldStatusReport {
    static constexpr HubMsg kType = HubMsg::kWorldStatus;
    uint32_t pagerPort = 0;
    std::string_view worldUrl;
    std::string_view statusText2;
    std::string_view worldName;
    std::string_view statusText5;
    uint32_t statusValue7 = 0;
    uint32_t statusValue8 = 0;
    uint32_t worldId = 0;
    uint8_t location = 0;
    std::string_view statusText4;
    uint8_t statusValue11 = 0;
    uint32_t statusValue13 = 0;
    uint32_t statusValue14 = 0;
    uint32_t statusValue15 = 0;
    std::string_view statusText16;
    uint32_t statusValue17 = 0;
    void Layout(auto& wire) {
        wire(pagerPort, worldUrl, statusText2, worldName, statusText5, statusValue7, statusValue8, worldId, location);
        wire(statusText4, statusValue11, statusValue13, statusValue14, statusValue15, statusText16, statusValue17);
    }
};

/// A hosted world's listing. A world that is invisible or not listed sends only its first three fields.
struct WorldListing {
    static constexpr HubMsg kType = HubMsg::kWorldListing;
    uint32_t runId = 0;
    uint8_t visibility = 0;
    bool listed = false;
    uint32_t port = 0;
    std::string_view name;
    std::string_view password;
    std::string_view status;
    uint32_t hubNumber = 0;
    uint32_t worldSettingsVersion = 0;
    std::string_view hubPath;
    std::string_view channel;
    uint32_t version = 0;
    uint32_t build = 0;
    uint32_t systemType = 0;
    std::string_view computerIdDigest;
    uint32_t worldVersion = 0;
    uint32_t players = 0;
    uint8_t generation = 0;
    std::string_view hostKey;
    std::string_view invitedKeys;
    std::string_view reserved;
    uint32_t flags = 0;
    uint32_t guests = 0;
    void Layout(auto& wire) {
        wire(runId, visibility, listed);
        if (visibility == 0 || !listed) return;
        wire(port, name, password, status, hubNumber, worldSettingsVersion, hubPath, channel, version, build);
        wire(systemType, computerIdDigest, worldVersion, players, generation, hostKey, invitedKeys, reserved, flags);
        wire(guests);
    }
};

/// The short form of the listing, between full ones.
struct WorldListingShort {
    static constexpr HubMsg kType = HubMsg::kWorldListingFull;
    uint32_t runId = 0;
    uint32_t players = 0;
    void Layout(auto& wire) { wire(runId, players); }
};

struct CloseWorld {
    static constexpr HubMsg kType = HubMsg::kCloseWorld;
    uint32_t pagerPort = 0;
    uint32_t worldId = 0;
    void Layout(auto& wire) { wire(pagerPort, worldId); }
};

struct UserLeft {
    static constexpr HubMsg kType = HubMsg::kUserLeft;
    uint32_t pagerPort = 0;
    uint32_t worldId = 0;
    bool named = false;
    std::string_view keyName;
    void Layout(auto& wire) {
        wire(pagerPort, worldId);
        if (!wire.HasMore(named)) return;
        named = true;
        wire(keyName);
    }
};

}  // namespace orvak::to_hub
