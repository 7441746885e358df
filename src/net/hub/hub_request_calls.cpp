// The requests that a hub link builds. Each body is a message of to_hub.h; here is what goes into it and who hears
// the answer.

#include <algorithm>
#include <array>
#include <string>

#include "net/hub/hub_request_calls.h"
#include "net/hub/hub_session.h"
#include "net/hub/messages/to_hub.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/hub/pagers/pager_presence.h"
#include "net/hub/request_queue.h"
#include "utils/files/locations.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kWebCertificateMark = "web:";
constexpr std::string_view kListQuery = "list";

template <size_t kCount>
std::array<std::string_view, kCount> ToArray(std::span<const std::string_view, kCount> texts) {
    std::array<std::string_view, kCount> array;
    std::ranges::copy(texts, array.begin());
    return array;
}

}  // namespace

void HubRequestCalls::Ping(HubReplyCallback callback) {
    Queue(MakeHubRequest(to_hub::Ping{}, std::move(callback)));
}

void HubRequestCalls::SendWorldQuery(uint32_t value, std::string_view text, HubReplyCallback callback) {
    Queue(MakeHubRequest(to_hub::WorldQuery{value, text}, std::move(callback)));
}

void HubRequestCalls::CheckUser(uint32_t first, uint32_t second, std::span<const std::string_view, 6> texts,
                                HubReplyCallback callback) {
    Queue(MakeHubRequest(to_hub::UserCheck{first, second, ToArray(texts)}, std::move(callback)));
}

void HubRequestCalls::CheckCertificate(std::string_view first, std::string_view second, HubReplyCallback callback) {
    Queue(MakeHubRequest(to_hub::CertificateCheck{first, second}, std::move(callback)));
}

void HubRequestCalls::RequestKey() {
    auto request = MakeHubRequest(to_hub::RequestKey{}, nullptr);
    request->keyCreation = true;
    Queue(std::move(request));
}

void HubRequestCalls::Login(std::string_view name, std::string_view passwordField, std::string_view password,
                            uint32_t passwordLevel) {
    auto request =
        MakeHubRequest(to_hub::Login{name, passwordField, password, passwordLevel, GetComputerId()}, nullptr);
    request->loginClass = true;
    CallsOwner().CallSession().announceAnonymous = false;
    Queue(std::move(request));
}

void HubRequestCalls::SendPages(std::string_view text1, std::string_view text2, std::span<const std::string> recipients,
                                uint8_t flag, std::string_view text3, HubReplyCallback callback) {
    CallsOwner().CallPresence().PollPages();
    to_hub::SendPages pages{
        text1, text2, {recipients.begin(), recipients.end()}, CallsOwner().CallPresence().IsOpen() != 0, flag, text3};
    Queue(MakeHubRequest(std::move(pages), std::move(callback)));
}

void HubRequestCalls::RequestInstallArchive(RefPtr<NetFile> record, HubReplyCallback callback, const void* context) {
    if (!record) return;
    if (!record->file) {
        UniqueFile file = OpenTempFile();
        if (!file) return callback(hub_status::kCancelled, "");
        record->AdoptFile(std::move(file));
    }
    record->type = HubMsg::kInstallArchive;
    auto request = std::make_unique<HubRequest>(HubMsg::kInstallArchive, std::move(callback), context);
    request->download = std::move(record);
    Queue(std::move(request));
}

HubReplyCallback HubRequestCalls::LiveListAnswer(ListsNotice notice) {
    return [this, notice](int8_t status, std::string_view text) {
        if (status > 0) {
            CallsOwner().ReadLiveUpdate(text);
            if (notice == ListsNotice::kTell) ListsChanged();
        } else if (!text.empty()) {
            Puts(text);
        }
    };
}

void HubRequestCalls::ChangeFriendList(std::string_view name, FriendListOp operation) {
    Queue(MakeHubRequest(to_hub::FriendListChange{name, operation}, LiveListAnswer(ListsNotice::kTell)));
}

void HubRequestCalls::RequestNews() {
    Queue(MakeHubRequest(to_hub::News{}, [this](int8_t status, std::string_view text) {
        if (status <= 0) return;
        HubSession& session = CallsOwner().CallSession();
        session.newsText = text;
        HubNewsReceived();
        session.newsShown = true;
    }));
}

void HubRequestCalls::RequestLiveGames(uint8_t what) {
    Queue(MakeHubRequest(to_hub::LiveGames{what, 0}, LiveListAnswer(ListsNotice::kKeep)));
}

void HubRequestCalls::ChangeGameList(std::string_view hubPath, ListOp operation) {
    // The hub sends no list of the games followed, so the link keeps what it was asked and the hub took.
    HubReplyCallback answer = [this, followed = std::string(hubPath), operation,
                               live = LiveListAnswer(ListsNotice::kTell)](int8_t status, std::string_view text) {
        if (status > 0) {
            SortedStringMap<bool>& games = CallsOwner().CallSession().followedGames;
            if (operation == ListOp::kAdd) {
                games.Set(followed, true);
            } else {
                games.Remove(followed);
            }
        }
        live(status, text);
    };
    Queue(MakeHubRequest(to_hub::ListChange{hubPath, operation}, std::move(answer), nullptr, HubMsg::kGameListChange));
}

void HubRequestCalls::ChangeWaitingList(std::string_view name, ListOp operation) {
    Queue(MakeHubRequest(to_hub::ListChange{name, operation}, LiveListAnswer(ListsNotice::kTell), nullptr,
                         HubMsg::kWaitingListChange));
}

void HubRequestCalls::HubQuery(int32_t target, std::string_view first, uint16_t value, std::string_view second) {
    auto request = MakeHubRequest(
        to_hub::HubQuery{first, value, second},
        [this, target](int8_t status, std::string_view text) { HubQueryReply(target, text, status > 1); });
    if (target >= 0) request->forward = std::make_unique<HubForward>(HubForward{target, 0});
    Queue(std::move(request));
}

void HubRequestCalls::TestWorldConnection(uint32_t port) {
    if (pendingTestPort != 0) return;
    pendingTestPort = port;
    auto request = MakeHubRequest(to_hub::ConnectionTest{port}, nullptr);
    request->loginClass = true;
    Queue(std::move(request));
}

void HubRequestCalls::LoginWithWebId(std::string_view webId) {
    auto request = MakeHubRequest(to_hub::WebIdLogin{webId}, nullptr);
    request->loginClass = true;
    CallsOwner().CallSession().announceAnonymous = false;
    Queue(std::move(request));
}

bool HubRequestCalls::ExchangeTexts(HubMsg type, bool direct, uint32_t value, std::string_view s1, std::string_view s2,
                                    uint8_t b, std::string_view s3, std::string_view s4, int32_t target,
                                    HubReplyCallback callback) {
    if (HubProxyPager* proxy = CallsOwner().CallProxy(); proxy && proxy->IsPagerConnected()) {
        const HubExchangeRequest exchange{value, std::string(s1), std::string(s2), b, std::string(s3), std::string(s4)};
        const bool sent =
            type == HubMsg::kMedalAction ? proxy->SendMedalAction(exchange) : proxy->SendHubInfoExchange(exchange);
        if (sent) return true;
    }
    if (!direct) return false;
    auto request = MakeHubRequest(to_hub::TextsAroundByte{s1, s2, b, s3, s4}, std::move(callback), nullptr, type);
    request->sendComputerId = true;
    // Asked for a program of this machine: the hub's notices about it go to that program.
    if (target >= 0) request->forward = std::make_unique<HubForward>(HubForward{target, value});
    Queue(std::move(request));
    return true;
}

bool HubRequestCalls::HubInfoExchange(bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                                      std::string_view s3, std::string_view s4, int32_t target) {
    return ExchangeTexts(HubMsg::kHubInfoExchange, direct, value, s1, s2, b, s3, s4, target,
                         [this, value, b, target](int8_t status, std::string_view text) {
                             HubInfoExchangeReply(target, value, text, status, b);
                         });
}

bool HubRequestCalls::MedalAction(bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                                  std::string_view s3, std::string_view s4, int32_t target) {
    return ExchangeTexts(
        HubMsg::kMedalAction, direct, value, s1, s2, b, s3, s4, target,
        [this, value, target](int8_t status, std::string_view text) { MedalActionReply(target, value, text, status); });
}

void HubRequestCalls::RequestPagerSession() {
    Queue(MakeHubRequest(to_hub::PagerSession{}, [this](int8_t status, std::string_view text) {
        if (status > 0) PagerSessionReply(text);
    }));
}

void HubRequestCalls::RequestLoginCertificate(std::string_view first, std::string_view second, std::string_view third,
                                              uint8_t flag, std::span<const std::string_view, 3> rest,
                                              HubReplyCallback callback) {
    const bool web = second.find(kWebCertificateMark) != std::string_view::npos;
    auto request =
        MakeHubRequest(to_hub::LoginCertificate{web, first, second, third, flag, ToArray(rest)}, std::move(callback));
    if (web && flag != 0) return CallsOwner().QueueOrHoldCall(std::move(request));
    Queue(std::move(request));
}

void HubRequestCalls::CheckGuest(std::string_view first, std::string_view second, uint32_t number,
                                 std::span<const std::string_view, 3> rest, HubReplyCallback callback) {
    Queue(MakeHubRequest(to_hub::GuestCheck{0, first, second, number, ToArray(rest)}, std::move(callback)));
}

void HubRequestCalls::HubSearch(uint32_t number, std::string_view query, std::span<const uint32_t> ids,
                                HubReplyCallback callback, const void* context) {
    const bool withIds = !ids.empty() || EqualsNoCase(query, kListQuery);
    to_hub::HubSearch search{0, number, query, "", withIds, {ids.begin(), ids.end()}};
    Queue(MakeHubRequest(std::move(search), std::move(callback), context));
}

void HubRequestCalls::HubDetail(uint32_t first, uint32_t second, std::string_view text, HubReplyCallback callback,
                                const void* context, bool matchContext) {
    if (matchContext && CallsOwner().CallQueue().Contains(HubMsg::kHubDetail, context))
        return callback(hub_status::kRefused, "");
    Queue(MakeHubRequest(to_hub::HubDetail{0, first, second, text}, std::move(callback), context));
}

void HubRequestCalls::PagerAction(uint8_t action, std::string_view text, uint32_t value, std::string_view text2,
                                  std::string_view text3) {
    const to_hub::PagerAction fields{action, text, value, text2, text3};
    const auto kind = static_cast<PagerActionKind>(action);
    if (kind == PagerActionKind::kListNamed && text2.empty()) return;
    if (kind == PagerActionKind::kPoll || fields.Named()) CallsOwner().CallPresence().PollPages();

    HubReplyCallback callback = IgnoreReply();
    if (fields.Named() || fields.Numbered()) {
        callback = [this](int8_t status, std::string_view) {
            if (status > 0) ListsChanged();
        };
    } else if (kind == PagerActionKind::kPolicy) {
        callback = [this](int8_t status, std::string_view reply) {
            if (status > 0) PagerPolicy(reply);
        };
    }
    Queue(MakeHubRequest(fields, std::move(callback)));
}

}  // namespace orvak
