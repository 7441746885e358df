#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/hub/hub_connection.h"
#include "net/hub/hub_request.h"
#include "net/hub/hub_session.h"
#include "net/hub/live/live_lists.h"
#include "net/hub/live/world_status.h"
#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/hub_messages.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/hub/pagers/pager_presence.h"
#include "net/hub/request_queue.h"
#include "net/hub/session_slots.h"
#include "net/links/client_socket.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {

/// The one connection of a program to the hub. It connects when a request is queued, sends the head of its queue once
/// the hub has accepted its hello, dispatches the hub's messages, keeps the live lists of friends, worlds and games,
/// carries the user's pager presence, reports a hosted world, and moves on to other addresses when the hub cannot be
/// reached.
///
/// Abstract: it reaches its user only through its session slots (`HubSessionSlots`), which the client, the server, the
/// pager and `NonInteractiveHubClient` fill. With no hub address set the hub is off: no socket is opened and every
/// request fails from a zero-delay timer. Event loop's thread only; the link takes no locks.
class WendaxClient : public ClientSocket, public HubSessionSlots {
public:
    using HubSessionSlots::DownloadProgress;

    WendaxClient();
    ~WendaxClient() override;

    // Life cycle.

    /// Whether requests are queued or the link lingers. A shutting-down owner waits for false.
    bool IsBusy() const;
    void BeginShutdown();
    void SetLogin(int32_t userId, uint32_t sessionKey, uint8_t level, std::string_view keyName,
                  std::string_view password, uint32_t passwordLevel, std::string_view keyText);
    void StartIdleTimer();
    /// While the long reconnect delay is in force, or the hub is off.
    static bool HubDown();
    /// The byte that the version answer carries, set by the client front end.
    static void SetHubType(uint8_t type);
    const HubSession& Session() const { return session; }
    /// Slot 22: the base body forgets the login, the world status and the lists.
    virtual void Logout();
    /// Seconds since 1970; the wall clock unless a test sets another.
    std::function<int64_t()> wallClock;

    // The queue.

    void Enqueue(std::unique_ptr<HubRequest> request);
    void EnqueueOrHold(std::unique_ptr<HubRequest> request);
    void ReleaseHeld();
    void SendNext();
    void SendHead();
    void CompleteRequest(int8_t status, std::string_view text);
    void PopRequest();
    /// The first unsent request of that type gets status -1. Whether there was one.
    bool CancelRequests(HubMsg type);
    /// Every queued request of that context keeps its place, and its answer is dropped.
    void CancelCallbacks(const void* context);
    void CancelHubInfoRequests();
    /// Unless `force`, nothing is queued while the head has the same type.
    void QueueMessage(const NetMsg& message, HubReplyCallback callback, const void* context, bool force,
                      bool sendComputerId);
    void DumpQueue() const { requests.Dump(); }
    const HubRequestQueue& Requests() const { return requests; }

    // The requests.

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
    void GetHubInfo(std::string_view hubPath, std::optional<std::string_view> extra, bool force,
                    HubReplyCallback callback);
    /// Asks for a file through `record`, which names the transfer and has an open file to receive it.
    void RequestInstallArchive(RefPtr<NetFile> record, HubReplyCallback callback, const void* context);
    void ChangeFriendList(std::string_view name, FriendListOp operation);
    void RequestNews();
    void RequestLiveGames(uint8_t what);
    void ChangeGameList(std::string_view hubPath, ListOp operation);
    void CloseWorld(uint32_t id);
    void ReportUserLeft(std::optional<std::string_view> keyName);
    void HubQuery(int32_t target, std::string_view first, uint16_t value, std::string_view second);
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

    // Messages.

    void HandleMsg(NetMsg& message) override;
    void SetSessionKey(uint32_t key);
    void SendHello();
    void SendVersion();
    void ShowNoticeOnce(std::string_view text);
    uint32_t PagerMessageCount() const { return pagerMessageCount; }

    // Live lists.

    /// Reads the hub's update into the lists, and tells the user who came online.
    void ParseLiveUpdate(std::string_view text);
    bool IsFriendOnline(std::string_view name) const { return lists.People().Has(name); }
    bool IsWorldOnline(std::string_view name) const { return lists.Worlds().Has(name); }
    void ClearLiveLists(bool keepLookups) { lists.Clear(keepLookups); }
    void ClearWorldLists() { lists.ClearWorlds(); }
    const LiveLists& Lists() const { return lists; }

    // The pager, the world and the hub's records.

    void SetPagerReporting(bool on) { presence.SetReporting(on); }
    void RegisterPager() { presence.Register(); }
    void SetPagerListener(uint32_t status, uint8_t level) { presence.SetListener(status, level); }
    void SetPagerStatusText(std::string_view text) { presence.SetStatusText(text); }
    void ApplyReachabilityInterval() { presence.ApplyReachabilityInterval(); }
    void PollPages() { presence.PollPages(); }
    uint32_t GetPagerStatusValue() const { return presence.StatusValue(); }
    uint32_t IsPagerOpen() const { return presence.IsOpen(); }
    uint16_t GetPagerPort() const { return presence.Port(); }
    TimeValue StatusInterval() const { return presence.StatusInterval(); }
    void SetWorldStatus(const WorldStatus& status, bool force);
    void ReportStatus();
    void RefreshHubInfoCache();
    void SetHosting(bool on) { hosting = on; }
    const WorldStatus& ReportedStatus() const { return world; }

    // The local pager.

    void ConnectToProxyPager(bool interactive);
    void StartProxyWatch();
    void ProxyWatch();
    bool PutsToPager(std::string_view first, std::string_view second, uint8_t flag);
    void SendUIAction(uint32_t action, uint32_t value, std::string_view text);
    bool CheckFriend(std::string_view keyName, uint16_t value, std::string_view text);
    HubProxyPager* Proxy() const { return proxy.get(); }
    /// The flag that the proxy link is created with.
    uint8_t pagerFlag = 0;

protected:
    using ClientSocket::DownloadProgress;
    void Connected() override;
    void Disconnected() override { Closed(); }
    void DownloadDone(NetFile& file) override { FileTransferDone(file); }

    /// The connection failed or closed.
    void Closed();
    void FileTransferDone(NetFile& file);

private:
    int64_t Now() const;
    /// Whether an answer that changes the live lists also tells the host that they changed.
    enum class ListsNotice : uint8_t { kKeep, kTell };
    /// The answer to a request whose reply is a live update: read into the lists, or printed when refused.
    HubReplyCallback LiveListAnswer(ListsNotice notice);
    void FailFromTimer();
    /// The link is being destroyed: its requests go unanswered.
    void Abandon();
    void AfterHeadDone();
    void ReportHeadFailure(const HubRequest& head);
    void RunIdleTick();
    void Withdraw();
    bool MayReport() const;
    void HubInfoRefreshed(int8_t status, std::string_view text);
    void CacheHubInfo(std::string_view text);
    void CheckNewsTime(const from_hub::NewsTimes& times);
    void WarnOfClockSkew(uint32_t hubTime);

    // Message handlers.
    void Dispatch(NetMsg& message);
    void OnAccessDenied(NetMsg& message);
    void OnKeyLevelChanged(NetMsg& message);
    void OnHello(NetMsg& message);
    void OnReply(NetMsg& message);
    void OnPagerUnreachable(NetMsg& message);
    void OnHubNotice(NetMsg& message);
    void OnKeyCreated(NetMsg& message);
    void OnComputerIdQuery(NetMsg& message);
    void OnHubMessage(NetMsg& message);
    void OnHelloAnswer(NetMsg& message);
    void OnLoginReply(NetMsg& message);
    void OnFilePacket(NetMsg& message);
    void OnLiveUpdate(NetMsg& message);
    void OnStatusInterval(NetMsg& message);
    void OnNewsTimes(NetMsg& message);
    void OnConnectionTest(NetMsg& message);
    void OnWebIdReply(NetMsg& message);
    void OnVersionQuery(NetMsg& message);
    void OnPages(NetMsg& message);
    void OnUnknown(NetMsg& message);
    void SendComputerId();
    void SendVersionAnswer(HubMsg type);
    void ResendHead();
    void CheckKeyLevel(uint8_t newLevel);

    // What the parts' views of the link (`PartViews`) pass on.
    void PortsUnavailable();
    void HubReachable(bool reachable);
    bool TakePagerMessage(NetMsg& message, std::string_view peerAddress);
    void PresenceAccepted(std::optional<std::string_view> statusLine, std::optional<std::string_view> liveUpdate);
    void ReportWorld(bool changed);
    void LingerEnded();
    /// The link to the local pager, made on first use.
    HubProxyPager& ProxyLink();

    struct PartViews;
    std::unique_ptr<PartViews> views;
    HubSession session;
    HubRequestQueue requests;
    HubConnection connection;
    LiveLists lists;
    PagerPresence presence;
    LinkPtr<HubProxyPager> proxy;

    uint32_t pagerMessageCount = 0;
    bool reconnectWanted = false;
    WorldStatus world;
    bool statusChanged = false;
    bool hosting = false;
    uint32_t pendingTestPort = 0;
    /// The ids of the worlds that this link opened while hosting, which the pager registration names.
    std::vector<uint32_t> reportedPrograms;
    bool idleNotify = false;
    uint32_t idleTicks = 0;
    GlobalTimer idleTimer;
    GlobalTimer proxyTimer;
    GlobalTimer failTimer;  ///< Fails the queue when the hub is off.
};

}  // namespace orvak
