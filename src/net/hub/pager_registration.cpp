// The registration of the user's pager with the hub: the listener that other pagers reach, the request that tells the
// hub its port, status and reachability, and the timers that renew it.

#include <memory>
#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_proxy_pager.h"
#include "net/hub/to_hub.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kPagerSet = ConfigSetEnum::kPager;
constexpr TimeValue kRetryDelay{30, 0};
constexpr uint32_t kRetriesBeforeNextAddress = 3;
constexpr int64_t kLearningSeconds = 1800;

}  // namespace

uint32_t WendaxClient::GetPagerStatusValue() const {
    if (proxy) return proxy->pagerStatus;
    return statusTimer.IsRunning() ? pagerStatus : 0;
}

uint32_t WendaxClient::IsPagerOpen() const {
    if (proxy) return proxy->pagerOpen;
    return listener ? listenerOpen : 0;
}

uint16_t WendaxClient::GetPagerPort() const {
    return listener ? listener->Port() : 0;
}

void WendaxClient::SetPagerReporting(bool on) {
    const bool wasOn = pagerReporting && on;
    pagerReporting = on;
    if (!on) return SetPagerListener(0, static_cast<uint8_t>(ReachabilitySetting()));
    if (!wasOn) RegisterPager();
}

void WendaxClient::WatchPagerSettings() {
    if (hasCallbacks) return;
    hasCallbacks = true;
    const CallbackOwner owner(static_cast<const ClassyCallbackCleanup*>(this));
    const auto watch = [this, owner](std::string_view key, std::function<void()> action) {
        auto callback = std::make_unique<ClassyCallback>([action](ClassyCallback&) { action(); }, owner);
        callback->keep = true;
        Config::Instance().AddWatcher(std::string(key), kPagerSet, std::move(callback));
    };
    watch(pager_setting::kPort, [this] {
        if (!listener) return;
        SetPagerListener(0, static_cast<uint8_t>(ReachabilitySetting()));
        RegisterPager();
    });
    watch(pager_setting::kUnreachable, [this] { ApplyReachabilityInterval(); });
    watch(pager_setting::kPager, [this] { RegisterPager(); });
    watch(pager_setting::kReportLocation, [this] {
        statusChanged = true;
        ReportStatus();
    });
}

void WendaxClient::RegisterPager() {
    if (session.userId < 0 && PagerStatusSetting() == PagerStatusValue::kOff) return;
    WatchPagerSettings();
    if (session.userId < 0) return;
    if (proxy) {
        proxy->SendRefreshSettings();
    } else if (pagerReporting) {
        pagerStatus = static_cast<uint32_t>(PagerStatusSetting());
        SetPagerListener(pagerStatus, static_cast<uint8_t>(ReachabilitySetting()));
    }
}

void WendaxClient::CloseListener() {
    listener.reset();
    listenerLink.reset();
    listenerOpen = 0;
}

void WendaxClient::SetPagerListener(uint32_t status, uint8_t reachability) {
    uint16_t port = 0;
    if (status != 0 && !listener) {
        listenerLink = MakeLink<WendaxPager>(static_cast<PagerListenerOwner*>(this));
        listener = std::make_unique<ServerSocket>(listenerLink.get());
        listenerOpen = status;
        port = listener->Open(PagerPortSetting());
        if (port == 0) return CloseListener();
    } else if (status != 0) {
        port = listener->Port();
        listenerOpen = status;
    } else if (listener) {
        port = listener->Port();
        CloseListener();
    } else {
        return;
    }
    if (!session.ready && status == 0 && CancelRequests(HubMsg::kPagerRegistration)) {
        while (CancelRequests(HubMsg::kPagerRegistration)) {
        }
        while (CancelRequests(HubMsg::kWorldStatus)) {
        }
        return RegistrationReply(hub_status::kOk, "");
    }
    to_hub::PagerRegistration registration{static_cast<uint8_t>(status), port, reachability, pagerStatusText, 0, {}};
    for (const ReportedProgram& program : reportedPrograms) {
        if (program.id > 0) registration.programs.push_back(program.id);
    }
    Enqueue(MakeHubRequest(std::move(registration), [this](int8_t replyStatus, std::string_view text) {
        RegistrationReply(replyStatus, text);
    }));
}

void WendaxClient::RegistrationReply(int8_t status, std::string_view text) {
    if (status < 1) {
        if (status < 0 && pagerStatus != 0 && !retryTimer.IsRunning()) {
            retryTimer.Start(kRetryDelay, TimerMode::kOneShot, [this] { RetryTick(); });
        }
        return;
    }
    const size_t lineEnd = text.find('\n');
    const std::string_view firstLine = text.substr(0, lineEnd);
    if (!idleNotify) {
        Registered(status);
        PagerStatus(IsPagerOpen(), firstLine);
    }
    if (lineEnd != std::string_view::npos) ParseLiveUpdate(std::string(text.substr(lineEnd + 1)));
    lists.MarkValid();
}

void WendaxClient::Registered(int8_t status) {
    registrationRetries = 0;
    retryTimer.Abort();
    if (!statusTimer.IsRunning()) {
        statusTimer.Start(statusInterval, TimerMode::kOneShot, [this] { StatusTick(); });
        ApplyReachabilityInterval();
    }
    if (status == hub_status::kOk) {
        statusChanged = statusChanged || hosting || proxy;
        const auto reachability = static_cast<uint32_t>(ReachabilitySetting());
        if (!statusTimerDue) {
            if (registeredAt == 0) {
                registeredAt = Now();
                return ReportStatus();
            }
            if (Now() - registeredAt > kLearningSeconds && pagerMessageCount != 0 && reachability != 0 &&
                !reachabilityLearned) {
                reachabilityLearned = true;
                SetUserConfig(pager_setting::kUnreachable, ReachabilityName(reachability - 1), kPagerSet);
                WriteConfig();
            }
        } else {
            statusTimerDue = false;
            registeredAt = 0;
            if (reachability != static_cast<uint32_t>(Reachability::kHigh)) {
                SetUserConfig(pager_setting::kUnreachable, ReachabilityName(static_cast<uint32_t>(Reachability::kHigh)),
                              kPagerSet);
                WriteConfig();
            }
            if (pagerStatus != 0) {
                RegisterPager();
                return ReportStatus();
            }
        }
    }
    ReportStatus();
}

void WendaxClient::StatusTick() {
    if (pagerStatus == 0 || retryTimer.IsRunning()) return;
    statusTimerDue = true;
    RegisterPager();
}

void WendaxClient::RetryTick() {
    if (pagerStatus == 0) return;
    if (++registrationRetries > kRetriesBeforeNextAddress) {
        registrationRetries = 0;
        if (!connection.DropAddressOrFetchPorts()) return;
    }
    RegisterPager();
}

void WendaxClient::ApplyReachabilityInterval() {
    statusInterval = StatusIntervalFor(ReachabilitySetting());
    if (statusTimer.IsRunning()) statusTimer.Adjust(statusInterval);
}

void WendaxClient::SetPagerStatusText(std::string_view text) {
    if (text == pagerStatusText) return;
    pagerStatusText = text;
    if (IsPagerOpen() != 0) RegisterPager();
}

}  // namespace orvak
