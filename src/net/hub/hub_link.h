#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/hub/from_hub.h"
#include "net/hub/hub_connection.h"
#include "net/hub/hub_messages.h"
#include "net/hub/hub_proxy_pager.h"
#include "net/hub/hub_request.h"
#include "net/hub/hub_session.h"
#include "net/hub/hub_settings.h"
#include "net/hub/live_lists.h"
#include "net/hub/pager_listener.h"
#include "net/hub/request_queue.h"
#include "net/hub/session_slots.h"
#include "net/hub/world_status.h"
#include "net/links/client_socket.h"
#include "net/links/server_socket.h"
#include "utils/containers/sorted_string_map.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/global_timer.h"
#include "utils/settings/hub_address.h"

namespace orvak {

/// The one connection of a program to the hub. It connects when a request is queued, sends the head of its queue once
/// the hub has accepted its hello, dispatches the hub's messages, keeps the live lists of friends, worlds and games,
/// registers the pager, reports a hosted world, and moves on to other addresses when the hub cannot be reached.
///
/// Abstract: it reaches its user only through its session slots (`HubSessionSlots`), which the client, the server, the
/// pager and `NonInteractiveHubClient` fill. With no hub address set the hub is off: no socket is opened and every
/// request fails from a zero-delay timer. Event loop's thread only; the link takes no locks.
class WendaxClient : public ClientSocket,
                     public HubSessionSlots,
                     private HubConnectionOwner,
                     private ProxyPagerOwner,
                     private PagerListenerOwner {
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
    void PollPages();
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

    void SetPagerReporting(bool on);
    void RegisterPager();
    void SetPagerListener(uint32_t status, uint8_t level);
    void SetPagerStatusText(std::string_view text);
    void ApplyReachabilityInterval();
    void SetWorldStatus(const WorldStatus& status, bool force);
    void ReportStatus();
    void RefreshHubInfoCache();
    uint32_t GetPagerStatusValue() const;
    uint32_t IsPagerOpen() const;
    uint16_t GetPagerPort() const;
    void SetHosting(bool on) { hosting = on; }
    const WorldStatus& ReportedStatus() const { return world; }
    TimeValue StatusInterval() const { return statusInterval; }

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

    /// Seconds since 1970; the wall clock unless a test sets another.
    std::function<int64_t()> wallClock;

    /// Slot 22: the base body forgets the login, the world status and the lists.
    virtual void Logout();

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
    void AfterHeadDone();
    void ReportHeadFailure(const HubRequest& head);
    void RunIdleTick();
    void Withdraw();

    // Linger and page polling.
    void LingerEnd();
    void PollTick();
    void PagePollReply(int8_t status, std::string_view text);
    void QueuePagePoll();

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

    // Registration and status.
    void RegistrationReply(int8_t status, std::string_view text);
    void Registered(int8_t status);
    void StatusTick();
    void RetryTick();
    void WatchPagerSettings();
    bool MayReport() const;
    void CheckNewsTime(const from_hub::NewsTimes& times);
    void WarnOfClockSkew(uint32_t hubTime);
    /// The pager listener's port while it is open, else 0.
    uint32_t OpenPagerPort() const;
    void HubInfoRefreshed(int8_t status, std::string_view text);
    void CacheHubInfo(std::string_view text);
    void CloseListener();

    // The parts' narrow views of the link.
    ClientSocket& Socket() override { return *this; }
    void PortsUnavailable() override;
    void HubReachable(bool reachable) override;
    uint8_t ProxyFlag() const override { return pagerFlag; }
    void ProxyConnected() override { StartProxyWatch(); }
    bool ProxyGuestFallback() override { return UseGuestIdentity() != 0; }
    void ProxyKey(std::string_view key, std::string_view password, uint8_t level) override {
        UseProxyKey(key, password, level);
    }
    void ProxyLiveUpdate(std::string_view text) override { ParseLiveUpdate(std::string(text)); }
    void ProxyHubText(std::string_view text, uint8_t flag) override { HubText(-1, text, flag); }
    HubConnection& ProxyConnection() override { return connection; }
    bool TakePagerMessage(NetMsg& message, std::string_view peerAddress) override;
    /// The link to the local pager, made on first use.
    HubProxyPager& ProxyLink();

    HubSession session;
    uint32_t pagerMessageCount = 0;
    bool pagerReporting = false;

    LiveLists lists;
    bool statusChanged = false;

    WorldStatus world;
    bool hosting = false;
    uint32_t pendingTestPort = 0;

    struct ReportedProgram {
        uint32_t id;
        int64_t time;
    };
    std::vector<ReportedProgram> reportedPrograms;
    uint32_t registrationRetries = 0;

    bool restartPoll = false;
    int64_t nextPollTime = 0;
    GlobalTimer lingerTimer;

    HubConnection connection{*this};
    bool reconnectWanted = false;

    uint32_t pagerStatus = 0;
    uint32_t listenerOpen = 0;
    bool hasCallbacks = false;
    bool statusTimerDue = false;
    bool reachabilityLearned = false;

    TimeValue statusInterval{600, 0};
    int64_t registeredAt = 0;
    GlobalTimer retryTimer;
    GlobalTimer statusTimer;
    GlobalTimer proxyTimer;

    std::string pagerStatusText;

    HubRequestQueue requests;

    LinkPtr<WendaxPager> listenerLink;
    std::unique_ptr<ServerSocket> listener;

    bool idleNotify = false;
    uint32_t idleTicks = 0;
    GlobalTimer idleTimer;

    GlobalTimer failTimer;  ///< Fails the queue when the hub is off.

    LinkPtr<HubProxyPager> proxy;
};

/// A hub link that answers every question with its default and shows nothing: the server's own, for listings and
/// login checks.
class NonInteractiveHubClient : public WendaxClient {
public:
    void Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
               uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) override;
    void Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                uint16_t defaultButton, ClassyCallback* callback) override;
    void Puts(std::string_view) override {}
    void KeyCreated(int8_t, std::string_view, std::string_view) override {}
    void HubMessage(std::string_view, std::string_view, std::string_view, int64_t) override {}
    void AskPassword(std::string_view, uint32_t) override {}
    void LoginReply(int8_t, std::string_view, std::string_view) override {}
    void WebIdReply(int8_t, std::string_view, std::optional<std::string_view>, uint8_t) override {}
    bool SystemUpgradeReady(std::string_view, std::string_view) override { return false; }
};

}  // namespace orvak
