// The life of the game connection: making it, showing the attempt, and what happens when it ends.

#include "client/connection/game_connection.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "api/zalk_client.h"
#include "client/commands/client_script.h"
#include "client/connection/irc_client.h"
#include "client/connection/telnet_client.h"
#include "client/front_end.h"
#include "client/messages/request_pass.h"
#include "client/resources/client_savefiles.h"
#include "client/resources/file_transfers.h"
#include "client/zalk_client_core.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "platform/processes/steam_library.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

// Compared with strictly greater in `CloseGameConnection`, so a repeated request at exactly ten
// seconds still leaves the link open.
constexpr std::chrono::seconds kForcedCloseAfter{10};
constexpr std::chrono::seconds kConnectingDots{1};
/// Worlds from this version on close only for a reason, so any other close is worth reconnecting after.
constexpr uint32_t kVersionClosingForReasons = 481;
constexpr std::string_view kConnectionFailed = "Connection failed.";
constexpr std::string_view kTelnetPort = "23";
constexpr std::string_view kLineEnd = "\r\n";

// The result may view the caller's own text, so that text has to outlive it.
std::string_view HostOrLocal(std::string_view host) {
    return host.empty() ? "localhost" : host;
}

/// The place of the savefiles of the world at the numeric address and port that the link reached; none when the
/// system no longer knows them.
std::string ReachedSavefilePlace(const ClientSocket& link) {
    // Read from the live link, so it is asked for once the link is connected and not when the
    // attempt starts.
    const std::optional<SocketAddress> peer = link.GetPeerAddress();
    if (!peer) return {};
    return AddressSavefilePlace(peer->HostText(), std::to_string(peer->port));
}

}  // namespace

// Handling a message can make the connection drop or replace this link. The extra reference keeps
// the object alive until the method returns, even if the connection has let go of its own.
void GameLink::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    if (connection) connection->HandleLinkMessage(message);
}

void GameLink::Connected() {
    connected = true;
    if (connection) connection->LinkConnected();
}

// `connected` goes false before the connection is told, because `LinkClosed` can set off the next
// try of a chain. `keepAlive` holds this object while that runs.
void GameLink::Disconnected() {
    const RefPtr keepAlive(this);
    connected = false;
    if (connection) connection->LinkClosed();
}

void GameLink::DecodeFailed() {
    if (connection) connection->LinkReadError();
}

// An offer ends in one of three ways: refused when no connection is attached, prepared at once
// when `ChooseOfferedFile` already has a choice, or held in `awaitingAnswer` while the player is
// asked.
void GameLink::FileOffered(NetFile& file) {
    if (!connection) return PrepareDownload(file, DownloadChoice::kRefuse);
    ZalkClientCore& client = connection->Client();
    if (const std::optional<DownloadChoice> choice = ChooseOfferedFile(client, file)) {
        return PrepareDownload(file, *choice);
    }
    const RefPtr keepAlive(this);
    // The offer is listed before the question is put, so an answer that arrives during
    // `AskAboutOffer` already finds it through `TakeOfferAwaitingAnswer`.
    awaitingAnswer.emplace_back(&file);
    AskAboutOffer(client, file);
}

void GameLink::OffersRefused(const NetFile& first) {
    if (!connection) return;
    ClientPrintf(
        "%zu files that the world offered are still to come; %s, offered beyond them, is refused, and so is "
        "every file that it offers until fewer wait.\n",
        WaitingOffers(), ProposedDownloadName(first.path).c_str());
}

// Hands the waiting offer over to the caller and drops it from the list, so a second call with the
// same `crc` gets the next offer with that value, or null if none is left. Among equal values the
// earliest offered goes first.
RefPtr<NetFile> GameLink::TakeOfferAwaitingAnswer(uint32_t crc) {
    const auto found =
        std::ranges::find_if(awaitingAnswer, [crc](const RefPtr<NetFile>& file) { return file->crc == crc; });
    if (found == awaitingAnswer.end()) return {};
    RefPtr<NetFile> file = std::move(*found);
    awaitingAnswer.erase(found);
    return file;
}

void GameLink::DownloadProgress(std::string_view, uint32_t total, uint32_t received) {
    if (connection) connection->Client().owner.DownloadProgress_CIO(received, total, 0);
}

void GameLink::UploadProgress(std::string_view, uint32_t total, uint32_t sent) {
    if (connection) connection->Client().owner.UploadProgress_CIO(sent, total, 0);
}

void GameLink::FilesChanged() {
    if (connection) connection->Client().owner.TransferActivity_CIO();
}

void GameLink::UploadDone(NetFile& file) {
    if (connection) connection->Client().owner.UploadDone_CIO(file.pid, file.complete);
}

// Runs for failed transfers as well as complete ones. A link without a connection does nothing
// here.
void GameLink::DownloadDone(NetFile& file) {
    const RefPtr keepAlive(this);
    if (!connection) return;
    ZalkClientCore& client = connection->Client();
    client.owner.DownloadDone_CIO(file.pid, file.complete);
    // Taken before `FinishIncomingFile` gets the file, so the cache step below goes by whether the
    // file arrived, while the answer to the world carries `done`, whether finishing it succeeded.
    const bool received = file.complete;
    const bool done = FinishIncomingFile(client, file, received);
    // A file that did not come added nothing to the cache, and a refused offer costs no look at the whole cache.
    if (received) client.resources.KeepCacheBounded(file.crc);
    // The world hears how every file that it offered turned out, unless it asked for no answer.
    if (file.type == MessageType::kOfferedFile && static_cast<int32_t>(file.pid) >= 0) {
        // The cast makes a `pid` with its top bit set negative: 5 is answered, while 0xFFFFFFFF
        // reads as -1 and is not.
        SendMsg(NetMsg(EncodeMessage(to_server::FileReceived{.request = file.pid, .code = done})));
    }
    // Sent after failures too, so one file that did not come does not hold up the requests for
    // others.
    SendResourceRequests(client);
}

GameConnection::GameConnection(ZalkClientCore& client)
    : steamRequests(client), client(client), waitTimer(client.timers), keepAliveTimer(client.timers) {}

// The link is reference counted and may outlive this object, so it must be detached here and not
// just released.
GameConnection::~GameConnection() {
    DestroyLink();
}

// Both savefile places are cleared even when there is no link. The member is emptied before the
// old link is torn down, so code that runs during the teardown finds no current link, and `Forget`
// comes before `Destroy` so that the old link is detached first.
void GameConnection::DestroyLink() {
    savefilePlace.clear();
    spelledSavefilePlace.clear();
    if (!link) return;
    RefPtr<GameLink> old = std::move(link);
    old->Forget();
    old->Destroy();
    serverVersion = 0;
}

// Takes over a newly made link. Because `DestroyLink` clears the savefile places, callers set
// theirs after this call. `connectPending` stays true until `LinkConnected` or `Closed`, and the
// false `linkConnected` is what lets `RetryChain` treat a close as a failed attempt.
void GameConnection::ReplaceLink(GameLink* newLink) {
    DestroyLink();
    link = RefPtr(newLink);
    connectPending = true;
    linkConnected = false;
}

void GameConnection::ConnectWorldAddress(std::string_view host, std::optional<std::string_view> port) {
    const std::string_view shownHost = HostOrLocal(host);
    client.owner.WorldUrl_CIO(StrCat("orvak://", shownHost, port ? StrCat(":", *port) : std::string()));
    ReplaceLink(new GameLink(*this));
    // The place itself waits for the address that the link reaches.
    spelledSavefilePlace = AddressSavefilePlace(shownHost, port.value_or(""));
    // Comes last because `LinkConnected` looks at `spelledSavefilePlace` to decide whether to work
    // out the reached place.
    link->Connect(shownHost, port.value_or(""));
}

// A missing port and an empty one both become 23.
void GameConnection::ConnectTelnetAddress(std::string_view host, std::optional<std::string_view> port) {
    ReplaceLink(new TelnetClient(*this));
    link->Connect(HostOrLocal(host), port && !port->empty() ? *port : kTelnetPort);
    client.owner.LoadSkin_CIO(std::nullopt, std::nullopt, 0);
}

// Nothing is filled in for IRC: without both a host and a port the previous link is dropped and
// the attempt goes through `Closed`, like one that failed.
void GameConnection::ConnectIrcAddress(std::string_view host, std::optional<std::string_view> port) {
    if (host.empty() || !port || port->empty()) {
        DestroyLink();
        return Closed();
    }
    ReplaceLink(new IrcClient(*this, host, client.keys.CurrentName()));
    link->Connect(host, *port);
    client.owner.LoadSkin_CIO(std::nullopt, std::nullopt, 0);
}

// The place comes from the world file and not from an address. The spelled place stays empty, so
// `LinkConnected` leaves this one as it is.
void GameConnection::ConnectWithin(std::string_view worldFile, const std::function<void(ClientSocket&)>& connect) {
    ReplaceLink(new GameLink(*this));
    savefilePlace = WorldFileSavefilePlace(worldFile);
    connect(*link);
}

// A world version of 0 counts as a new one and gets wide type masks.
WireFormat GameConnection::Format() const {
    const uint32_t worldVersion = client.world.server.worldVersion;
    return {.wideVerbIds = wideVerbIds,
            .wideRecordIds = wideRecordIds,
            .wideTypeMasks = worldVersion == 0 || worldVersion >= kWideTypeMasksSince};
}

// False without a link, so callers may send at any time; otherwise the result is the link's own.
bool GameConnection::Send(const NetMsg& message) {
    if (!link) return false;
    if (orvak_crash_trace)
        InternalCrashTraceMsg("ClientSendMsg(%hu,%lu)\n", message.type.number,
                              static_cast<unsigned long>(message.Length()));
    const bool sent = link->SendMsg(message);
    TraceCheckpoint();
    return sent;
}

// The line end is added here, so callers pass bare text: "look" goes out as six bytes.
bool GameConnection::SendTextLine(std::string_view text) {
    const std::string line = StrCat(text, kLineEnd);
    return Send(to_server::TextLine{AsBytes(line)});
}

// Terminal hosts.

void GameConnection::PrintTerminalText(std::string_view text) {
    client.owner.Output_CIO(terminal.Convert(text), {});
}

// Does nothing when the current link is not a telnet one, or when there is none.
void GameConnection::AddTelnetTrigger(std::string_view text, uint32_t value,
                                      std::function<void(std::string_view text, uint32_t value)> callback) {
    if (auto* telnet = dynamic_cast<TelnetClient*>(link.Get())) telnet->AddTrigger(text, value, std::move(callback));
}

std::optional<std::string> GameConnection::IrcDefaultPromptText() const {
    const auto* irc = dynamic_cast<const IrcClient*>(link.Get());
    if (!irc) return std::nullopt;
    return irc->DefaultPromptText(client.console.ChatMode());
}

void GameConnection::ForgetTerminalState() {
    terminal.Forget();
    telnetLeftover.clear();
}

// Closing takes two steps. The first call stamps the link, cancels its files and says goodbye,
// leaving the link open. Later calls do nothing until more than ten seconds have passed, then cut
// it: asked at 0, 6 and 11 seconds, only the third calls `CloseNow`. No timer is set here, so the
// cut needs another call.
void GameConnection::CloseGameConnection() {
    if (!link) return;
    const platform::MonotonicTime now = client.timers.CurrentTime();
    if (!link->closeStamp) {
        link->closeStamp = now;
        // Keeps the link alive through both calls below, should either lead to the member being
        // cleared.
        const RefPtr<GameLink> held = link;
        held->CancelAllFiles();
        held->SendMsg(NetMsg(MessageType::kGoodbye));
        return;
    }
    if (now - *link->closeStamp > kForcedCloseAfter) link->CloseNow();
}

// Showing an attempt.

void GameConnection::StartConnectionWait() {
    // A wait already under way keeps its rhythm. The running timer also serves as the mark that an
    // attempt is on show: `EndConnectionWait`, `WorldConnected` and `ConnectionEnded` all test it.
    if (waitTimer.IsRunning()) return;
    waitTimer.Start(kConnectingDots, TimerMode::kPeriodic, [] { FrontEndStatus("."); });
}

void GameConnection::ShowFailedAttempt() {
    FrontEndStatus("failed\n");
    if (FrontEndControl("<c> failed")) {
        FrontEndControl("<lock>");
        FrontEndControl(StrCat("<disconnect>", kConnectionFailed));
    } else {
        client.owner.ShowClient_CIO(true);
    }
}

// Returns whether a wait was on show. Stopping the timer first means that a second call finds none
// and returns false, so one failure is not shown twice.
bool GameConnection::EndConnectionWait(bool success) {
    if (!waitTimer.IsRunning()) return false;
    waitTimer.Abort();
    if (success) {
        FrontEndControl("<close>");
    } else {
        ShowFailedAttempt();
    }
    return true;
}

// The link's events.

void GameConnection::LinkConnected() {
    // Clears what the dispatcher kept from an earlier session before this one's messages arrive.
    client.dispatcher.Reset();
    connectPending = false;
    keepAddresses = false;
    linkConnected = true;
    lastGoodbye.reset();
    // Empty for a link made by `ConnectWithin`, whose place is already set.
    if (!spelledSavefilePlace.empty()) savefilePlace = ReachedSavefilePlace(*link);
    // The chain has reached its world.
    following = false;
    hopCount = 0;
    // Without a current address the link is taken to lead to a world.
    const UrlKind kind = currentAddress ? currentAddress->kind : UrlKind::kWorldLink;
    switch (kind) {
        case UrlKind::kWorldLink:
        case UrlKind::kWorldFile:
        case UrlKind::kFile: return WorldConnected();
        case UrlKind::kTelnet: return TerminalConnected(PromptState::kTelnet);
        case UrlKind::kIrc: return TerminalConnected(PromptState::kIrc);
        default: InternalBugPrinter("Unexpected URL type in KWConnection::Connected()\n");
    }
}

void GameConnection::WorldConnected() {
    closing = false;
    if (waitTimer.IsRunning()) {
        waitTimer.Abort();
        FrontEndStatus("connected\n");
    }
    // `LoginCompleted` tests this state to tell a first login from a later change of mob, so it
    // must be set before the hello goes out.
    client.console.resumeState = PromptState::kLoggingIn;
    client.console.SetPromptState(PromptState::kLoggingIn);
    SendClientHello();
    LoadConnectionScript(client, "orvak.qxs");
}

// A terminal host has no login to complete, so the recent connection is recorded here, where a
// world's waits for `LoginCompleted`.
void GameConnection::TerminalConnected(PromptState state) {
    closing = false;
    if (waitTimer.IsRunning()) {
        waitTimer.Abort();
        FrontEndStatus("connected\n");
    }
    client.console.resumeState = state;
    client.console.SetPromptState(state);
    client.stats.FreeStats();
    RefreshWorldInfo();
    client.RecordRecentConnection();
    const bool telnet = state == PromptState::kTelnet;
    LoadConnectionScript(client, telnet ? "telnet.qxs" : "irc.qxs");
    if (telnet) ApplyClientScriptSettings(client);
    client.stats.VerbsExist(HasVisibleAlias());
    client.session.mapMode = 0;
    client.owner.SetMapView_CIO({}, {});
}

void GameConnection::LinkReadError() {
    LoginCertificate::ForgetStored(CurrentPlace());
    FrontEndPuts("Network connection shutting down due to read error.\n");
    // Only noted here; `Report` acts on it when the close is told.
    if (established) reconnectWanted = true;
}

void GameConnection::LinkClosed() {
    TraceCheckpoint();
    // The ticket is zeroed as it is handed over, so it is cancelled once even if the link reports
    // its close again.
    if (steamTicket != 0) platform::SteamCancelAuthTicket(std::exchange(steamTicket, 0));
    steamRequests.Reset();
    Closed();
}

// A retry leaves early and keeps the session's state for the next attempt. Otherwise a reconnect
// is wanted when the session was established, was not being closed, and the server's version is
// unknown (0) or at least 481: 480 does not ask for one, 481 does.
void GameConnection::Closed(std::string_view reason) {
    connectPending = false;
    if (RetryChain()) return;
    client.commands.Clear();
    if (established && !closing && (serverVersion == 0 || serverVersion >= kVersionClosingForReasons)) {
        reconnectWanted = true;
    }
    linkConnected = false;
    // The addresses are moved aside because `ResetHubState` would drop them, and put back after it
    // when they are to be kept.
    std::optional<UrlParts> keptFirst;
    std::optional<UrlParts> keptSecond;
    const bool keptRetry = retryAddress;
    if (keepAddresses) {
        keptFirst = std::move(firstAddress);
        keptSecond = std::move(secondAddress);
    }
    ResetHubState();
    if (keepAddresses) {
        firstAddress = std::move(keptFirst);
        secondAddress = std::move(keptSecond);
        retryAddress = keptRetry;
    }
    playerMob.reset();
    ConnectionEnded(reason);
    // Reset last, since `ConnectionEnded` still passes the old value to the front end.
    worldValue = 0;
}

// Tries a chain again from its first address when a later hop fails before connecting. Either
// retry flag being set already rules out another try. A network address qualifies only with both
// host and port, so a link that names neither fails at once.
bool GameConnection::RetryChain() {
    if (linkConnected || !following || !firstAddress || !currentAddress || retryAddress || retryDownload) return false;
    const UrlParts& failed = *currentAddress;
    switch (failed.kind) {
        case UrlKind::kWorldLink:
        case UrlKind::kTelnet:
        case UrlKind::kIrc:
            if (!failed.host || failed.host->empty() || !failed.port || failed.port->empty()) return false;
            retryAddress = true;
            break;
        // A world file of the chain is an installed copy: the next try installs it again.
        case UrlKind::kWorldFile: retryDownload = true; break;
        default: return false;
    }
    // `failed` refers into this address and must not be read after it.
    currentAddress.reset();
    // A copy is followed, so changes to `firstAddress` during the call cannot reach the address
    // being followed.
    FollowAddress(firstAddress->Clone());
    return true;
}

// Silent while closing. The reconnect wish is cleared as it is read, so it is acted on once.
void GameConnection::Report(std::string_view reason) {
    if (closing) return;
    FrontEndPuts(StrCat(reason, "\n"), true);
    FrontEndControl(StrCat("<disconnect>", reason), true);
    if (std::exchange(reconnectWanted, false)) client.owner.AutoReconnect_CIO();
}

// When an attempt was still on show, the failure display replaces the general message and a given
// reason is added to it. Otherwise the reason is told, or "Connection failed." if there is none
// and the close was not asked for.
void GameConnection::ConnectionEnded(std::string_view reason) {
    if (!waitTimer.IsRunning()) {
        if (!reason.empty()) {
            Report(reason);
        } else if (!closing) {
            Report(kConnectionFailed);
        }
    } else {
        waitTimer.Abort();
        ShowFailedAttempt();
        if (!reason.empty()) Report(reason);
    }
    // These are cleared only now because `Report` reads the first two.
    closing = false;
    reconnectWanted = false;
    established = false;
    serverVersion = 0;
    client.console.ClearInputPrompts(false);
    client.ClearWorldDisplay();
    client.owner.ClientCleared_CIO();

    // While the client shuts down, the display is already cleared but no address prompt is
    // offered.
    if (client.owner.GetShutdownClient() || client.tick.ShutdownState() != 0) return;
    client.owner.SetWorldInfo_CIO({}, worldValue);
    keepAliveTimer.Abort();
    // The player has left the world.
    client.hub->SetWorldId(0);
    Console& console = client.console;
    console.resumeState = PromptState::kAddress;
    // A question on show stays there and leads to the address prompt once answered. One that waits behind the
    // session's prompt, such as a world's alert that wants no answer, must not keep the console in a session that
    // has ended: the next address would only close the link that is gone.
    console.ResumeQuestionsAt(PromptState::kAddress);
    if (console.State() != PromptState::kQuestion) console.SetPromptState(PromptState::kAddress);
    client.owner.ConnectionClosed_CIO();
}

// The session.

void GameConnection::LoginCompleted(uint32_t mob) {
    // Read before the held messages are replayed, since one of them may change the state.
    const PromptState resumed = client.console.resumeState;
    playerMob = mob;
    client.world.TouchMovable(MovableKind::kMob, mob, 0, false);
    client.dispatcher.ReplayHeldMsg();
    // During play this call only moves the player to another mob; the steps below belong to the
    // first login.
    if (resumed != PromptState::kLoggingIn) return;
    client.console.resumeState = PromptState::kPlaying;
    client.console.SetPromptState(PromptState::kPlaying);
    client.stats.StatCidIs(client.stats.GetPlayerCid());
    Send(to_server::PlayEffects{client.effects.Effective()});
    Send(to_server::PlayStarted{});
    client.RecordRecentConnection();
    StartKeepAlive(false);
}

// Each round draws a new delay, so clients do not report in step: an extra of 30 gives 630
// seconds. The timer fires once and this method sets it again, with `repeated` telling the hub a
// routine report from one caused by a change.
void GameConnection::StartKeepAlive(bool repeated) {
    const uint32_t extra = client.RandomBelow(600);
    keepAliveTimer.Start(std::chrono::seconds(600 + extra), TimerMode::kOneShot, [this] { StartKeepAlive(true); });
    client.hub->ReportWorld(WorldReport(), repeated);
}

void GameConnection::WorldInfoChanged() {
    StartKeepAlive(false);
    client.owner.SetWorldInfo_CIO(worldName, worldValue);
}

// Reports to the hub and front end only when the bit is first set; later calls return early.
void GameConnection::SetSkinFlags(uint16_t flags) {
    constexpr auto kControls = static_cast<uint8_t>(SkinFlag::kWorldControlsInterface);
    if (flags == 0 || (skinFlags & kControls) != 0) return;
    skinFlags |= kControls;
    WorldInfoChanged();
}

// While addresses are kept, neither the links setting nor the question to the player applies. Text
// that cannot be parsed counts as plain web, so it reaches `OpenClientUrl`, which tells the player
// that it is invalid.
void GameConnection::FollowLink(std::string_view address) {
    // Lives to the end of the method, so it also covers the call to `OpenClientUrl`.
    const WorldsWord spoken(client);
    UrlParts parts;
    const bool plainWeb = !parts.Parse(address) || parts.kind == UrlKind::kOther;
    if (!keepAddresses) {
        if (!(client.effects.Effective() & DisplayEffects::kLinks) && !plainWeb) {
            ClientPrintf("Link not accepted: %s\n", std::string(address).c_str());
            return;
        }
        if (client.options.queryLinks && !plainWeb) return client.console.AuthorizeLink(address);
    }
    if (!plainWeb && !AdmitLinkWithoutAsking(address)) return;
    client.OpenClientUrl(address, true);
}

// Only one of the two refusals prints a message, so a run of refused links does not fill the
// output.
bool GameConnection::AdmitLinkWithoutAsking(std::string_view address) {
    switch (linkLoop.Judge(client.timers.CurrentTime())) {
        case LinkLoopGuard::Verdict::kFollow: return true;
        case LinkLoopGuard::Verdict::kRefuseAndTell:
            ClientPrintf(
                "Link not followed: %s (the worlds have sent you on %u times, each within %lld seconds of "
                "the last; further links are refused until they pause)\n",
                std::string(address).c_str(), LinkLoopGuard::kMostInRun,
                static_cast<long long>(LinkLoopGuard::kGap.count()));
            return false;
        case LinkLoopGuard::Verdict::kRefuse: return false;
    }
    return false;
}

// Without a current address the host is empty and the port unset, but the key's name and first
// section are still filled in.
CertificatePlace GameConnection::CurrentPlace() const {
    CertificatePlace place;
    if (currentAddress) {
        place.host = currentAddress->host.value_or("");
        place.port = currentAddress->port;
    }
    place.keyName = client.keys.CurrentName();
    place.firstSection = std::string(client.keys.CurrentKey().GetSection(1));
    return place;
}

}  // namespace orvak::client
