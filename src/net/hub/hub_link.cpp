// The hub link as an object: its life, the login it carries, its shutdown, and the session slots with a body of their
// own.

#include "net/hub/hub_link.h"
#include "net/hub/hub_link_views.h"
#include "net/hub/hub_settings.h"
#include "net/hub/non_interactive_hub_client.h"

#include <ctime>
#include <string>
#include <vector>

#include "net/hub/hub_process_state.h"
#include "net/hub/pagers/hub_proxy_pager.h"
#include "net/hub/port_request.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

/// "ada is live!", "ada, and bo are live!", "ada, bo, and cy are live!".
std::string LiveAlert(const std::vector<std::string>& names) {
    std::string text;
    for (size_t index = 0; index < names.size(); ++index) {
        if (index > 0) text += index + 1 == names.size() ? ", and " : ", ";
        text += names[index];
    }
    return text + (names.size() == 1 ? " is live!" : " are live!");
}

constexpr TimeValue kIdleTick{1, 0};
constexpr uint32_t kIdleTicksBeforeLogout = 10;

/// The requests that a shutdown drops while they are still unsent.
constexpr HubMsg kDroppedAtShutdown[] = {HubMsg::kWorldStatus,  HubMsg::kWorldListing,   HubMsg::kPagerRegistration,
                                         HubMsg::kNews,         HubMsg::kConnectionTest, HubMsg::kPagePoll,
                                         HubMsg::kSessionNotice};

}  // namespace

HubProcessState& HubProcess() {
    static HubProcessState state;
    return state;
}

WendaxClient::WendaxClient() : views(std::make_unique<PartViews>(*this)), connection(*views), presence(*views) {
    SetConnectTimeout(HubConnection::kConnectTimeout);
    connection.now = [this] { return Now(); };
}

WendaxClient::~WendaxClient() {
    requests.DropHeld();
    ClearLiveLists(false);
    presence.CloseListener();
    if (proxy) proxy->owner = nullptr;
    proxy.reset();
}

HubCallsOwner& WendaxClient::CallsOwner() const {
    return *views;
}

int64_t WendaxClient::Now() const {
    return wallClock ? wallClock() : static_cast<int64_t>(std::time(nullptr));
}

bool WendaxClient::IsBusy() const {
    return !requests.IsEmpty() || presence.Lingers();
}

bool WendaxClient::HubDown() {
    return HubProcess().longRetry || Config::Instance().IsHubDisabled();
}

void WendaxClient::SetHubType(uint8_t type) {
    HubProcess().hubType = type;
}

void WendaxClient::SetLogin(int32_t newUserId, uint32_t newSessionKey, uint8_t newLevel, std::string_view newKeyName,
                            std::string_view password, uint32_t passwordLevel, std::string_view newKeyText) {
    session.keyName = ToCkey(newKeyName);
    session.keyText = newKeyText;
    const bool userChanged = newUserId != session.userId;
    if (userChanged) {
        session.announceAnonymous = true;
        SetPagerListener(0, 0);
        ClearLiveLists(false);
        LoginStateChanged(1);
    }
    session.userId = newUserId;
    session.sessionKey = newSessionKey;
    session.level = newLevel;
    session.loggedIn = true;
    if (proxy) {
        proxy->SetSessionLogin(session.keyName, password, passwordLevel);
    } else if (!presence.RenewalArmed() || userChanged) {
        presence.Register();
    }
    ReportStatus();
}

void WendaxClient::Logout() {
    session.LogOut();
    ForgetWorld();
    presence.Forget();
    ClearLiveLists(false);
    LoginStateChanged(1);
}

void WendaxClient::StartIdleTimer() {
    if (!idleNotify || idleTimer.IsRunning()) return;
    idleNotify = false;
    idleTicks = 0;
    idleTimer.Start(kIdleTick, TimerMode::kPeriodic, [this] { RunIdleTick(); });
}

void WendaxClient::RunIdleTick() {
    if (session.passwordFailed) {
        while (CancelRequests(HubMsg::kPagerRegistration)) {
        }
        idleTicks = kIdleTicksBeforeLogout;
    }
    if (IsBusy() && ++idleTicks < kIdleTicksBeforeLogout) return;
    idleTimer.Abort();
    Logout();
    SessionEnded();
}

void WendaxClient::BeginShutdown() {
    idleNotify = true;
    presence.StopPolling();
    for (const HubMsg type : kDroppedAtShutdown) {
        while (CancelRequests(type)) {
        }
    }
    presence.Stop();
    proxyTimer.Abort();
    if (!proxy && hosting) Withdraw();
    SetPagerListener(0, static_cast<uint8_t>(ReachabilitySetting()));
    if (proxy) {
        Withdraw();
        proxy->owner = nullptr;
        proxy.reset();
    }
    if (idleNotify && !idleTimer.IsRunning()) StartIdleTimer();
}

void WendaxClient::ParseLiveUpdate(std::string_view text) {
    TraceCheckpoint();
    const RefPtr keepAlive(this);
    LiveUpdate(text);
    const LiveListEvents events{[this](std::string_view notice) { Puts(notice); }, [this] { ListsChanged(); }};
    const LiveUpdateOutcome outcome = lists.Apply(text, events);
    const auto& online = outcome.newlyOnline;
    if (!online.empty()) PagerAlert(LiveAlert(online), static_cast<int32_t>(online.size()));
    LoginStateChanged(outcome.setsChanged ? 1 : 0);
    if (lists.TakeBanListChange()) WriteConfig();
}

void WendaxClient::PartViews::PresenceAccepted(std::optional<std::string_view> statusLine,
                                               std::optional<std::string_view> liveUpdate) {
    if (statusLine) link.PagerStatus(link.presence.IsOpen(), *statusLine);
    if (liveUpdate) link.ParseLiveUpdate(std::string(*liveUpdate));
    link.lists.MarkValid();
}

void WendaxClient::LingerEnded() {
    Close();
    StartIdleTimer();
}

void NonInteractiveHubClient::Query(std::string_view, std::string_view, std::span<const std::string>,
                                    uint16_t defaultButton, uint8_t, ClassyCallback* callback) {
    if (callback) callback->Callback(defaultButton);
}

void NonInteractiveHubClient::Prompt(std::string_view, std::string_view, std::span<const std::string>,
                                     uint16_t defaultButton, ClassyCallback* callback) {
    if (callback) callback->Callback(defaultButton);
}

}  // namespace orvak
