#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/connection/game_link.h"
#include "client/connection/link_loop_guard.h"
#include "client/connection/login_certificate.h"
#include "client/connection/steam_requests.h"
#include "client/connection/terminal_text.h"
#include "client/console/prompt_state.h"
#include "net/hub/live/world_status.h"
#include "net/links/net_msg.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/message_type.h"
#include "utils/addresses/url_parts.h"
#include "utils/containers/ref_counted.h"
#include "utils/scheduling/global_timer.h"
#include "utils/scheduling/time_lib.h"

namespace orvak::client {

class ZalkClientCore;

/// What a world says of itself in its world information message, kept for the hub's report of where the player is.
struct WorldFields {
    std::string name;
    std::string mark;    ///< "SR" while the world is being set up.
    std::string status;  ///< Also "SR" while the world is being set up.
    uint32_t hubNumber = 0;
    uint32_t version = 0;
    uint32_t runId = 0;
    bool hidden = false;
    std::string hubPath;
    uint8_t visibility = 1;
    std::string channel;
    uint32_t programVersion = 0;
    uint32_t programBuild = 0;
    uint32_t systemType = 0;
    std::string computer;
    uint32_t worldVersion = 0;
};

/// The connection that the client is making or has made to a world: its link, the address it came from, the
/// handshake and login, and what happens when it ends. One for each client core.
///
/// A connection goes: connected, hello, the world's answer, login, perhaps a certificate, the world's messages, and
/// the player's mob, which makes the player a player. It ends by the world's goodbye, a close of either side or a read
/// error; the console then returns to the address prompt unless the client is shutting down. Client thread only.
class GameConnection {
public:
    explicit GameConnection(ZalkClientCore& client);
    ZalkClientCore& Client() { return client; }
    ~GameConnection();
    GameConnection(const GameConnection&) = delete;
    GameConnection& operator=(const GameConnection&) = delete;

    // The link.

    /// Replaces the link by a new one to the host and port.
    void ConnectWorldAddress(std::string_view host, std::optional<std::string_view> port);
    /// Replaces the link by one to a telnet host; without a port, the standard one.
    void ConnectTelnetAddress(std::string_view host, std::optional<std::string_view> port);
    /// Replaces the link by one to an IRC server. Without a host or a port no link is made and the attempt ends.
    void ConnectIrcAddress(std::string_view host, std::optional<std::string_view> port);
    /// Replaces the link by a new one that `connect` joins to the world that the process runs from `worldFile`.
    void ConnectWithin(std::string_view worldFile, const std::function<void(ClientSocket&)>& connect);
    /// Gives up an attempt that found no world to join, as a close without a reason does.
    void EndAttempt() { Closed(); }
    /// Drops the link at once, without telling anybody.
    void DestroyLink();
    GameLink* Link() const { return link.Get(); }
    /// Where the player reached the world of the link, as its savefiles are kept (`AddressSavefilePlace`): from what
    /// the client itself connects to, and never from what the world says. For a world's address it is the numeric
    /// address and port that the link reached, set once it has connected, so that every spelling of one address names
    /// one place; for a world file that the client runs, that file, set as the link is made. Empty for a link to a
    /// terminal host or an IRC server, and while there is no link.
    const std::string& SavefilePlace() const { return savefilePlace; }
    /// The place that earlier clients named by the world's address as it was spelled, whose savefiles move to
    /// `SavefilePlace`; empty unless the link is to a world's address.
    const std::string& SpelledSavefilePlace() const { return spelledSavefilePlace; }
    /// Stops the installation of a hub game that this connection waits for.
    void CancelHubDownload();
    /// A link that has connected and not closed.
    bool IsConnected() const { return link && link->connected; }
    /// Sends a message on the link; false when there is none or it is not open.
    bool Send(const NetMsg& message);
    template <typename Fields>
    bool Send(Fields fields) {
        return Send(NetMsg(EncodeMessage(std::move(fields), Format())));
    }

    /// A line typed for a telnet host, an IRC server or a world that takes raw text.
    bool SendTextLine(std::string_view text);

    // Terminal hosts.

    /// Shows what a telnet host sends, with its terminal codes as tags.
    void PrintTerminalText(std::string_view text);
    /// A trigger on the text of the telnet host of the link; nothing without one.
    void AddTelnetTrigger(std::string_view text, uint32_t value,
                          std::function<void(std::string_view text, uint32_t value)> callback);
    /// The console's next line on an IRC server; nothing on any other link.
    std::optional<std::string> IrcDefaultPromptText() const;
    /// What a new terminal link starts without.
    void ForgetTerminalState();
    TerminalText terminal;
    /// A telnet command cut off at the end of a read.
    std::string telnetLeftover;

    /// Asks the world to end the connection; a second call more than ten seconds after the first ends it at once.
    void CloseGameConnection();

    // Worlds named by their hub paths, and the chains of addresses that they lead to.

    /// Connects to an address that the player gave: the start of a chain, which forgets any chain before it.
    void StartChain(const UrlParts& address);
    /// An "orvak://" address without a port: the hub is asked what the hub path is.
    void ConnectHubPath(const UrlParts& address);
    /// The next address of a chain, and the first of a new one; more than 128 in one chain end it. The chain
    /// remembers two of its addresses for the next attempt and the hub: the first that names a world well, and the
    /// last before the world file that the chain led to.
    void FollowAddress(const UrlParts& address);
    /// Stops following a chain, with a reason for the player.
    void AbortFollow(std::string_view text);
    /// The hub has answered the request for a fresh key: the chain goes on to its current address.
    void ResumeAfterKeyCreation();
    /// A fresh key is being fetched before a world is joined; nothing is followed meanwhile.
    bool keyCreationPending = false;
    bool following = false;
    bool aborted = false;
    bool lookupActive = false;
    bool cachedAnswer = false;
    /// The hub's own answer is wanted, not the one kept in the settings.
    bool remoteLookup = false;
    /// A world address of the chain failed before it connected: the chain was followed once more from its start.
    bool retryAddress = false;
    /// A run of the installed copy failed once: install again instead.
    bool retryDownload = false;
    uint32_t hopCount = 0;
    /// The hub path of the game being installed for this connection; empty when none is.
    std::string downloadingPath;
    enum class HubPathAction : uint8_t;
    struct HubPathAnswer;

    // Showing an attempt as it goes.

    void StartConnectionWait();
    /// False when no attempt was being shown.
    bool EndConnectionWait(bool success);
    bool IsWaiting() const { return waitTimer.IsRunning(); }

    // What the link reports.

    void LinkConnected();
    void LinkClosed();
    void LinkReadError();
    void HandleLinkMessage(NetMsg& message);

    // The session.

    /// The world has named the player's mob.
    void LoginCompleted(uint32_t mob);
    /// Reports the world to the hub now, and again every ten to twenty minutes.
    void StartKeepAlive(bool repeated);
    /// The world says goodbye, with a reason.
    void HandleGoodbye(const NetMsg& message);
    void WorldInfoChanged();
    /// The world's skin or notice carries control flags: any at all mark the world as one that controls its own
    /// interface.
    void SetSkinFlags(uint16_t flags);
    /// A link that the world offers: followed when the player lets links through, after asking when the player wants
    /// to be asked.
    void FollowLink(std::string_view address);
    /// A world's link that is followed without asking the player passes here: false, and the player told once, for a
    /// link of a loop.
    [[nodiscard]] bool AdmitLinkWithoutAsking(std::string_view address);
    LinkLoopGuard linkLoop;

    /// How the world lays out its messages.
    WireFormat Format() const;

    // The address.

    std::optional<UrlParts> firstAddress;
    std::optional<UrlParts> secondAddress;
    std::optional<UrlParts> currentAddress;
    /// The text of the first address, which the recent list and the hub know the world by; kept once made.
    const std::string& SaveAddressText();
    /// How the hub's players may reach the world: its address, or only the port of one on this machine or run by
    /// this client; empty for a world that others cannot reach. Kept once made.
    const std::string& WorldAddressText();

    // The world, as its world information and the hub describe it.

    /// The world's information message: kept for the hub's report. A world that names its hub path has its hub id
    /// looked up first, and is reported once that is known.
    void SetWorldInfo(const WorldFields& fields);
    /// A terminal host's description, from the hub's record of the address or else from the address.
    void RefreshWorldInfo();
    /// What the hub is told of the world the player is in.
    WorldStatus WorldReport();
    /// Whether the player may be asked to bring friends here: the world can be reached, and where the player is
    /// may be told.
    bool ShouldOfferToSummon();
    /// A link that the world offers, which goes on to `FollowLink` when it may.
    void OfferLink(std::string_view text, const UrlParts& address);
    /// Forgets the chain, the world's description and the offers, as a new connection starts.
    void ResetHubState();
    static constexpr int32_t kWorldIdLookingUp = -1;
    /// The world's hub id; `kWorldIdLookingUp` while the hub is asked for it.
    int32_t worldId = 0;
    std::string worldHubPath;
    WorldFields world;
    /// Offers that the world makes of links: whether an empty one stands for the first address, whether it has done
    /// so, and whether offers are ignored.
    struct OfferState {
        bool allowed = false;
        bool substituted = false;
        bool suppressed = false;
    };
    OfferState offers;

    // What the connection has learnt.

    uint32_t serverVersion = 0;  ///< 0 while no link is open.
    bool wideVerbIds = false;
    bool wideRecordIds = false;
    std::string worldName;
    uint32_t worldValue = 0;
    std::optional<uint32_t> playerMob;

    bool connectPending = false;
    /// The client itself ends the connection, so its end is not reported as a failure.
    bool closing = false;
    bool keepAddresses = false;
    bool reconnectWanted = false;
    /// The world has certified the login, or sent a message of the session.
    bool established = false;
    /// Why the world said goodbye on the link connected last; none while it has not.
    std::optional<GoodbyeReason> lastGoodbye;
    /// The login's identity was a Steam one.
    bool steamLogin = false;
    enum class SkinFlag : uint8_t { kWorldControlsInterface = 1 };
    uint8_t skinFlags = 0;
    /// The Steam ticket that the world was given, held until the link closes; 0 for none.
    uint32_t steamTicket = 0;
    /// The world's requests for the player's Steam values.
    SteamRequests steamRequests;

    LoginCertificate certificate;
    /// The display effects that the login named.
    uint8_t effectsSent = 0;

private:
    void SendClientHello();
    void HandleLoginReply(const NetMsg& message);
    void SendLogin();
    void HandleCertificate(const NetMsg& message);
    void HandleCertificateRequest(const NetMsg& message);
    void HubCertificateArrived(int8_t status, uint32_t value, uint32_t certificateKey);
    CertificatePlace CurrentPlace() const;

    void ReplaceLink(GameLink* newLink);
    /// Keeps or drops the chain's first and second addresses before `address` is followed.
    void RememberChainAddresses(const UrlParts& address);
    /// A chain whose address failed before it connected is followed once more from its first address. Whether it
    /// was.
    bool RetryChain();
    void HubIdArrived(std::string_view hubPath, int8_t status, std::string_view text);
    void HandleHubPathInfo(int8_t status, std::string_view text);
    void ActOnHubPath(HubPathAction action, const HubPathAnswer& answer);
    void FollowText(std::string_view text);
    /// The hub path is a key's: the player joins the world where that key plays.
    void JoinKeysWorld(const HubPathAnswer& answer);
    /// Installs the game of the answer's hub path, then follows the address that runs it.
    void InstallHubGame(const HubPathAnswer& answer);
    void HubDownloadDone(std::string_view hubPath, int32_t result, std::string_view text);
    /// The current address asks the hub path for something else from now on.
    void SetCurrentQuery(std::string_view query);
    /// Asks the hub for a fresh key when the current one runs out soon. Whether the chain now waits for it.
    bool RenewKeyFirst(const UrlParts& address);
    /// Ends an attempt that found no world, with a reason or none.
    void FinishAttempt(std::string_view reason);
    void WorldConnected();
    /// A telnet host or an IRC server, which the console works as a terminal in `state`.
    void TerminalConnected(PromptState state);
    void Closed(std::string_view reason = {});
    void ConnectionEnded(std::string_view reason);
    void ShowFailedAttempt();
    void Report(std::string_view reason);

    ZalkClientCore& client;
    RefPtr<GameLink> link;
    std::string savefilePlace;
    std::string spelledSavefilePlace;
    /// The link of this attempt has connected.
    bool linkConnected = false;
    std::optional<std::string> savedAddressText;
    std::optional<std::string> worldAddressText;
    /// The hub path whose id is being looked up for the world's report.
    std::string idLookupPath;
    GlobalTimer waitTimer;
    GlobalTimer keepAliveTimer;
};

}  // namespace orvak::client
