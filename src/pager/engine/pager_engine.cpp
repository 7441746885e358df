#include "pager/engine/pager_engine.h"

#include <ctime>
#include <string>

#include "api/zalk_pager.h"
#include "net/install/hub_installer.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"

namespace orvak::pager {
namespace {

constexpr TimeValue kSweepInterval{30, 0};
constexpr int64_t kProgramLifetimeSeconds = 60;
constexpr std::string_view kConnectionFailed = "Connection failed.\n";

/// The one bit of a query's flags that the front end is given.
constexpr uint8_t kQueryFrontEndFlag = 0x01;

/// A hub exchange's answer text: nothing for a failure.
std::optional<std::string> ExchangeAnswerText(int8_t status, std::string_view text) {
    return status < 0 ? std::nullopt : std::optional(std::string(text));
}

std::string_view DefaultOf(std::span<const std::string> buttons, uint16_t index) {
    return index < buttons.size() ? std::string_view(buttons[index]) : std::string_view();
}

}  // namespace

ZalkPagerEngine::ZalkPagerEngine(ZalkPager* owner)
    : facade(owner),
      server(std::make_unique<ZalkPagerServerSocket>(*this)),
      installer(std::make_unique<HubInstaller>(*this)) {
    const CallbackOwner callbackOwner(static_cast<const ClassyCallbackCleanup*>(this));
    for (const ConfigSetEnum set : {ConfigSetEnum::kMyHub, ConfigSetEnum::kHub}) {
        auto callback = std::make_unique<ClassyCallback>([this](ClassyCallback&) { ConfigChanged(); }, callbackOwner);
        callback->keep = true;
        Config::Instance().AddWatcher(std::nullopt, set, std::move(callback));
    }
}

ZalkPagerEngine::~ZalkPagerEngine() {
    ZalkPagerEngine::Logout();
    installer.reset();
    server.reset();
    sweepTimer.Abort();
    ClassyCallback::DeletingObject(static_cast<const ClassyCallbackCleanup*>(this));
}

void ZalkPagerEngine::Start() {
    if (!server->Open()) InternalBugPrinter("Failed to open server port!\n");
    SetPagerReporting(true);
}

void ZalkPagerEngine::ConfigChanged() {
    if (facade) facade->InstalledGamesChanged_PIO();
}

std::string ZalkPagerEngine::FetchPasswordField() {
    return GetConfig(engine_setting::kFetchPasswordField, engine_setting::kFetchPasswordFieldDefault,
                     ConfigSetEnum::kPager);
}

// The programs of this machine.

void ZalkPagerEngine::UIAction(int32_t linkIndex, uint32_t action, uint32_t value, std::string_view text) {
    if (server) server->SendUIAction(linkIndex, {action, value, std::string(text)});
}

void ZalkPagerEngine::ShowSysDialog(int32_t linkIndex) {
    if (server) server->SendShowSysDialog(linkIndex);
}

void ZalkPagerEngine::FillConnectionContents(ConnectionContents& record) {
    record.Clear();
    if (!server) return;
    record.listsValid = Lists().IsValid();
    server->PurgeDeadLinks();
    for (LinkIndex index = 0; index < server->LinkCount(); ++index) {
        const ProxyPagerSClient* link = server->Program(index);
        if (!link || link->Report().t3.empty()) continue;
        const LocationReport& report = link->Report();
        record.items.push_back({report.t7, report.t1, report.t3, report.t2, report.t4, report.t6, index, report.n8});
    }
}

int64_t ZalkPagerEngine::WallNow() const {
    return wallClock ? wallClock() : static_cast<int64_t>(std::time(nullptr));
}

void ZalkPagerEngine::TouchProgram(uint32_t id) {
    const int64_t now = WallNow();
    ProgramEntry* entry = nullptr;
    for (ProgramEntry& program : programs) {
        if (program.id == id) {
            entry = &program;
            break;
        }
        if (program.id == 0) entry = &program;
    }
    if (!entry) entry = &programs.emplace_back();
    *entry = {id, now};
    if (!sweepTimer.IsRunning())
        sweepTimer.Start(kSweepInterval, TimerMode::kAfterEachRun, [this] { SweepPrograms(); });
}

void ZalkPagerEngine::ForgetProgram(uint32_t id) {
    for (ProgramEntry& program : programs) {
        if (program.id == id) program.id = 0;
    }
}

void ZalkPagerEngine::SweepPrograms() {
    const int64_t now = WallNow();
    for (ProgramEntry& program : programs) {
        if (now - program.time >= kProgramLifetimeSeconds) program.id = 0;
    }
}

void ZalkPagerEngine::ConnectionFailed(std::string_view text) {
    if (facade) facade->Puts_PIO(text.empty() ? kConnectionFailed : text);
}

// The session slots that pass things on.

void ZalkPagerEngine::SessionEnded() {
    if (facade) facade->HubSessionEnded_PIO();
}

void ZalkPagerEngine::Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                            uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) {
    const std::string_view defaultText = DefaultOf(buttons, defaultButton);
    if (!facade) {
        if (callback) callback->Callback(QXString(defaultText));
        return;
    }
    if (buttons.empty()) return facade->Query_PIO(title, text, defaultText, flags & kQueryFrontEndFlag, callback);
    facade->QueryList_PIO(title, text, defaultText, buttons, callback);
}

void ZalkPagerEngine::HubText(int32_t target, std::string_view text, uint8_t flag) {
    if (server && target >= 0) return server->SendHubText(target, text, flag);
    WendaxClient::HubText(target, text, flag);
}

void ZalkPagerEngine::Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                             uint16_t defaultButton, ClassyCallback* callback) {
    const std::string_view defaultText = DefaultOf(buttons, defaultButton);
    if (!facade) {
        if (callback) callback->Callback(QXString(defaultText));
        return;
    }
    facade->Prompt_PIO(text, title, buttons, defaultText, callback);
}

void ZalkPagerEngine::Puts(std::string_view text) {
    if (facade) facade->Puts_PIO(text);
}

void ZalkPagerEngine::HubMessage(std::string_view s1, std::string_view s2, std::string_view s3, int64_t number) {
    PollPages();
    if (facade) facade->HubMessage_PIO(s1, s2, s3, number);
}

void ZalkPagerEngine::InstallStarted(uint32_t id, std::string_view title, int32_t length) {
    if (facade) facade->InstallStarted_PIO(id, title, length);
}

void ZalkPagerEngine::DownloadProgress(uint32_t id, uint32_t a, uint32_t b, uint32_t c) {
    if (facade) facade->DownloadProgress_PIO(id, a, b, c);
}

void ZalkPagerEngine::DownloadFinished(uint32_t id, bool ok) {
    if (facade) facade->DownloadFinished_PIO(id, ok);
}

void ZalkPagerEngine::InstallProgress(std::string_view hubPath, uint32_t id, uint32_t done, uint32_t total,
                                      int8_t state) {
    if (facade) facade->InstallProgress_PIO(hubPath, id, done, total, state);
}

bool ZalkPagerEngine::SystemUpgradeReady(std::string_view folder, std::string_view hubPath) {
    if (!facade) return false;
    facade->RunSystemUpgrade_PIO(folder, hubPath);
    return true;
}

void ZalkPagerEngine::LoginStateChanged(uint8_t changed) {
    if (facade) facade->LoginStateChanged_PIO(changed != 0);
}

void ZalkPagerEngine::ListsChanged() {
    if (facade) facade->ListsChanged_PIO();
}

void ZalkPagerEngine::PagerPolicy(std::string_view text) {
    pagerPolicy = std::string(text);
    if (facade) facade->PagerPolicy_PIO(text);
}

void ZalkPagerEngine::PagerAlert(std::string_view text, int32_t count) {
    if (facade) facade->PagerAlert_PIO(text, count);
}

void ZalkPagerEngine::PagerStatus(uint32_t open, std::string_view text) {
    if (server) {
        server->SetStatus(static_cast<uint8_t>(open), static_cast<uint8_t>(GetPagerStatusValue()), GetPagerPort());
    }
    if (facade) facade->PagerStatusChanged_PIO(open, text);
}

void ZalkPagerEngine::LiveUpdate(std::string_view text) {
    if (server) server->BroadcastLiveUpdate(text);
}

void ZalkPagerEngine::HubQueryReply(int32_t target, std::string_view text, bool ok) {
    if (server) server->AnswerFriendCheck(target, text, ok);
}

void ZalkPagerEngine::HubInfoExchangeReply(int32_t target, uint32_t value, std::string_view text, int8_t status,
                                           uint8_t b) {
    if (!server) return;
    server->SendHubExchangeAnswer(ProxyMsg::kHubInfoExchange, target,
                                  {value, status, b, ExchangeAnswerText(status, text)});
}

void ZalkPagerEngine::MedalActionReply(int32_t target, uint32_t value, std::string_view text, int8_t status) {
    if (!server) return;
    server->SendHubExchangeAnswer(ProxyMsg::kMedalAction, target, {value, status, 0, ExchangeAnswerText(status, text)});
}

void ZalkPagerEngine::PagerSessionReply(std::string_view text) {
    if (facade) facade->LeavePagerSessionOpen_PIO(text);
}

void ZalkPagerEngine::HubConnected(uint8_t unreachable) {
    if (server) server->BroadcastHubState(unreachable);
}

void ZalkPagerEngine::PagerChatReceived(uint8_t kind, std::string_view name, uint32_t hubTime, uint32_t value,
                                        std::span<const PageEntry> entries) {
    if (!facade) return;
    PagerChat chat{hubTime, value, name, {}};
    chat.items.reserve(entries.size());
    for (const PageEntry& entry : entries) {
        const std::string_view sender = entry.sender ? std::string_view(*entry.sender)
                                        : keyName    ? std::string_view(*keyName)
                                                     : std::string_view();
        const std::optional<std::string_view> location =
            entry.location ? std::optional<std::string_view>(*entry.location) : std::nullopt;
        chat.items.push_back({entry.localTime, sender, location, entry.body});
    }
    facade->PagerAction_PIO(kind, chat);
}

void ZalkPagerEngine::HubNewsReceived() {
    if (facade) facade->HubNews_PIO(Session().newsText, !Session().newsShown);
}

}  // namespace orvak::pager
