#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/hub/hub_calls_owner.h"
#include "net/hub/hub_request.h"
#include "net/hub/messages/hub_messages.h"
#include "net/hub/session_slots.h"
#include "net/links/net_file.h"
#include "utils/containers/ref_counted.h"

namespace orvak {

/// The requests that a hub link makes of the hub: each builds its message, queues it, and says which session slot
/// hears the answer. A part of the link (its base, so that a link is asked directly); the link's queue sends them in
/// order. Event loop's thread only.
class HubRequestCalls : public HubSessionSlots {
public:
    void Ping(HubReplyCallback callback);
    void SendWorldQuery(uint32_t value, std::string_view text, HubReplyCallback callback);
    void CheckUser(uint32_t first, uint32_t second, std::span<const std::string_view, 6> texts,
                   HubReplyCallback callback);
    void CheckCertificate(std::string_view first, std::string_view second, HubReplyCallback callback);
    void RequestKey();
    /// `passwordField` is the fixed value of the key fetch, or empty; `password` is in its `level`'s form.
    void Login(std::string_view keyName, std::string_view passwordField, std::string_view password, uint32_t level);
    void SendPages(std::string_view text1, std::string_view text2, std::span<const std::string> recipients,
                   uint8_t flag, std::string_view text3, HubReplyCallback callback);
    /// Answered from the cache of hub records unless `force` or the record has expired.
    void GetHubInfo(std::string_view hubPath, std::optional<std::string_view> extra, bool force,
                    HubReplyCallback callback);
    /// Asks for a file through `record`, which names the transfer and has an open file to receive it.
    void RequestInstallArchive(RefPtr<NetFile> record, HubReplyCallback callback, const void* context);
    void ChangeFriendList(std::string_view name, FriendListOp operation);
    void RequestNews();
    void RequestLiveGames(uint8_t what);
    void ChangeGameList(std::string_view hubPath, ListOp operation);
    void HubQuery(int32_t target, std::string_view first, uint16_t value, std::string_view second);
    /// Nothing is asked while another test is under way.
    void TestWorldConnection(uint32_t port);
    virtual void LoginWithWebId(std::string_view webId);
    void ChangeWaitingList(std::string_view name, ListOp operation);
    /// Through the local pager when the proxy is connected; else directly when `direct` is set. False when neither.
    /// The reply names `target`: the pager's link index of the program that asked, or -1.
    bool HubInfoExchange(bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                         std::string_view s3, std::string_view s4, int32_t target = -1);
    bool MedalAction(bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                     std::string_view s3, std::string_view s4, int32_t target = -1);
    void RequestPagerSession();
    /// `second` containing "web:" makes it a web certificate, which carries `third` and `flag`, and the last three
    /// while `flag` is clear. A set flag holds it back to travel with other traffic.
    void RequestLoginCertificate(std::string_view first, std::string_view second, std::string_view third, uint8_t flag,
                                 std::span<const std::string_view, 3> rest, HubReplyCallback callback);
    void CheckGuest(std::string_view first, std::string_view second, uint32_t number,
                    std::span<const std::string_view, 3> rest, HubReplyCallback callback);
    void HubSearch(uint32_t number, std::string_view query, std::span<const uint32_t> ids, HubReplyCallback callback,
                   const void* context);
    /// With `matchContext`, a queued detail request of the same context answers this one at once with status 0.
    void HubDetail(uint32_t first, uint32_t second, std::string_view text, HubReplyCallback callback,
                   const void* context, bool matchContext);
    void PagerAction(uint8_t action, std::string_view text, uint32_t value = 0, std::string_view text2 = {},
                     std::string_view text3 = {});

protected:
    /// The link that these calls queue on.
    virtual HubCallsOwner& CallsOwner() const = 0;
    /// The port that the connection test under way checks; 0 while none is.
    uint32_t pendingTestPort = 0;

private:
    /// Whether an answer that changes the live lists also tells the user that they changed.
    enum class ListsNotice : uint8_t { kKeep, kTell };
    /// The answer to a request whose reply is a live update: read into the lists, or printed when refused.
    HubReplyCallback LiveListAnswer(ListsNotice notice);
    void Queue(std::unique_ptr<HubRequest> request) { CallsOwner().QueueCall(std::move(request)); }
    /// The forms of a text exchange that either goes through the local pager or is queued here.
    bool ExchangeTexts(HubMsg type, bool direct, uint32_t value, std::string_view s1, std::string_view s2, uint8_t b,
                       std::string_view s3, std::string_view s4, int32_t target, HubReplyCallback callback);
};

}  // namespace orvak
