#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/server_types.h"
#include "client/console/input_prompts.h"
#include "net/hub/hub_link.h"
#include "net/install/hub_installer.h"
#include "net/keys/passwords.h"

namespace orvak::client {

class ZalkClientCore;

/// Pages that the facade or the hub prompt sends: to whom, what, and the world's page that they answer.
struct PageRecord {
    std::vector<std::string> recipients;
    std::string text;
    /// The world's question that the pages answer, told how many went; none for a page of the player's own.
    std::optional<uint32_t> replyId;
    std::optional<std::string> sender;
    uint8_t flags = 0;
};

/// Passes the texts to the local pager over the client's hub link, whether or not the client core still exists;
/// false when there is no such link, or no pager connected to it.
bool ClientHubPutsPager(std::string_view first, std::string_view second, uint8_t flag);
/// What tells the local pager to close its splash.
inline constexpr std::string_view kCloseSplash = "<close>";

/// The client's link to the hub. The hub link's questions become the console's, its notices the front end's status
/// text, the keys it hands out go into the key file, and the live lists it keeps answer the hub prompt's listings.
/// Made and ended with the client core. Client thread only.
class CWendaxClient final : public WendaxClient {
public:
    explicit CWendaxClient(ZalkClientCore& client);
    ~CWendaxClient() override;

    // What the facade and the hub prompt ask.

    /// Logs the link in with the opened key, when it has a hub account.
    void UseKey(std::string_view name, std::string_view password, PwordCryptLevel level);
    /// Asks the hub for a key that is not stored here, by its name, the domain that keeps it and its password (in
    /// the form of `level`). The key that comes is added to the key file and opened with that password; the console
    /// then asks for an address, or again for a key when it failed.
    void LoginRovingKey(std::string_view name, std::string_view domain, std::string_view password,
                        PwordCryptLevel level);
    void FriendListChange(std::string_view name, FriendListOp operation);
    void GameListChange(std::string_view hubPath, ListOp operation);
    /// Goes over the online list as when it changed.
    void RefreshOnline() { OnlineListChanged(); }
    /// A text for the local pager's splash, with `markup` made of its lines and list items only.
    static std::string SplashText(std::string_view text, bool markup);
    /// The friends who are online, with where they are, and those who are not.
    void ListOnlineFriends();
    /// The games that are live, and those followed that are not.
    void ListLiveGames();
    void Page(std::string_view recipient, std::string_view text);
    void SendPageRecord(PageRecord record);
    void PingHub();
    /// The hub's answer to a world's question for the key: its status, and the number that the world is to be shown,
    /// 0 without one.
    using AuthorizeDone = std::function<void(int8_t status, uint32_t value)>;
    /// Asks the hub to vouch for the key to a world, with the login certificate's key and password. A refusal is
    /// printed, or a hub that cannot be reached told to the front end, before `done` hears it.
    void Authorize(uint32_t certificateKey, std::string_view password, AuthorizeDone done);
    /// The pager setting lets pages through.
    static bool PagerOn();

    // The world that the client plays in.

    /// Publishes where the player is; `renewed` reports it again even when nothing changed. A world without a name
    /// is "No Name".
    void ReportWorld(WorldStatus world, bool renewed);
    /// The client is in the world of that hub number now; 0 for none.
    void SetWorldId(uint32_t hubNumber);
    uint32_t WorldId() const { return ReportedStatus().worldId; }

    // The world that the client hosts.

    /// Sends the hosted world's request for hub data, or its medal or score request, for the proc that waits for
    /// the answer under the request's id. False when it could not be sent.
    bool ExchangeInfo(const HubExchange& request);
    bool Medal(const HubExchange& request);

    // Joining the world where a key plays.

    /// Joins the world where the key plays: at once when the hub says where that is. Otherwise it offers to turn the
    /// pager on or to make the key a friend, and asks to join once the key is seen online in another world. No key
    /// forgets the join.
    void JoinKey(std::optional<std::string_view> key);
    /// The key whose world is to be joined, as it was given; none while no join waits.
    std::optional<std::string> JoinKeyName() const;

    // Games installed from the hub.

    /// The result (`install_result`) and the address that runs the game, or why there is none.
    using InstallDone = std::function<void(int32_t result, std::string_view text)>;
    /// Installs the game of a hub path from the hub. A hub path that is being installed already is left to that
    /// install, and `done` is not called.
    void StartDownload(std::string_view hubPath, InstallDone done);
    /// Stops the install of that hub path; its `done` is not called.
    void AbortDownload(std::string_view hubPath);
    /// Asks, then removes the game's folder and its record.
    void Uninstall(std::string_view hubPath);

    // The session slots.

    void Query(std::string_view text, std::string_view title, std::span<const std::string> buttons,
               uint16_t defaultButton, uint8_t flags, ClassyCallback* callback) override;
    void Prompt(std::string_view text, std::string_view title, std::span<const std::string> buttons,
                uint16_t defaultButton, ClassyCallback* callback) override;
    void Puts(std::string_view text) override;
    void KeyCreated(int8_t status, std::string_view text, std::string_view keyBlock) override;
    /// The hub's messages for a pager; the client keeps none.
    void HubMessage(std::string_view, std::string_view, std::string_view, int64_t) override {}
    /// The hub's line on the pager's registration, for the front end or the status line.
    void PagerStatus(uint32_t open, std::string_view text) override;
    void AskPassword(std::string_view text, uint32_t level) override;
    void LoginReply(int8_t status, std::string_view text, std::string_view keyBlock) override;
    void WebIdReply(int8_t, std::string_view, std::optional<std::string_view>, uint8_t) override {}
    /// The front end's answer whether an installed game's files may be replaced.
    bool SystemUpgradeReady(std::string_view folder, std::string_view hubPath) override;
    void HubInfoExchangeReply(int32_t target, uint32_t requestId, std::string_view text, int8_t status,
                              uint8_t flag) override;
    void MedalActionReply(int32_t target, uint32_t requestId, std::string_view text, int8_t status) override;
    /// The local pager is logged in with that key: the client opens it too, while it asks for a key.
    void UseProxyKey(std::string_view keyName, std::string_view password, uint8_t level) override;
    void PasswordAccepted() override;
    using WendaxClient::DownloadProgress;
    void DownloadProgress(uint32_t id, uint32_t a, uint32_t total, uint32_t done) override;
    void DownloadFinished(uint32_t id, bool ok) override;
    uint8_t UseGuestIdentity() override;
    /// The online list may have changed: offers to join the key waited for, or goes on with its join.
    void LoginStateChanged(uint8_t changed) override;

    /// The name that the guest identity of this machine goes by.
    static std::string GuestName();

private:
    void PagesSent(int8_t status, const PageRecord& record);
    void Authorized(int8_t status, std::string_view reply, const AuthorizeDone& done);
    /// The hub could not be reached: the front end is told first, else the notice is printed. Whether it took it.
    bool TellHubFailure(std::string_view context);
    void PasswordEntered(std::string_view password, PwordCryptLevel level);
    void AskAtConsole(std::string_view title, std::string_view text, std::span<const std::string> buttons,
                      std::string_view fallback, uint8_t flags, ClassyCallback* callback);

    /// Where the hub says that a key is.
    enum class Whereabouts : uint8_t { kUnknown, kKnown, kHere, kElsewhere };
    struct KeyPlace {
        Whereabouts where = Whereabouts::kUnknown;
        std::string address;
    };
    KeyPlace LocateKey(std::string_view canonical) const;
    bool InWorldOtherThan(uint32_t worldId) const;
    void OnlineListChanged();
    void AskToJoin(const LiveEntry& person);
    void AskToAddFriend(const std::string& key);
    void AskToActivatePager(const std::string& key);

    /// The callbacks of the link's questions that the console holds; see `Deliver`.
    struct HeldCallback;
    InputPrompt::Callback Deliver(ClassyCallback* callback);
    std::vector<std::weak_ptr<HeldCallback>> heldCallbacks;

    ZalkClientCore& client;
    /// What a join waits for before it goes on.
    enum class JoinWait : uint8_t { kNothing = 0, kFriendAdded = 1, kPagerOn = 2 };
    /// The key whose world the player wants to join, as given and in canonical form.
    struct PendingJoin {
        std::string key;
        std::string canonical;
    };
    std::optional<PendingJoin> join;
    JoinWait joinWait = JoinWait::kNothing;
    /// The question whether to join is open; no second one is asked meanwhile.
    bool joinQuestionOpen = false;
    /// The password typed at the hub's request, in the form that it asked for, until the hub accepts it.
    struct PendingPassword {
        std::string text;
        uint32_t hash = 0;
        PwordCryptLevel level = PwordCryptLevel::kPlain;
    };
    std::optional<PendingPassword> pendingPassword;
    /// The password of the key asked for by name, until the key arrives.
    struct RovingLogin {
        std::string password;
        PwordCryptLevel level = PwordCryptLevel::kPlain;
    };
    std::optional<RovingLogin> rovingLogin;
    HubInstaller installer{*this};
};

}  // namespace orvak::client
