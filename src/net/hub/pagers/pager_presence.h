#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/hub/hub_request.h"
#include "net/hub/hub_session.h"
#include "net/hub/pagers/pager_listener.h"
#include "net/links/server_socket.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {

class HubProxyPager;

/// What the pager's presence needs of the hub link that carries it.
class PagerPresenceOwner : public PagerListenerOwner {
public:
    virtual const HubSession& PresenceSession() const = 0;
    /// The link to the local pager, while there is one: the local pager then registers for the user.
    virtual HubProxyPager* PresenceProxy() const = 0;
    virtual void QueuePresenceRequest(std::unique_ptr<HubRequest> request) = 0;
    /// Cancels the first unsent request of that type. Whether there was one.
    virtual bool CancelPresenceRequest(HubMsg type) = 0;
    virtual bool HasQueued(HubMsg type) const = 0;
    virtual bool QueueIsEmpty() const = 0;
    /// The hub took the registration: the user is told `statusLine`, and `liveUpdate`, when there, fills the lists.
    virtual void PresenceAccepted(std::optional<std::string_view> statusLine,
                                  std::optional<std::string_view> liveUpdate) = 0;
    /// Reports the world's status; `changed` marks it changed first.
    virtual void ReportWorld(bool changed) = 0;
    /// Whether the link hosts a world or speaks through the local pager: a registration then reports it again.
    virtual bool ReportsAWorld() const = 0;
    /// The ids of the programs whose worlds the registration names.
    virtual std::vector<uint32_t> ReportedPrograms() const = 0;
    /// While the owner is shutting down, an answer to the registration only fills the lists.
    virtual bool ShuttingDown() const = 0;
    virtual uint32_t PagerMessageCount() const = 0;
    /// Gives up the hub's address after repeated failures. Whether another one is there to use now.
    virtual bool DropHubAddress() = 0;
    /// The time that the link lingered for a page poll is over and nothing else is queued.
    virtual void LingerEnded() = 0;
    /// Seconds since 1970, the link's clock.
    virtual int64_t PresenceClock() const = 0;

protected:
    ~PagerPresenceOwner() = default;
};

/// The user's pager as the hub knows it: the listener that other pagers reach, the registration that tells the hub its
/// port, status and reachability, the timers that renew it, and the page poll that keeps a logged-in link open for a
/// while after its queue ran dry. Owned by its hub link; event loop's thread only.
class PagerPresence : private ClassyCallbackCleanup {
public:
    explicit PagerPresence(PagerPresenceOwner& owner) : owner(owner) {}
    ~PagerPresence();
    PagerPresence(const PagerPresence&) = delete;
    PagerPresence& operator=(const PagerPresence&) = delete;

    // Registration.

    void SetReporting(bool on);
    void Register();
    /// Opens the listener for a nonzero `status` (or keeps it), or closes it, and tells the hub.
    void SetListener(uint32_t status, uint8_t reachability);
    void SetStatusText(std::string_view text);
    void ApplyReachabilityInterval();
    /// The hub sets the interval of the status renewal.
    void SetStatusInterval(int32_t seconds);
    /// The hub could not reach the listener: reachability drops to its highest level, and a pager that is on
    /// registers again.
    void HubCannotReach();
    void CloseListener();
    /// The link shuts down or logs out: the renewals stop.
    void Stop();
    void Forget();

    uint32_t StatusValue() const;
    uint32_t IsOpen() const;
    uint16_t Port() const;
    /// The listener's port while it is open, else 0.
    uint32_t OpenPort() const { return IsOpen() != 0 ? Port() : 0; }
    bool HasListener() const { return listener != nullptr; }
    bool ListenerOpen() const { return listener && listenerOpen != 0; }
    bool RenewalArmed() const { return statusTimer.IsRunning(); }
    TimeValue StatusInterval() const { return statusInterval; }

    // Page polling.

    void PollPages();
    bool Lingers() const { return lingerTimer.IsRunning(); }
    void StopLinger() { lingerTimer.Abort(); }
    /// The connection closed: a poll that was lingering starts again a little later.
    void ConnectionClosed();
    /// The hub accepted the link's hello: a poll that was cut off starts again.
    void SessionReady();
    void StopPolling();

private:
    void WatchSettings();
    void RegistrationReply(int8_t status, std::string_view text);
    void Registered(int8_t status);
    void StatusTick();
    void RetryTick();

    void QueuePagePoll();
    void LingerEnd();
    void PollTick();
    void PagePollReply(int8_t status, std::string_view text);
    bool PollingPaused() const;

    PagerPresenceOwner& owner;

    LinkPtr<WendaxPager> listenerLink;
    std::unique_ptr<ServerSocket> listener;
    uint32_t status = 0;
    uint32_t listenerOpen = 0;
    std::string statusText;
    bool reporting = false;
    bool watching = false;

    TimeValue statusInterval{600, 0};
    GlobalTimer statusTimer;
    bool statusTimerDue = false;
    GlobalTimer retryTimer;
    uint32_t retries = 0;
    int64_t registeredAt = 0;
    bool reachabilityLearned = false;

    GlobalTimer lingerTimer;
    bool restartPoll = false;
    int64_t nextPollTime = 0;
};

}  // namespace orvak
