#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "net/hub/messages/hub_wire.h"

/// What the hub says to a hub link. The fields that a message may end without are read only while there are more.
namespace orvak::from_hub {

/// The link must go; it shuts down when the flags say so.
struct AccessDenied {
    static constexpr HubMsg kType = HubMsg::kAccessDenied;
    uint8_t flags = 0;
    void Layout(auto& wire) {
        if (wire.HasMore()) wire(flags);
    }
};

/// The key's level, in decimal.
struct KeyLevelChanged {
    static constexpr HubMsg kType = HubMsg::kKeyLevelChanged;
    std::string_view keyName;
    std::string_view level;
    void Layout(auto& wire) { wire(keyName, level); }
};

/// The time of the hub's news, which the link compares with the last one it showed.
struct NewsTimes {
    static constexpr HubMsg kType = HubMsg::kNewsTimes;
    uint32_t newsTime = 0;
    uint32_t reserved = 0;
    void Layout(auto& wire) { wire(newsTime, reserved); }
};

/// The hub's greeting: its version and how far the link's is from it, the time of its data, the link key, and
/// perhaps its clock, a refusal with its notice, and the news time.
/// The first three fields of the hello, which say whether this link may talk to the hub at all: they are judged
/// before the rest is read.
struct HelloVersion {
    static constexpr HubMsg kType = HubMsg::kHello;
    uint32_t hubVersion = 0;
    int32_t versionDistance = 0;
    uint32_t dataTime = 0;
    void Layout(auto& wire) { wire(hubVersion, versionDistance, dataTime); }
};

/// It begins with the fields of `HelloVersion`.
struct Hello {
    static constexpr HubMsg kType = HubMsg::kHello;
    uint32_t hubVersion = 0;
    int32_t versionDistance = 0;
    uint32_t dataTime = 0;
    uint32_t linkKey = 0;
    bool hasClock = false;
    uint32_t hubTime = 0;
    bool refused = false;
    std::string_view notice;
    bool hasNews = false;
    NewsTimes news;
    void Layout(auto& wire) {
        wire(hubVersion, versionDistance, dataTime, linkKey);
        if (!wire.HasMore(hasClock)) return;
        hasClock = true;
        wire(hubTime);
        if (!wire.HasMore()) return;
        wire(refused);
        if (refused) wire(notice);
        if (!wire.HasMore(hasNews)) return;
        hasNews = true;
        wire(news);
    }
};

/// The generic answer to the head of the queue.
struct Reply {
    static constexpr HubMsg kType = HubMsg::kReply;
    int8_t status = 0;
    std::string_view text;
    void Layout(auto& wire) { wire(status, text); }
};

struct HubNotice {
    static constexpr HubMsg kType = HubMsg::kHubNotice;
    std::string_view text;
    uint8_t flag = 0;
    void Layout(auto& wire) {
        wire(text);
        if (wire.HasMore()) wire(flag);
    }
};

/// The answer to a key request (127).
struct KeyCreated {
    static constexpr HubMsg kType = HubMsg::kKeyCreated;
    int8_t status = 0;
    std::string_view text;
    std::string_view keyBlock;
    void Layout(auto& wire) { wire(status, text, keyBlock); }
};

/// An identifier that the hub assigns the machine, and whether it wants the link's own.
struct ComputerIdQuery {
    static constexpr HubMsg kType = HubMsg::kComputerId;
    std::string_view assignedId;
    bool wanted = false;
    void Layout(auto& wire) { wire(assignedId, wanted); }
};

struct HubMessage {
    static constexpr HubMsg kType = HubMsg::kHubMessage;
    std::string_view s1;
    std::string_view s2;
    std::string_view s3;
    uint32_t number = 0;
    void Layout(auto& wire) {
        wire(s1, s2, s3);
        if (wire.HasMore()) wire(number);
    }
};

/// The answer to the link's hello: whether the password was right, the key's level, the form in which the hub wants
/// the password, whether to say hello again, and perhaps a notice that stops the session.
struct HelloAnswer {
    static constexpr HubMsg kType = HubMsg::kHelloAnswer;
    bool ok = false;
    bool hasLevel = false;
    uint8_t level = 0;
    uint32_t passwordLevel = 0;
    bool again = false;
    bool hasNotice = false;
    std::string_view notice;
    void Layout(auto& wire) {
        wire(ok);
        if (!wire.HasMore(hasLevel)) return;
        hasLevel = true;
        wire(level);
        if (wire.HasMore()) wire(passwordLevel);
        if (wire.HasMore()) wire(again);
        if (wire.HasMore()) wire(hasNotice);
        if (hasNotice) wire(notice);
    }
};

/// The answer to a login (136).
struct LoginReply {
    static constexpr HubMsg kType = HubMsg::kLogin;
    int8_t status = 0;
    std::string_view text;
    std::string_view keyBlock;
    uint32_t userId = 0;
    void Layout(auto& wire) { wire(status, text, keyBlock, userId); }
};

struct LiveUpdate {
    static constexpr HubMsg kType = HubMsg::kLiveUpdate;
    std::string_view keyName;
    std::string_view text;
    void Layout(auto& wire) { wire(keyName, text); }
};

struct StatusInterval {
    static constexpr HubMsg kType = HubMsg::kStatusInterval;
    uint16_t seconds = 0;
    void Layout(auto& wire) { wire(seconds); }
};

/// The result of a connection test (191); an empty body is a failure.
struct ConnectionTest {
    static constexpr HubMsg kType = HubMsg::kConnectionTest;
    uint8_t ok = 0;
    uint32_t value = 0;
    void Layout(auto& wire) {
        if (wire.HasMore()) wire(ok, value);
    }
};

/// The answer to a web id login (192): the key name, and perhaps its password and level.
struct WebIdReply {
    static constexpr HubMsg kType = HubMsg::kWebIdLogin;
    int8_t status = 0;
    std::string_view name;
    bool hasPassword = false;
    std::string_view password;
    uint8_t level = 1;
    void Layout(auto& wire) {
        wire(status, name);
        if (!wire.HasMore(hasPassword)) return;
        hasPassword = true;
        wire(password);
        if (wire.HasMore()) wire(level);
    }
};

/// Whether the link is to answer with its version.
struct VersionQuery {
    static constexpr HubMsg kType = HubMsg::kVersionQuery;
    bool wanted = false;
    void Layout(auto& wire) {
        if (wire.HasMore()) wire(wanted);
    }
};

/// One page of a batch: the hub's time of it, whether it names the sender, and its text with header and body.
struct Page {
    uint32_t hubTime = 0;
    bool fromSender = false;
    std::string_view text;
    void Layout(auto& wire) { wire(hubTime, fromSender, text); }
};

/// A batch of pages (236 coming down). Only the kind `kPagesKind` carries pages.
struct Pages {
    static constexpr HubMsg kType = HubMsg::kPagerAction;
    uint8_t kind = 0;
    std::string_view name;
    uint32_t hubTime = 0;
    uint32_t value = 0;
    std::vector<Page> pages;
    void Layout(auto& wire) {
        wire(kind, name, hubTime);
        if (kind != kPagesKind) return;
        wire(value);
        wire.template Counted<uint16_t>(pages);
    }
};

}  // namespace orvak::from_hub
