#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/links/net_msg.h"

// The messages between a program's link to the local pager and the pager's link for that program. Each has its encoder
// beside its decoder. Decoders follow the transport's rule for short bodies: missing fields read as zero or empty.

namespace orvak {

enum class ProxyMsg : uint16_t {
    kText = 39,              ///< Up: two texts and a byte for the engine.
    kLiveUpdate = 77,        ///< Down: a live-update text.
    kHubText = 82,           ///< Down: a hub notice.
    kLocationReport = 85,    ///< Up.
    kPagerLogin = 86,        ///< Down: the pager's key.
    kRefreshSettings = 87,   ///< Up: re-read the settings.
    kPagerStatus = 94,       ///< Down.
    kWorldClosed = 172,      ///< Up: the session's new number.
    kWorldOpen = 173,        ///< Up: the periodic announcement of a world.
    kShowSysDialog = 179,    ///< Down.
    kUserLeft = 185,         ///< Up.
    kFriendCheck = 189,      ///< Up: the question. Down: the answer.
    kUIAction = 190,         ///< Both ways.
    kHubInfoExchange = 196,  ///< Up: the request. Down: the answer.
    kMedalAction = 198,      ///< Up: the request. Down: the answer.
    kHandshake = 219,        ///< Both ways, empty.
    kHubState = 224,         ///< Both ways: a nonzero byte marks the hub unreachable.
};

/// A world's status as a program reports it to the pager.
struct LocationReport {
    std::string t1, t2, t3, t4, t5, t6;
    uint8_t b1 = 3;
    uint8_t b2 = 3;
    uint32_t n1 = 0xFFFFFFFF;
    uint32_t n2 = 0;
    uint32_t n3 = 0;  ///< The number that `kWorldClosed` and `kWorldOpen` carry.
    std::string t7;
    uint32_t n4 = 0;
    uint32_t n5 = 0;  ///< Kept only below `kMaxN5`.
    uint32_t n6 = 0;  ///< Kept only below `kMaxN6`.
    std::string t8;
    uint32_t n7 = 0;
    uint32_t n8 = 0;
    uint8_t b3 = 0;

    static constexpr uint32_t kMaxN5 = 3;
    static constexpr uint32_t kMaxN6 = 10;

    bool operator==(const LocationReport&) const = default;
};

NetMsg EncodeLocationReport(const LocationReport& report);
/// Reads into `report`, whose tail fields stay as they were where the message ends early. Texts are replaced.
void DecodeLocationReport(const NetMsg& message, LocationReport& report);

/// `kText` up.
struct ProxyTextRequest {
    std::string first;
    std::string second;
    uint8_t flag = 0;
    bool operator==(const ProxyTextRequest&) const = default;
};
NetMsg EncodeTextRequest(const ProxyTextRequest& request);
ProxyTextRequest DecodeTextRequest(const NetMsg& message);

/// `kFriendCheck` up. The pager does not pass `text` on.
struct FriendCheckRequest {
    std::string key;
    uint16_t value = 0;
    std::string text;
    bool operator==(const FriendCheckRequest&) const = default;
};
NetMsg EncodeFriendCheckRequest(const FriendCheckRequest& request);
FriendCheckRequest DecodeFriendCheckRequest(const NetMsg& message);

/// `kFriendCheck` down.
struct FriendCheckAnswer {
    std::string key;
    bool isFriend = false;
    bool operator==(const FriendCheckAnswer&) const = default;
};
NetMsg EncodeFriendCheckAnswer(const FriendCheckAnswer& answer);
FriendCheckAnswer DecodeFriendCheckAnswer(const NetMsg& message);

/// `kUIAction`, both ways.
struct UIAction {
    uint32_t action = 0;
    uint32_t value = 0;
    std::string text;
    bool operator==(const UIAction&) const = default;
};
NetMsg EncodeUIAction(const UIAction& action);
UIAction DecodeUIAction(const NetMsg& message);

/// `kHubInfoExchange` and `kMedalAction` up: a request of a running world, with its reply-wait id.
struct HubExchangeRequest {
    uint32_t id = 0;
    std::string s1, s2;
    uint8_t b = 0;
    std::string s3, s4;
    bool operator==(const HubExchangeRequest&) const = default;
};
NetMsg EncodeHubExchangeRequest(ProxyMsg type, const HubExchangeRequest& request);
HubExchangeRequest DecodeHubExchangeRequest(const NetMsg& message);

/// `kHubInfoExchange` and `kMedalAction` down. Only the first carries `b`. The text is nothing when the status is
/// negative, and empty when the message lacks it.
struct HubExchangeAnswer {
    uint32_t id = 0;
    int8_t status = 0;
    uint8_t b = 0;
    std::optional<std::string> text;
    bool operator==(const HubExchangeAnswer&) const = default;
};
NetMsg EncodeHubExchangeAnswer(ProxyMsg type, const HubExchangeAnswer& answer);
HubExchangeAnswer DecodeHubExchangeAnswer(const NetMsg& message);

/// `kPagerLogin` down.
struct PagerLogin {
    std::string key;
    std::string password;
    uint8_t level = 0;
    bool operator==(const PagerLogin&) const = default;
};
NetMsg EncodePagerLogin(const PagerLogin& login);
PagerLogin DecodePagerLogin(const NetMsg& message);

/// `kPagerStatus` down. The port travels in 32 bits, of which 16 count.
struct PagerStatus {
    uint8_t status = 0;
    uint8_t open = 0;
    uint16_t port = 0;
    bool operator==(const PagerStatus&) const = default;
};
NetMsg EncodePagerStatus(const PagerStatus& status);
PagerStatus DecodePagerStatus(const NetMsg& message);

/// `kHubText` down; a missing byte reads as 0.
struct ProxyHubText {
    std::string text;
    uint8_t flag = 0;
    bool operator==(const ProxyHubText&) const = default;
};
NetMsg EncodeHubText(const ProxyHubText& notice);
ProxyHubText DecodeHubText(const NetMsg& message);

// The messages of one field: `kWorldClosed` and `kWorldOpen` a number, `kHubState` a byte, `kLiveUpdate` and
// `kUserLeft` a text; `kHandshake`, `kRefreshSettings` and `kShowSysDialog` are empty.
NetMsg EncodeNumber(ProxyMsg type, uint32_t number);
uint32_t DecodeNumber(const NetMsg& message);
NetMsg EncodeByte(ProxyMsg type, uint8_t byte);
uint8_t DecodeByte(const NetMsg& message);
NetMsg EncodeText(ProxyMsg type, std::string_view text);
std::string DecodeText(const NetMsg& message);
inline NetMsg EncodeEmpty(ProxyMsg type) {
    return NetMsg(type);
}

}  // namespace orvak
