#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/diagnostics/debug_io.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/time_value.h"

namespace orvak {

namespace pager {
class ZalkPagerEngine;
}

/// What `ZalkPager::LoginResult_PIO` reports of a login; a refusal from the hub passes its own status on.
namespace login_status {
inline constexpr int8_t kKeyFileUnusable = -1;
inline constexpr int8_t kRefused = 0;
inline constexpr int8_t kLoggedIn = 1;         ///< With no text.
inline constexpr int8_t kAlreadyLoggedIn = 2;  ///< With that web id; the text is the key's name.
}  // namespace login_status

/// The password forms, as the key file and the hub know them: 0 plain, 1 the salted hash, 2 the digest of both.
using PagerPasswordLevel = uint32_t;

// The records that the pager fills for its front end. Each belongs to the caller, who empties it with `Clear`.

/// One live person, world or game.
struct PagerContentsItem {
    std::string name;  ///< A key name for people, the world's address for worlds, the hub path for games.
    std::string key;   ///< People: the name in canonical form.
    std::string desc, at, world, status, host, play;
    uint32_t players = 0;
    uint32_t watchers = 0;
    uint32_t waiters = 0;
    uint16_t flags = 0;  ///< 1 a download is offered, 2 waiting is allowed, 4 waiting only.
    uint32_t worldFlags = 0;
    uint32_t worldId = 0;
    uint32_t id = 0;
    uint32_t reserved = 0;
};

/// The live lists of the hub link, each sorted by name.
struct PagerContents {
    std::vector<PagerContentsItem> online;
    std::vector<PagerContentsItem> worlds;
    std::vector<std::string> friends;
    std::vector<std::string> cofriends;
    std::vector<std::string> foes;
    std::vector<PagerContentsItem> lookups;
    std::vector<PagerContentsItem> games;
    bool listsValid = false;  ///< Once the hub has sent a whole list.

    void Clear() { *this = {}; }
};

/// One message of a chat; its texts belong to the hub link's message and last only for the call.
struct PagerChatItem {
    uint32_t time = 0;
    std::string_view sender;
    std::optional<std::string_view> location;
    std::string_view text;
};

/// A chat as the hub delivered it; it lives only during `PagerAction_PIO`.
struct PagerChat {
    uint32_t time = 0;
    uint32_t value = 0;
    std::string_view name;  ///< The other party.
    std::vector<PagerChatItem> items;
};

/// One program connected to the pager, from its last world report.
struct ConnectionContentsItem {
    std::string openedUrl;
    std::string worldUrl;
    std::string worldName;
    std::string statusText2, statusText4, statusText6;
    uint32_t linkIndex = 0;  ///< What `CloseWorld`, `UIAction` and `ShowSysDialog` take.
    uint32_t statusValue18 = 0;
};

struct ConnectionContents {
    std::vector<ConnectionContentsItem> items;
    bool listsValid = false;

    void Clear() { *this = {}; }
};

/// One installed package, or the system upgrade that heads the list.
struct HubInstallationContentsItem {
    std::string hubPath, title, type, info;
    std::optional<std::string> desc;  ///< Only when the hub offers the package.
    uint32_t id = 0;
    float version = 0;
    float availableVersion = 0;  ///< 0 when the hub offers none.
};

struct HubInstallationContents {
    std::vector<HubInstallationContentsItem> items;

    void Clear() { items.clear(); }
};

struct LoginKeyContents {
    std::vector<std::string> names;

    void Clear() { names.clear(); }
};

class ZalkPager;

/// A search or detail request to the hub and what its reply loaded. The callback runs once, with the status as its
/// number; the record is then destroyed when `deleteWhenDone` is set.
struct HubSearchInfo {
    ClassyCallback* callback = nullptr;
    void* savedCallbackData = nullptr;
    std::string spareText1;
    std::optional<std::string> query;
    std::string spareText2;
    std::vector<uint32_t> ids;
    bool deleteWhenDone = false;
    bool preloaded = false;
    uint32_t param = 0;
    pager::ZalkPagerEngine* engine = nullptr;
    ZalkPager* pager = nullptr;
    std::vector<std::string> resultNames;  ///< The keys of the game rows loaded.
    std::optional<std::string> replyText;  ///< Loaded in place of asking the hub.
};

/// Orders two records by their ids, then their query texts.
int CompareHubSearchInfo(const HubSearchInfo* a, const HubSearchInfo* b);

/// The pager, as a front end sees it: the user's session with the hub, kept with a stored key, the friend and world
/// lists, pages, game installation, and the loopback port through which the machine's other programs reach the hub.
///
/// The front end derives a class, implements the `_PIO` operations, calls `Init` once, runs the event loop, calls
/// `BeginShutdown` when it quits and destroys the object last. While it lives it receives the library's diagnostic
/// texts. Every call, and every call back, is on the event loop's thread; texts passed either way last for the call.
class ZalkPager : public DebugIO {
public:
    ZalkPager();
    ~ZalkPager() override;
    ZalkPager(const ZalkPager&) = delete;
    ZalkPager& operator=(const ZalkPager&) = delete;

    void DebugIO_Event(const char* text) override { DebugOutput_PIO(text); }

    // The host's side. A callback that needs an answer gets a `ClassyCallback` for the front end to complete.

    virtual void HubSessionEnded_PIO() = 0;
    virtual void HubNews_PIO(std::string_view news, bool firstTime) = 0;
    virtual void Prompt_PIO(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                            std::string_view defaultButton, ClassyCallback* callback) = 0;
    virtual void Query_PIO(std::string_view title, std::string_view text, std::string_view defaultText, uint8_t flag,
                           ClassyCallback* callback) = 0;
    virtual void QueryList_PIO(std::string_view title, std::string_view text, std::string_view defaultText,
                               std::span<const std::string> buttons, ClassyCallback* callback) = 0;
    virtual void PasswordBox_PIO(std::string_view text, std::string_view title,
                                 std::optional<std::string_view> defaultText, ClassyCallback* callback) = 0;
    virtual void DebugOutput_PIO(std::string_view text) = 0;
    virtual void Puts_PIO(std::string_view text) = 0;
    virtual void ProgramPuts_PIO(std::string_view text, uint32_t linkNumber) = 0;
    virtual void ScriptError_PIO(std::string_view text) = 0;
    /// Null error when the hub refused and its own text went to `Puts_PIO`.
    virtual void ConnectResult_PIO(std::string_view address, std::optional<std::string_view> error) = 0;
    virtual void UIAction_PIO(uint32_t linkIndex, uint32_t action, uint32_t value,
                              std::optional<std::string_view> text) = 0;
    virtual void PutAlert_PIO(std::string_view) {}
    virtual void ShowPager_PIO(uint32_t show) = 0;
    virtual void InstallStarted_PIO(uint32_t id, std::string_view title, int32_t zipLength) = 0;
    virtual void DownloadProgress_PIO(uint32_t id, uint32_t a, uint32_t total, uint32_t done) = 0;
    virtual void DownloadFinished_PIO(uint32_t id, bool ok) = 0;
    /// `state` -1 running, 0 failed, 1 finished.
    virtual void InstallProgress_PIO(std::string_view /*hubPath*/, uint32_t /*id*/, uint32_t /*done*/,
                                     uint32_t /*total*/, int8_t /*state*/) {}
    virtual void InstallFailed_PIO(std::string_view text) = 0;
    virtual void KeyCreated_PIO(int8_t status, std::string_view text) = 0;
    /// `status` is one of `login_status`, or the hub's own for a login that it refused.
    virtual void LoginResult_PIO(int8_t status, std::optional<std::string_view> text) = 0;
    virtual void KeyDownloaded_PIO(int8_t status, std::string_view text) = 0;
    virtual bool ReservedA_PIO() { return false; }
    virtual void PasswordChanged_PIO(std::string_view keyName, std::string_view password, PagerPasswordLevel level) = 0;
    virtual void ReservedB_PIO() {}
    virtual void OpenUrl_PIO(std::string_view address) = 0;
    virtual void ConnectWorld_PIO(std::string_view address, std::optional<std::string_view> title) = 0;
    virtual void OpenFile_PIO(std::string_view path) = 0;
    virtual void OpenWebPage_PIO(std::string_view address) = 0;
    virtual void SetHostMode_PIO(bool host) = 0;
    virtual void ShowGameOptions_PIO(std::string_view title, std::string_view hubPath, uint32_t options) = 0;
    virtual void RunSystemUpgrade_PIO(std::string_view folder, std::string_view hubPath) = 0;
    virtual void InstalledGamesChanged_PIO() = 0;
    virtual void LoginStateChanged_PIO(bool changed) = 0;
    virtual void ListsChanged_PIO() = 0;
    virtual void PagerPolicy_PIO(std::string_view text) = 0;
    virtual void HubMessage_PIO(std::string_view s1, std::string_view s2, std::string_view s3, int64_t number) = 0;
    /// Once when the pages go out (index = count, no error), once for each recipient that the hub refused.
    virtual void PagesSent_PIO(std::optional<std::string_view> message, uint32_t count,
                               std::span<const std::string> recipients, uint32_t index,
                               std::optional<std::string_view> error) = 0;
    virtual void PagerAlert_PIO(std::string_view /*text*/, int32_t /*count*/) {}
    virtual void PagerStatusChanged_PIO(uint32_t value, std::string_view text) = 0;
    virtual void LeavePagerSessionOpen_PIO(std::string_view /*text*/) {}
    virtual void ConnectionsChanged_PIO() = 0;
    virtual void HubInfoUpdated_PIO(std::optional<std::string_view> /*query*/, std::string_view /*type*/) {}
    virtual void PagerAction_PIO(uint8_t /*kind*/, const PagerChat& /*chat*/) {}

    // Starting and stopping.

    /// Opens the loopback port for local programs and enables the hub link.
    void Init();
    /// With `forgetPort` the published port is withdrawn first.
    void BeginShutdown(bool forgetPort);
    /// Whether the hub link still has work; a quitting front end waits for false.
    bool IsBusy() const;
    void SetConnectTimeout(TimeValue timeout);

    // Keys and logins.

    void Login(std::string_view keyName, std::string_view password, PagerPasswordLevel level);
    /// Fetches the key from the hub and logs in with it; unless `keep`, the key leaves the file again at logout.
    void RovingLogin(std::string_view keyName, std::string_view passwordField, std::string_view password,
                     PagerPasswordLevel level, bool keep);
    void WebIdLogin(std::string_view webId);
    void Logout();
    void DownloadKey(std::string_view keyName, std::string_view passwordField, std::string_view password,
                     PagerPasswordLevel level);
    /// Without `wholeEntry` the entry stays, emptied. False when the key file is missing or cannot be rewritten.
    [[nodiscard]] bool DeleteKey(std::string_view keyName, bool wholeEntry);
    void GetLoginKeyContents(LoginKeyContents& record);
    static bool KeyNamesEquivalent(std::string_view a, std::string_view b);
    /// The level of the password stored in the key's entry; 2 when there is none to read.
    PagerPasswordLevel KeyPasswordEncryptionLevel(std::string_view keyName);
    /// Null when logged out.
    std::optional<std::string_view> GetCurrentLoginKey() const;

    // Friends, pages and status.

    void AddFriend(std::string_view name);
    void DelFriend(std::string_view name);
    void AddFoe(std::string_view name);
    void DelFoe(std::string_view name);
    void AddGame(std::string_view hubPath);
    void DelGame(std::string_view hubPath);
    void AddWaitingList(std::string_view name);
    void DelWaitingList(std::string_view name);
    void GetLiveGames(uint8_t what);
    void GetPagerContents(PagerContents& record);
    void SendPages(std::string_view message, std::span<const std::string> recipients, std::string_view text2,
                   uint8_t flag, std::string_view text3);
    void PagerAction(uint8_t action, std::string_view text, uint32_t value, std::string_view text2,
                     std::string_view text3);
    void SendPagerSessionMsg();
    /// "on", "pager", "off", "private" or "invisible"; empty for none.
    void SetPagerStatus(std::string_view status);
    std::string_view GetPagerStatus() const;
    void RefreshOnlineStatus();
    std::optional<std::string_view> GetPagerPolicy() const;
    /// Null until news arrives; asking queues a request for it.
    std::optional<std::string_view> GetHubNews();
    /// The callback's number becomes 0 when the hub has an advert text, else the status.
    void GetAdStatus(ClassyCallback* callback);
    /// A program reported the hub unreachable, or the pager is set to use the alternate hub.
    bool Unreachable() const;

    // The programs connected to the pager.

    void GetConnectionContents(ConnectionContents& record);
    void CloseWorld(int32_t linkIndex);
    void ShowSysDialog(int32_t linkIndex);
    void UIAction(int32_t linkIndex, uint32_t action, uint32_t value, std::string_view text);
    void PublishProxyPort();

    // Games.

    void Install(std::string_view hubPath);
    void Uninstall(std::string_view hubPath);
    void UpgradeORVAKFromURL(std::string_view url, std::string_view version);
    void GetInstallationContents(HubInstallationContents& record);
    void CancelFileTransfer();
    /// Shows the text of an install that failed.
    static void InstallFinishedCallback(ClassyCallback& callback);

    // Addresses.

    /// Opens what an address names, looking a hub path up first when `lookup` is set.
    void Connect(std::string_view address, bool lookup, std::optional<std::string_view> title);
    void Event_HubLookup(int8_t status, std::string_view reply);

    // The local hub database.

    void RequestHubSearchInfo(uint32_t param, std::optional<std::string_view> query, std::span<const uint32_t> ids,
                              ClassyCallback* callback);
    /// The record is the caller's unless `deleteWhenDone` is set.
    void RequestHubSearchInfo(HubSearchInfo* record);
    void RequestHubSearchInfoLiveUpdate(std::string_view text);
    /// The reply is filed under "first/second": the entry's path in two parts, the second naming the kind ("live",
    /// "players" or another). That is the text to which the callback's data points, when it points to one, and
    /// `text` otherwise.
    void RequestHubDetailInfo(uint32_t hubId, uint32_t param, std::string_view text, ClassyCallback* callback);
    void RequestHubDetailInfo(std::string_view hubPath, uint32_t param, std::string_view text,
                              ClassyCallback* callback);
    void RequestHubDetailInfo(HubSearchInfo* record);

    pager::ZalkPagerEngine& Engine() { return *engine; }

private:
    static void SentPagesCallback(ZalkPager& facade, int8_t index, std::string_view reply,
                                  std::span<const std::string> recipients);

    std::unique_ptr<pager::ZalkPagerEngine> engine;
    std::optional<std::string> pendingAddress;
};

}  // namespace orvak
