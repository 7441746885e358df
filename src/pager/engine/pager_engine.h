#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/hub/hub_link.h"
#include "net/keys/passwords.h"
#include "pager/engine/pager_server_socket.h"
#include "utils/containers/trees/sorted_string_map.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {
class KeyData;
class ZalkPager;
struct ConnectionContents;
struct HubSearchInfo;
class HubInstaller;
}  // namespace orvak

namespace orvak::pager {

/// The settings of the set `pager` that the engine reads.
namespace engine_setting {
/// What the password field of a key fetch holds when the real password travels in the third field.
inline constexpr std::string_view kFetchPasswordField = "key-fetch-field";
inline constexpr std::string_view kFetchPasswordFieldDefault = "qorvil";
}  // namespace engine_setting

/// The pager's session with the hub: a hub link that keeps the user's key, logs in with it, follows the friend and
/// world lists, installs games, and serves the machine's other programs on its loopback listener. Everything a person
/// must see goes to the facade, and is skipped when there is none. Event loop's thread only.
class ZalkPagerEngine : public WendaxClient {
public:
    explicit ZalkPagerEngine(ZalkPager* facade);
    ~ZalkPagerEngine() override;

    /// Opens the listener for local programs and enables the hub link.
    void Start();

    // Keys and logins.

    void LoginWithKey(std::string_view name, std::string_view password, PwordCryptLevel level);
    void RequestKey(std::string_view name, std::string_view fixedPassword, std::string_view password,
                    PwordCryptLevel level, bool keep);
    /// A key fetched without logging in with it.
    void DownloadKey(std::string_view name, std::string_view passwordField, std::string_view password,
                     PwordCryptLevel level);
    void StoreKeyBlock(std::string_view keyBlock);
    void RekeyEntry(std::string_view name, std::string_view oldPassword, PwordCryptLevel oldLevel,
                    std::string_view newPassword, PwordCryptLevel newLevel, uint32_t newHash);
    /// The answer to the password box: the text as typed.
    void PasswordEntered(std::string_view typed, PwordCryptLevel level);

    const std::optional<std::string>& CurrentKey() const { return keyName; }
    const std::optional<std::string>& PendingKey() const { return pendingKey; }
    const std::optional<std::string>& Policy() const { return pagerPolicy; }
    /// The fixed text of the password field of a key fetch.
    static std::string FetchPasswordField();

    // The programs of this machine.

    void UIAction(int32_t linkIndex, uint32_t action, uint32_t value, std::string_view text);
    void ShowSysDialog(int32_t linkIndex);
    void FillConnectionContents(ConnectionContents& record);
    void TouchProgram(uint32_t id);
    void ForgetProgram(uint32_t id);
    void SweepPrograms();
    void ConnectionFailed(std::string_view text);
    /// The programs that reported a world in the last minute; an entry with id 0 is free.
    struct ProgramEntry {
        uint32_t id = 0;
        int64_t time = 0;
    };
    const std::vector<ProgramEntry>& Programs() const { return programs; }
    ZalkPagerServerSocket* Server() const { return server.get(); }
    /// A program said that the hub cannot be reached.
    bool HubUnreachable() const { return hubUnreachable; }
    void SetHubUnreachable(bool unreachable) { hubUnreachable = unreachable; }

    // Games, addresses and the hub's listing.

    HubInstaller& Installer() { return *installer; }
    void UpgradeFromUrl(std::string_view url, std::string_view version, ClassyCallback* callback);
    /// Acts on the hub's answer for an address that `ZalkPager::Connect` looked up.
    virtual void HubLookupDone(int8_t status, std::string_view reply, std::string_view address);
    /// After an install that a lookup asked for: opens `address` again, or tells why the install failed.
    void InstallThenConnect(ClassyCallback& result, std::string_view address);
    void RequestHubSearchInfo(HubSearchInfo* record);
    void RequestHubDetailInfo(HubSearchInfo* record);
    void RequestLiveUpdate(std::string_view text);

    ZalkPager* Facade() const { return facade; }
    /// The facade is going: nothing more is passed to it.
    void ForgetFacade() { facade = nullptr; }

    // The session slots.

    void Logout() override;
    void SessionEnded() override;
    void LoginWithWebId(std::string_view webId) override;
    void Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
               uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) override;
    void HubText(int32_t target, std::string_view text, uint8_t flag) override;
    void Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                uint16_t defaultButton, ClassyCallback* callback) override;
    void Puts(std::string_view text) override;
    void KeyCreated(int8_t status, std::string_view text, std::string_view keyBlock) override;
    void HubMessage(std::string_view s1, std::string_view s2, std::string_view s3, int64_t number) override;
    void AskPassword(std::string_view text, uint32_t level) override;
    void LoginReply(int8_t status, std::string_view text, std::string_view keyBlock) override;
    void WebIdReply(int8_t status, std::string_view name, std::optional<std::string_view> password,
                    uint8_t level) override;
    void InstallStarted(uint32_t id, std::string_view title, int32_t length) override;
    void DownloadProgress(uint32_t id, uint32_t a, uint32_t b, uint32_t c) override;
    void DownloadFinished(uint32_t id, bool ok) override;
    void InstallProgress(std::string_view hubPath, uint32_t id, uint32_t done, uint32_t total, int8_t state) override;
    void PasswordAccepted() override;
    bool SystemUpgradeReady(std::string_view folder, std::string_view hubPath) override;
    void LoginStateChanged(uint8_t changed) override;
    void ListsChanged() override;
    void PagerPolicy(std::string_view text) override;
    void PagerAlert(std::string_view text, int32_t count) override;
    void PagerStatus(uint32_t open, std::string_view text) override;
    void LiveUpdate(std::string_view text) override;
    void HubQueryReply(int32_t target, std::string_view text, bool ok) override;
    void HubInfoExchangeReply(int32_t target, uint32_t value, std::string_view text, int8_t status, uint8_t b) override;
    void MedalActionReply(int32_t target, uint32_t value, std::string_view text, int8_t status) override;
    void PagerSessionReply(std::string_view text) override;
    void HubConnected(uint8_t unreachable) override;
    void PagerChatReceived(uint8_t kind, std::string_view name, uint32_t hubTime, uint32_t value,
                           std::span<const PageEntry> entries) override;
    void HubNewsReceived() override;

private:
    /// What the key file gave for a login, or why it gave nothing.
    void FinishLogin(std::string_view name, std::string_view password, PwordCryptLevel level);
    void RemoveRovingKey();
    /// Gives the machine's programs the login of the key just opened.
    void TellPrograms(std::string_view name, const KeyData& key);
    /// The key request of a fetch or a download, with the password in the form that travels.
    void AskForKey(std::string_view name, std::string_view passwordField, std::string_view password,
                   PwordCryptLevel level);
    /// Seconds since 1970, by the link's clock.
    int64_t WallNow() const;
    void ConfigChanged();

    ZalkPager* facade;
    SortedStringMap<std::string> webIds;
    std::optional<std::string> requestedWebId;
    std::optional<std::string> keyName;
    std::string keyPassword;
    PwordCryptLevel keyLevel = PwordCryptLevel::kPlain;
    std::optional<std::string> newPassword;
    PwordCryptLevel newPasswordLevel = PwordCryptLevel::kPlain;
    std::optional<std::string> pendingKey;
    std::string pendingPassword;
    PwordCryptLevel pendingLevel = PwordCryptLevel::kPlain;
    bool keepPendingKey = false;
    bool freshKey = false;
    std::optional<std::string> pagerPolicy;
    bool hubUnreachable = false;
    std::unique_ptr<ZalkPagerServerSocket> server;
    std::unique_ptr<HubInstaller> installer;
    std::vector<ProgramEntry> programs;
    GlobalTimer sweepTimer;
    std::vector<HubSearchInfo*> pendingDetails;  ///< Detail requests on their way, which a duplicate joins.
};

}  // namespace orvak::pager
