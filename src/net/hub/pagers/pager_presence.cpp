// The registration of the user's pager with the hub: the listener that other pagers reach, the request that tells the
// hub its port, status and reachability, and the timers that renew it.

#include "net/hub/pagers/pager_presence.h"

#include <functional>
#include <memory>
#include <string>

#include "net/hub/hub_settings.h"
#include "net/hub/messages/to_hub.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kPagerSet = ConfigSetEnum::kPager;
constexpr TimeValue kRetryDelay{30, 0};
constexpr uint32_t kRetriesBeforeNextAddress = 3;
constexpr int64_t kLearningSeconds = 1800;

uint8_t CurrentReachability() {
    return static_cast<uint8_t>(ReachabilitySetting());
}

void SaveReachability(uint32_t level) {
    SetUserConfig(pager_setting::kUnreachable, ReachabilityName(level), kPagerSet);
    WriteConfig();
}

}  // namespace

PagerPresence::~PagerPresence() {
    CloseListener();
}

uint32_t PagerPresence::StatusValue() const {
    if (const HubProxyPager* proxy = owner.PresenceProxy()) return proxy->pagerStatus;
    return statusTimer.IsRunning() ? status : 0;
}

uint32_t PagerPresence::IsOpen() const {
    if (const HubProxyPager* proxy = owner.PresenceProxy()) return proxy->pagerOpen;
    return listener ? listenerOpen : 0;
}

uint16_t PagerPresence::Port() const {
    return listener ? listener->Port() : 0;
}

void PagerPresence::SetReporting(bool on) {
    const bool wasOn = reporting && on;
    reporting = on;
    if (!on) return SetListener(0, CurrentReachability());
    if (!wasOn) Register();
}

void PagerPresence::WatchSettings() {
    if (watching) return;
    watching = true;
    const CallbackOwner callbackOwner(static_cast<const ClassyCallbackCleanup*>(this));
    const auto watch = [callbackOwner](std::string_view key, std::function<void()> action) {
        auto callback = std::make_unique<ClassyCallback>([action](ClassyCallback&) { action(); }, callbackOwner);
        callback->keep = true;
        Config::Instance().AddWatcher(std::string(key), kPagerSet, std::move(callback));
    };
    watch(pager_setting::kPort, [this] {
        if (!listener) return;
        SetListener(0, CurrentReachability());
        Register();
    });
    watch(pager_setting::kUnreachable, [this] { ApplyReachabilityInterval(); });
    watch(pager_setting::kPager, [this] { Register(); });
    watch(pager_setting::kReportLocation, [this] { owner.ReportWorld(/*changed=*/true); });
}

void PagerPresence::Register() {
    const HubSession& session = owner.PresenceSession();
    if (session.userId < 0 && PagerStatusSetting() == PagerStatusValue::kOff) return;
    WatchSettings();
    if (session.userId < 0) return;
    if (HubProxyPager* proxy = owner.PresenceProxy()) {
        proxy->SendRefreshSettings();
    } else if (reporting) {
        status = static_cast<uint32_t>(PagerStatusSetting());
        SetListener(status, CurrentReachability());
    }
}

void PagerPresence::CloseListener() {
    listener.reset();
    listenerLink.reset();
    listenerOpen = 0;
}

void PagerPresence::SetListener(uint32_t newStatus, uint8_t reachability) {
    uint16_t port = 0;
    if (newStatus != 0 && !listener) {
        listenerLink = MakeLink<WendaxPager>(static_cast<PagerListenerOwner*>(&owner));
        listener = std::make_unique<ServerSocket>(listenerLink.get());
        listenerOpen = newStatus;
        port = listener->Open(PagerPortSetting());
        if (port == 0) return CloseListener();
    } else if (newStatus != 0) {
        port = listener->Port();
        listenerOpen = newStatus;
    } else if (listener) {
        port = listener->Port();
        CloseListener();
    } else {
        return;
    }
    if (!owner.PresenceSession().ready && newStatus == 0 && owner.CancelPresenceRequest(HubMsg::kPagerRegistration)) {
        while (owner.CancelPresenceRequest(HubMsg::kPagerRegistration)) {
        }
        while (owner.CancelPresenceRequest(HubMsg::kWorldStatus)) {
        }
        return RegistrationReply(hub_status::kOk, "");
    }
    to_hub::PagerRegistration registration{static_cast<uint8_t>(newStatus), port, reachability, statusText, 0, {}};
    for (const uint32_t program : owner.ReportedPrograms()) {
        if (program > 0) registration.programs.push_back(program);
    }
    owner.QueuePresenceRequest(
        MakeHubRequest(std::move(registration),
                       [this](int8_t replyStatus, std::string_view text) { RegistrationReply(replyStatus, text); }));
}

void PagerPresence::RegistrationReply(int8_t replyStatus, std::string_view text) {
    if (replyStatus < 1) {
        if (replyStatus < 0 && status != 0 && !retryTimer.IsRunning()) {
            retryTimer.Start(kRetryDelay, TimerMode::kOneShot, [this] { RetryTick(); });
        }
        return;
    }
    const size_t lineEnd = text.find('\n');
    std::optional<std::string_view> statusLine;
    if (!owner.ShuttingDown()) {
        Registered(replyStatus);
        statusLine = text.substr(0, lineEnd);
    }
    std::optional<std::string_view> update;
    if (lineEnd != std::string_view::npos) update = text.substr(lineEnd + 1);
    owner.PresenceAccepted(statusLine, update);
}

void PagerPresence::Registered(int8_t replyStatus) {
    retries = 0;
    retryTimer.Abort();
    if (!statusTimer.IsRunning()) {
        statusTimer.Start(statusInterval, TimerMode::kOneShot, [this] { StatusTick(); });
        ApplyReachabilityInterval();
    }
    if (replyStatus != hub_status::kOk) return owner.ReportWorld(/*changed=*/false);
    const bool changed = owner.ReportsAWorld();
    const auto reachability = static_cast<uint32_t>(ReachabilitySetting());
    if (!statusTimerDue) {
        if (registeredAt == 0) {
            registeredAt = owner.PresenceClock();
            return owner.ReportWorld(changed);
        }
        // A pager that has been paged for a while after registering is reachable: it may renew less often.
        if (owner.PresenceClock() - registeredAt > kLearningSeconds && owner.PagerMessageCount() != 0 &&
            reachability != 0 && !reachabilityLearned) {
            reachabilityLearned = true;
            SaveReachability(reachability - 1);
        }
        return owner.ReportWorld(changed);
    }
    statusTimerDue = false;
    registeredAt = 0;
    if (reachability != static_cast<uint32_t>(Reachability::kHigh)) {
        SaveReachability(static_cast<uint32_t>(Reachability::kHigh));
    }
    if (status != 0) Register();
    owner.ReportWorld(changed);
}

void PagerPresence::StatusTick() {
    if (status == 0 || retryTimer.IsRunning()) return;
    statusTimerDue = true;
    Register();
}

void PagerPresence::RetryTick() {
    if (status == 0) return;
    if (++retries > kRetriesBeforeNextAddress) {
        retries = 0;
        if (!owner.DropHubAddress()) return;
    }
    Register();
}

void PagerPresence::ApplyReachabilityInterval() {
    statusInterval = StatusIntervalFor(ReachabilitySetting());
    if (statusTimer.IsRunning()) statusTimer.Adjust(statusInterval);
}

void PagerPresence::SetStatusInterval(int32_t seconds) {
    statusInterval = TimeValue(seconds, 0);
    if (statusTimer.IsRunning()) {
        statusTimer.Adjust(statusInterval);
    } else {
        statusTimer.Start(statusInterval, TimerMode::kOneShot, [this] { StatusTick(); });
    }
}

void PagerPresence::HubCannotReach() {
    if (ReachabilitySetting() != Reachability::kHigh) SaveReachability(static_cast<uint32_t>(Reachability::kHigh));
    if (status != 0) Register();
}

void PagerPresence::SetStatusText(std::string_view text) {
    if (text == statusText) return;
    statusText = text;
    if (IsOpen() != 0) Register();
}

void PagerPresence::Stop() {
    StopPolling();
    retryTimer.Abort();
    statusTimer.Abort();
    status = 0;
}

void PagerPresence::Forget() {
    StopPolling();
    statusTimerDue = false;
    reporting = false;
    statusTimer.Abort();
}

}  // namespace orvak
