#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/hub/hub_connection.h"
#include "net/hub/hub_pager_calls.h"
#include "net/hub/hub_request_calls.h"
#include "net/hub/hub_session.h"
#include "net/hub/live/live_lists.h"
#include "net/hub/messages/hub_messages.h"
#include "net/hub/pagers/pager_presence.h"
#include "net/hub/request_queue.h"
#include "net/links/client_socket.h"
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
///
/// Its calls are its bases': the requests (`HubRequestCalls`) and the pager and hosted world (`HubPagerCalls`); the
/// hub's messages are answered by `MessageHandlers` (hub_dispatch.h), and `PartViews` answers what the parts ask of it.
class WendaxClient : public ClientSocket, public HubRequestCalls, public HubPagerCalls {
public:
    using HubRequestCalls::DownloadProgress;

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
    /// Every queued request whose callback is `function` and whose context is `context` keeps its place, and its
    /// answer is dropped.
    void CancelCallbacks(HubReplyFunction function, const void* context);
    void CancelHubInfoRequests();
    /// Unless `force`, nothing is queued while the head has the same type.
    void QueueMessage(const NetMsg& message, HubReplyCallback callback, const void* context, bool force,
                      bool sendComputerId);
    void DumpQueue() const { requests.Dump(); }
    const HubRequestQueue& Requests() const { return requests; }

    // Messages.

    void HandleMsg(NetMsg& message) override;
    /// Sends the hello anew under `key`.
    void SetSessionKey(uint32_t key);
    /// The messages that pager links have handed to the link.
    uint32_t PagerMessageCount() const { return pagerMessageCount; }
    /// The messages that the hub has sent, counted from the link's start: a caller that waits on the hub compares two
    /// counts to learn whether it has heard from it meanwhile.
    uint32_t MessagesHeard() const { return messagesHeard; }

    // Live lists.

    /// Reads the hub's update into the lists, and tells the user who came online.
    void ParseLiveUpdate(std::string_view text);
    bool IsFriendOnline(std::string_view name) const { return lists.People().Has(name); }
    bool IsWorldOnline(std::string_view name) const { return lists.Worlds().Has(name); }
    void ClearLiveLists(bool keepLookups) { lists.Clear(keepLookups); }
    void ClearWorldLists() { lists.ClearWorlds(); }
    const LiveLists& Lists() const { return lists; }

    // The hub's records.

    void RefreshHubInfoCache();

protected:
    using ClientSocket::DownloadProgress;
    void Connected() override;
    void Disconnected() override { Closed(); }
    void DownloadDone(NetFile& file) override { FileTransferDone(file); }

    /// The connection failed or closed.
    void Closed();
    void EndRequestsOfClosedLink();
    void FileTransferDone(NetFile& file);

private:
    int64_t Now() const;
    void FailFromTimer();
    /// The link is being destroyed: its requests go unanswered.
    void Abandon();
    void AfterHeadDone();
    void ReportHeadFailure(const HubRequest& head);
    void RunIdleTick();
    void HubInfoRefreshed(int8_t status, std::string_view text);
    void CacheHubInfo(std::string_view text);
    void LingerEnded();
    HubCallsOwner& CallsOwner() const override;

    struct PartViews;
    struct MessageHandlers;
    std::unique_ptr<PartViews> views;
    HubSession session;
    HubRequestQueue requests;
    HubConnection connection;
    LiveLists lists;
    PagerPresence presence;

    uint32_t pagerMessageCount = 0;
    uint32_t messagesHeard = 0;
    bool reconnectWanted = false;
    bool closing = false;  ///< `Closed` is ending the requests; a call from inside it only asks it to go on.
    bool closeAgain = false;
    bool idleNotify = false;
    uint32_t idleTicks = 0;
    GlobalTimer idleTimer;
    GlobalTimer failTimer;  ///< Fails the queue when the hub is off.
};

}  // namespace orvak
