#include "api/zalk_pager.h"

#include <algorithm>
#include <set>
#include <string>

#include "net/hub/hub_settings.h"
#include "net/install/hub_installer.h"
#include "net/keys/key_data.h"
#include "net/keys/key_file.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "pager/engine/installation_contents.h"
#include "pager/engine/pager_engine.h"
#include "pager/hub_cache/local_db.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

using pager::ZalkPagerEngine;

namespace {

constexpr std::string_view kGuestKey = "guest";

/// The words of the pager status, by its value.
constexpr std::string_view kPagerStatusWords[] = {"off", "on", "private", "invisible"};

std::string_view PagerStatusWord(uint32_t value) {
    return value < std::size(kPagerStatusWords) ? kPagerStatusWords[value] : kPagerStatusWords[0];
}

PwordCryptLevel AsLevel(PagerPasswordLevel level) {
    return static_cast<PwordCryptLevel>(level);
}

PagerContentsItem ItemOf(const LiveEntry& entry) {
    return {entry.name,       entry.key,      entry.desc,    entry.at,
            entry.world,      entry.status,   entry.host,    entry.play,
            entry.players,    entry.watchers, entry.waiters, entry.flags,
            entry.worldFlags, entry.worldId,  entry.id,      0};
}

std::vector<PagerContentsItem> ItemsOf(const LiveList& list) {
    std::vector<PagerContentsItem> items;
    items.reserve(list.Size());
    for (const LiveEntry& entry : list.Items()) items.push_back(ItemOf(entry));
    return items;
}

std::vector<std::string> NamesOf(const SortedStringMap<bool>& set) {
    std::vector<std::string> names;
    for (const auto& entry : set.InSortedOrder()) names.push_back(entry.key);
    return names;
}

}  // namespace

ZalkPager::ZalkPager() : engine(std::make_unique<ZalkPagerEngine>(this)) {}

ZalkPager::~ZalkPager() {
    // The host's part of the object has gone already.
    engine->ForgetFacade();
    engine.reset();
}

void ZalkPager::Init() {
    // The cache's tables are made here, once: nothing else in the library makes them.
    pager::LocalDB cache;
    cache.Create();
    cache.Init();
    engine->Start();
}

void ZalkPager::BeginShutdown(bool forgetPort) {
    if (forgetPort) {
        Config::Instance().Delete(proxy_setting::kPort, ConfigSetEnum::kPager, ConfigLevel::kUser);
        WriteConfig();
    }
    engine->BeginShutdown();
}

bool ZalkPager::IsBusy() const {
    return engine->IsBusy();
}

void ZalkPager::SetConnectTimeout(TimeValue timeout) {
    engine->SetConnectTimeout(timeout);
}

// Keys and logins.

void ZalkPager::Login(std::string_view keyName, std::string_view password, PagerPasswordLevel level) {
    engine->LoginWithKey(keyName, password, AsLevel(level));
}

void ZalkPager::RovingLogin(std::string_view keyName, std::string_view passwordField, std::string_view password,
                            PagerPasswordLevel level, bool keep) {
    engine->RequestKey(keyName, passwordField, password, AsLevel(level), keep);
}

void ZalkPager::WebIdLogin(std::string_view webId) {
    engine->LoginWithWebId(webId);
}

void ZalkPager::Logout() {
    engine->Logout();
}

void ZalkPager::DownloadKey(std::string_view keyName, std::string_view passwordField, std::string_view password,
                            PagerPasswordLevel level) {
    engine->DownloadKey(keyName, passwordField, password, AsLevel(level));
}

bool ZalkPager::DeleteKey(std::string_view keyName, bool wholeEntry) {
    return orvak::DeleteKey(keyName, wholeEntry);
}

void ZalkPager::GetLoginKeyContents(LoginKeyContents& record) {
    record.Clear();
    if (const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead)) record.names = file->ListNames();
}

bool ZalkPager::KeyNamesEquivalent(std::string_view a, std::string_view b) {
    return ToCkey(a) == ToCkey(b);
}

PagerPasswordLevel ZalkPager::KeyPasswordEncryptionLevel(std::string_view keyName) {
    constexpr auto kUnknown = static_cast<PagerPasswordLevel>(PwordCryptLevel::kDigest);
    const std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kRead);
    const std::optional<std::string> entry = file ? file->Read(keyName) : std::nullopt;
    KeyData key;
    if (!entry || !key.Decode(*entry)) return kUnknown;
    return static_cast<PagerPasswordLevel>(key.passwordLevel);
}

std::optional<std::string_view> ZalkPager::GetCurrentLoginKey() const {
    const std::optional<std::string>& name = engine->CurrentKey();
    return name ? std::optional<std::string_view>(*name) : std::nullopt;
}

// Friends, pages and status.

void ZalkPager::AddFriend(std::string_view name) {
    engine->ChangeFriendList(name, FriendListOp::kAddFriend);
}

void ZalkPager::DelFriend(std::string_view name) {
    engine->ChangeFriendList(name, FriendListOp::kRemoveFriend);
}

void ZalkPager::AddFoe(std::string_view name) {
    engine->ChangeFriendList(name, FriendListOp::kAddFoe);
}

void ZalkPager::DelFoe(std::string_view name) {
    engine->ChangeFriendList(name, FriendListOp::kRemoveFoe);
}

void ZalkPager::AddGame(std::string_view hubPath) {
    engine->ChangeGameList(hubPath, ListOp::kAdd);
}

void ZalkPager::DelGame(std::string_view hubPath) {
    engine->ChangeGameList(hubPath, ListOp::kRemove);
}

void ZalkPager::AddWaitingList(std::string_view name) {
    engine->ChangeWaitingList(name, ListOp::kAdd);
}

void ZalkPager::DelWaitingList(std::string_view name) {
    engine->ChangeWaitingList(name, ListOp::kRemove);
}

void ZalkPager::GetLiveGames(uint8_t what) {
    engine->RequestLiveGames(what);
}

void ZalkPager::GetPagerContents(PagerContents& record) {
    record.Clear();
    record.listsValid = engine->Lists().IsValid();
    record.online = ItemsOf(engine->Lists().People());
    record.lookups = ItemsOf(engine->Lists().Lookups());
    record.worlds = ItemsOf(engine->Lists().Worlds());
    record.friends = NamesOf(engine->Lists().Friends());
    record.cofriends = NamesOf(engine->Lists().Cofriends());
    record.foes = NamesOf(engine->Lists().Foes());
    record.games = ItemsOf(engine->Lists().Games());
}

void ZalkPager::SendPages(std::string_view message, std::span<const std::string> recipients, std::string_view text2,
                          uint8_t flag, std::string_view text3) {
    const std::optional<std::string_view> sender = GetCurrentLoginKey();
    if (!sender || sender->empty() || EqualsNoCase(*sender, kGuestKey)) return;
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (const std::string& recipient : recipients) {
        if (seen.insert(ToCkey(recipient)).second) names.push_back(recipient);
    }
    const auto count = static_cast<uint32_t>(names.size());
    engine->PollPages();
    PagesSent_PIO(message, count, names, count, std::nullopt);
    auto shared = std::make_shared<std::vector<std::string>>(names);
    engine->WendaxClient::SendPages(
        message, text2, names, flag, text3,
        [this, shared](int8_t status, std::string_view reply) { SentPagesCallback(*this, status, reply, *shared); });
}

void ZalkPager::SentPagesCallback(ZalkPager& facade, int8_t index, std::string_view reply,
                                  std::span<const std::string> recipients) {
    if (index < 0 || static_cast<size_t>(index) >= recipients.size() || reply.empty()) return;
    facade.PagesSent_PIO(std::nullopt, static_cast<uint32_t>(recipients.size()), recipients,
                         static_cast<uint32_t>(index), reply);
}

void ZalkPager::PagerAction(uint8_t action, std::string_view text, uint32_t value, std::string_view text2,
                            std::string_view text3) {
    engine->WendaxClient::PagerAction(action, text, value, text2, text3);
}

void ZalkPager::SendPagerSessionMsg() {
    engine->RequestPagerSession();
}

void ZalkPager::SetPagerStatus(std::string_view status) {
    engine->SetPagerStatusText(status);
}

std::string_view ZalkPager::GetPagerStatus() const {
    return PagerStatusWord(engine->GetPagerStatusValue());
}

void ZalkPager::RefreshOnlineStatus() {
    engine->RegisterPager();
    engine->ReportStatus();
}

std::optional<std::string_view> ZalkPager::GetPagerPolicy() const {
    const std::optional<std::string>& policy = engine->Policy();
    return policy ? std::optional<std::string_view>(*policy) : std::nullopt;
}

std::optional<std::string_view> ZalkPager::GetHubNews() {
    if (engine->Session().newsText.empty()) {
        engine->RequestNews();
        return std::nullopt;
    }
    return engine->Session().newsText;
}

void ZalkPager::GetAdStatus(ClassyCallback* callback) {
    engine->QueueMessage(
        NetMsg(HubMsg::kAdStatus),
        [callback](int8_t status, std::string_view text) {
            if (callback) callback->Callback(status > 0 && !text.empty() ? 0 : status);
        },
        nullptr, /*force=*/true, /*sendComputerId=*/false);
}

bool ZalkPager::Unreachable() const {
    return engine->HubUnreachable() || UseAlternateHub();
}

// The programs connected to the pager.

void ZalkPager::GetConnectionContents(ConnectionContents& record) {
    engine->FillConnectionContents(record);
}

void ZalkPager::CloseWorld(int32_t linkIndex) {
    engine->UIAction(linkIndex, 0, 0, "");
}

void ZalkPager::ShowSysDialog(int32_t linkIndex) {
    engine->ShowSysDialog(linkIndex);
}

void ZalkPager::UIAction(int32_t linkIndex, uint32_t action, uint32_t value, std::string_view text) {
    engine->UIAction(linkIndex, action, value, text);
}

void ZalkPager::PublishProxyPort() {
    if (pager::ZalkPagerServerSocket* server = engine->Server()) server->PublishPort();
}

// Games.

void ZalkPager::Install(std::string_view hubPath) {
    engine->Installer().InstallHubGame(hubPath, new ClassyCallback(InstallFinishedCallback, nullptr, this));
}

void ZalkPager::Uninstall(std::string_view hubPath) {
    engine->Installer().UninstallHubGame(hubPath);
}

void ZalkPager::UpgradeORVAKFromURL(std::string_view url, std::string_view version) {
    engine->UpgradeFromUrl(url, version, new ClassyCallback(InstallFinishedCallback, nullptr, this));
}

void ZalkPager::GetInstallationContents(HubInstallationContents& record) {
    pager::FillInstallationContents(record);
}

void ZalkPager::CancelFileTransfer() {
    engine->CancelAllFiles();
}

void ZalkPager::InstallFinishedCallback(ClassyCallback& callback) {
    auto* facade = static_cast<ZalkPager*>(callback.data);
    if (facade && callback.Result() == install_result::kFailed) facade->Puts_PIO(callback.text.View());
}

}  // namespace orvak
