// The requests that a hub link builds, each with its body in the order the hub reads it.

#include <algorithm>
#include <array>
#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_proxy_pager.h"
#include "utils/files/locations.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kWebCertificateMark = "web:";
constexpr std::string_view kListQuery = "list";

void PutStrings(NetMsg& message, std::span<const std::string_view> texts) {
    for (const std::string_view text : texts) message.PutString(text);
}

/// The body of an information exchange and of a medal action.
void PutTextsAroundByte(NetMsg& message, const std::array<std::string_view, 2>& before, uint8_t byte,
                        const std::array<std::string_view, 2>& after) {
    PutStrings(message, before);
    message.PutByte(byte);
    PutStrings(message, after);
}

}  // namespace

void WendaxClient::Ping(HubReplyCallback callback) {
    Enqueue(NewRequest(HubMsg::kPing, std::move(callback)));
}

void WendaxClient::SendWorldQuery(uint32_t value, std::string_view text, HubReplyCallback callback) {
    auto request = NewRequest(HubMsg::kWorldQuery, std::move(callback));
    request->message.PutLong(value);
    request->message.PutString(text);
    Enqueue(std::move(request));
}

void WendaxClient::CheckUser(uint32_t first, uint32_t second, std::span<const std::string_view, 6> texts,
                             HubReplyCallback callback) {
    auto request = NewRequest(HubMsg::kUserCheck, std::move(callback));
    request->message.PutLong(first);
    request->message.PutLong(second);
    PutStrings(request->message, texts);
    Enqueue(std::move(request));
}

void WendaxClient::CheckCertificate(std::string_view first, std::string_view second, HubReplyCallback callback) {
    auto request = NewRequest(HubMsg::kCertificateCheck, std::move(callback));
    request->message.PutString(first);
    request->message.PutString(second);
    Enqueue(std::move(request));
}

void WendaxClient::RequestKey() {
    auto request = NewRequest(HubMsg::kRequestKey, nullptr);
    request->keyCreation = true;
    Enqueue(std::move(request));
}

void WendaxClient::Login(std::string_view name, std::string_view passwordField, std::string_view password,
                         uint32_t passwordLevel) {
    auto request = NewRequest(HubMsg::kLogin, nullptr);
    request->message.PutString(name);
    request->message.PutString(passwordField);
    request->message.PutString(password);
    request->message.PutLong(passwordLevel);
    request->message.PutString(GetComputerId());
    request->loginClass = true;
    announceAnonymous = false;
    Enqueue(std::move(request));
}

void WendaxClient::SendPages(std::string_view text1, std::string_view text2, std::span<const std::string> recipients,
                             uint8_t flag, std::string_view text3, HubReplyCallback callback) {
    PollPages();
    auto request = NewRequest(HubMsg::kSendPages, std::move(callback));
    NetMsg& message = request->message;
    message.PutString(text1);
    message.PutString(text2);
    message.PutShort(static_cast<uint16_t>(recipients.size()));
    for (const std::string& recipient : recipients) message.PutString(recipient);
    message.PutByte(IsPagerOpen() != 0 ? 1 : 0);
    message.PutByte(flag);
    message.PutString(text3);
    Enqueue(std::move(request));
}

void WendaxClient::RequestInstallArchive(RefPtr<NetFile> record, HubReplyCallback callback, const void* context) {
    if (!record) return;
    if (!record->file) {
        UniqueFile file = OpenTempFile();
        if (!file) return callback(hub_status::kCancelled, "");
        record->AdoptFile(std::move(file));
    }
    record->type = HubMsg::kInstallArchive;
    auto request = NewRequest(HubMsg::kInstallArchive, std::move(callback), context);
    request->download = std::move(record);
    Enqueue(std::move(request));
}

HubReplyCallback WendaxClient::LiveListAnswer(ListsNotice notice) {
    return [this, notice](int8_t status, std::string_view text) {
        if (status > 0) {
            ParseLiveUpdate(text);
            if (notice == ListsNotice::kTell) ListsChanged();
        } else if (!text.empty()) {
            Puts(text);
        }
    };
}

void WendaxClient::ChangeFriendList(std::string_view name, FriendListOp operation) {
    auto request = NewRequest(HubMsg::kFriendListChange, LiveListAnswer(ListsNotice::kTell));
    request->message.PutString(name);
    request->message.PutByte(static_cast<uint8_t>(operation));
    Enqueue(std::move(request));
}

void WendaxClient::RequestNews() {
    Enqueue(NewRequest(HubMsg::kNews, [this](int8_t status, std::string_view text) {
        if (status <= 0) return;
        newsText = text;
        HubNewsReceived();
        newsShown = true;
    }));
}

void WendaxClient::RequestLiveGames(uint8_t what) {
    auto request = NewRequest(HubMsg::kLiveGames, LiveListAnswer(ListsNotice::kKeep));
    request->message.PutByte(what);
    request->message.PutLong(0);
    Enqueue(std::move(request));
}

void WendaxClient::ChangeGameList(std::string_view hubPath, ListOp operation) {
    auto request = NewRequest(HubMsg::kGameListChange, LiveListAnswer(ListsNotice::kTell));
    request->message.PutString(hubPath);
    request->message.PutByte(static_cast<uint8_t>(operation));
    Enqueue(std::move(request));
}

void WendaxClient::ChangeWaitingList(std::string_view name, ListOp operation) {
    auto request = NewRequest(HubMsg::kWaitingListChange, LiveListAnswer(ListsNotice::kTell));
    request->message.PutString(name);
    request->message.PutByte(static_cast<uint8_t>(operation));
    Enqueue(std::move(request));
}

void WendaxClient::HubQuery(int32_t target, std::string_view first, uint16_t value, std::string_view second) {
    auto request = NewRequest(HubMsg::kHubQuery, [this, target](int8_t status, std::string_view text) {
        HubQueryReply(target, text, status > 1);
    });
    request->message.PutString(first);
    request->message.PutShort(value);
    request->message.PutString(second);
    if (target >= 0) request->forward = std::make_unique<HubForward>(HubForward{target, 0});
    Enqueue(std::move(request));
}

void WendaxClient::TestWorldConnection(uint32_t port) {
    if (pendingTestPort != 0) return;
    pendingTestPort = port;
    auto request = NewRequest(HubMsg::kConnectionTest, nullptr);
    request->message.PutLong(port);
    request->loginClass = true;
    Enqueue(std::move(request));
}

void WendaxClient::LoginWithWebId(std::string_view webId) {
    auto request = NewRequest(HubMsg::kWebIdLogin, nullptr);
    request->message.PutString(webId);
    request->loginClass = true;
    announceAnonymous = false;
    Enqueue(std::move(request));
}

bool WendaxClient::HubInfoExchange(bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                                   std::string_view s3, std::string_view s4, int32_t target) {
    if (proxy && proxy->IsPagerConnected() &&
        proxy->SendHubInfoExchange({value, std::string(s1), std::string(s2), b, std::string(s3), std::string(s4)})) {
        return true;
    }
    if (!direct) return false;
    auto request = NewRequest(HubMsg::kHubInfoExchange, [this, value, b, target](int8_t status, std::string_view text) {
        HubInfoExchangeReply(target, value, text, status, b);
    });
    PutTextsAroundByte(request->message, {s1, s2}, b, {s3, s4});
    request->sendComputerId = true;
    Enqueue(std::move(request));
    return true;
}

bool WendaxClient::MedalAction(bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                               std::string_view s3, std::string_view s4, int32_t target) {
    if (proxy && proxy->IsPagerConnected() &&
        proxy->SendMedalAction({value, std::string(s1), std::string(s2), b, std::string(s3), std::string(s4)})) {
        return true;
    }
    if (!direct) return false;
    auto request = NewRequest(HubMsg::kMedalAction, [this, value, target](int8_t status, std::string_view text) {
        MedalActionReply(target, value, text, status);
    });
    PutTextsAroundByte(request->message, {s1, s2}, b, {s3, s4});
    request->sendComputerId = true;
    Enqueue(std::move(request));
    return true;
}

void WendaxClient::RequestPagerSession() {
    Enqueue(NewRequest(HubMsg::kPagerSession, [this](int8_t status, std::string_view text) {
        if (status > 0) PagerSessionReply(text);
    }));
}

void WendaxClient::RequestLoginCertificate(std::string_view first, std::string_view second, std::string_view third,
                                           uint8_t flag, std::span<const std::string_view, 3> rest,
                                           HubReplyCallback callback) {
    const bool web = second.find(kWebCertificateMark) != std::string_view::npos;
    auto request = NewRequest(HubMsg::kLoginCertificate, std::move(callback));
    NetMsg& message = request->message;
    message.PutByte(web ? 1 : 0);
    message.PutString(first);
    message.PutString(second);
    if (web) {
        message.PutString(third);
        message.PutByte(flag);
        if (flag == 0) PutStrings(message, rest);
    }
    if (web && flag != 0) return EnqueueOrHold(std::move(request));
    Enqueue(std::move(request));
}

void WendaxClient::CheckGuest(std::string_view first, std::string_view second, uint32_t number,
                              std::span<const std::string_view, 3> rest, HubReplyCallback callback) {
    auto request = NewRequest(HubMsg::kGuestCheck, std::move(callback));
    NetMsg& message = request->message;
    message.PutByte(0);
    message.PutString(first);
    message.PutString(second);
    message.PutLong(number);
    PutStrings(message, rest);
    Enqueue(std::move(request));
}

void WendaxClient::HubSearch(uint32_t number, std::string_view query, std::span<const uint32_t> ids,
                             HubReplyCallback callback, const void* context) {
    auto request = NewRequest(HubMsg::kHubSearch, std::move(callback), context);
    NetMsg& message = request->message;
    message.PutByte(0);
    message.PutLong(number);
    message.PutString(query);
    message.PutString("");
    if (!ids.empty() || EqualsNoCase(query, kListQuery)) {
        message.PutShort(static_cast<uint16_t>(ids.size()));
        for (const uint32_t id : ids) message.PutLong(id);
    }
    Enqueue(std::move(request));
}

void WendaxClient::HubDetail(uint32_t first, uint32_t second, std::string_view text, HubReplyCallback callback,
                             const void* context, bool matchContext) {
    if (matchContext && requests.Contains(HubMsg::kHubDetail, context)) return callback(hub_status::kRefused, "");
    auto request = NewRequest(HubMsg::kHubDetail, std::move(callback), context);
    request->message.PutByte(0);
    request->message.PutLong(first);
    request->message.PutLong(second);
    request->message.PutString(text);
    Enqueue(std::move(request));
}

void WendaxClient::PagerAction(uint8_t action, std::string_view text, uint32_t value, std::string_view text2,
                               std::string_view text3) {
    const auto kind = static_cast<PagerActionKind>(action);
    const bool named = kind == PagerActionKind::kListNamed || kind == PagerActionKind::kListNamedAlso;
    const bool numbered = kind == PagerActionKind::kListNumbered || kind == PagerActionKind::kListNumberedAlso;
    if (kind == PagerActionKind::kListNamed && text2.empty()) return;
    if (kind == PagerActionKind::kPoll || named) PollPages();

    HubReplyCallback callback = IgnoreReply();
    if (named || numbered) {
        callback = [this](int8_t status, std::string_view) {
            if (status > 0) ListsChanged();
        };
    } else if (kind == PagerActionKind::kPolicy) {
        callback = [this](int8_t status, std::string_view reply) {
            if (status > 0) PagerPolicy(reply);
        };
    }
    auto request = NewRequest(HubMsg::kPagerAction, std::move(callback));
    NetMsg& message = request->message;
    message.PutByte(action);
    message.PutString(text);
    if (named || numbered) message.PutLong(value);
    if (named) {
        message.PutString(text2);
        message.PutString(text3);
    }
    Enqueue(std::move(request));
}

}  // namespace orvak
