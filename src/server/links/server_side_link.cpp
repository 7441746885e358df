#include "server/links/server_side_link.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "platform/io/socket_owner.h"
#include "server/links/flood_guard.h"
#include "server/links/telnet/telnet_codes.h"
#include "server/links/unfinished_input.h"
#include "server/links/unread_output.h"
#include "server/links/web/host_pages.h"
#include "server/links/world_port.h"
#include "server/links/worlds/child_links.h"
#include "server/links/worlds/world_hello.h"
#include "server/model/host_calls.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/run_requests.h"
#include "server/model/hosting/server_log.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/access/access_rules.h"
#include "server/players/access/world_bans.h"
#include "server/players/client_messages.h"
#include "server/players/clients/client_table.h"
#include "server/players/logins/login.h"
#include "server/players/output/client_sending.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/numbers/random.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

/// How long a peer has to take the last output and hang up.
constexpr auto kLinger = 30s;
/// What a peer may send after its link has been dropped: what it may have had on the way by then.
constexpr size_t kMostReadAfterDrop = 64 * 1024;

// How long a connection may be silent before it is taken for a terminal. Browsers connect ahead of need.
constexpr int32_t kGreetingWaitSeconds = 1;
constexpr int32_t kGreetingWaitWithBrowsersSeconds = 10;
constexpr std::string_view kBrowserRetry =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// What a terminal is told before a world that takes none closes its link.
constexpr std::string_view kTerminalsRefused =
    "This world takes no players on a terminal: it has no client/Command proc to read what they type. Join it with "
    "pravik instead.\r\n";

// In checks for silence. A terminal answers no ping.
constexpr uint32_t kMostSilence = 2;
constexpr uint32_t kMostSilenceOfTerminal = 72;

/// What a terminal types can only go to `client/Command`.
bool AllowsTelnet() {
    return world.header.flags.Has(WorldFlag::kUsesCommand);
}

bool AllowsBrowsers() {
    return hosting.flags.Has(HostingFlag::kWebClient);
}

uint32_t RandomWord() {
    return static_cast<uint32_t>(RandLong());
}

uint32_t DrawKeyAddend(uint32_t key) {
    uint32_t addend = RandomWord();
    while (key + addend == 0) addend = RandomWord();
    return addend;
}

}  // namespace

// Life cycle.

ClientSocket* ServerSideLink::CreateLink(LinkIndex, ServerSocket& owner) {
    if (!IsWorldRunning()) return nullptr;
    LinkPtr<ServerSideLink> link = MakeLink<ServerSideLink>();
    // Its wait for the greeting runs from when the connection came, however long it then waited to be taken.
    link->acceptedAt = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(owner.CameAt()).count());
    link->clientIndex = AddServerClient(*link);
    return link->Client() ? link.release() : nullptr;
}

ServerClient* ServerSideLink::Client() const {
    return GetServerClient(clientIndex);
}

void ServerSideLink::Connected() {
    if (!IsLoopback()) SocketLib::Instance().SetSocketBuffering(Socket(), false);
    ServerClient* client = Client();
    if (!client || !IsOpen()) return;
    client->address = GetAddress();
    // Asked while the peer still holds its socket: once it lets go, the system no longer says whose it was.
    isPeerOfHostsUser = !IsLoopback() && platform::IsLocalPeerOfOwnUser(Socket());
    JudgeStanding();
    if (!IsLoopback() && WaitsForLogin() && !waitingPlace.IsHeld() && !client->IsLoggedIn()) {
        PendingLogins::Join(*this, waitingPlace);
    }
}

bool ServerSideLink::HasSettledIn() const {
    const ServerClient* client = Client();
    return client && client->IsLoggedIn() && !waitingPlace.IsHeld();
}

void ServerSideLink::JudgeStanding() {
    if (ServerClient* client = Client()) client->ofHostsUser = isPeerOfHostsUser && IsPageOfHost(OpeningPage());
}

ServerSideLink::~ServerSideLink() {
    UnreadOutputOfLinks().Forget(*this);
}

void ServerSideLink::Disconnected() {
    PendingLogins::Leave(waitingPlace);
    UnreadOutputOfLinks().Forget(*this);
    UnfinishedInputOfLinks().Forget(*this);
    lingerTimer.Abort();
    RetireLink(*this);
}

void ServerSideLink::GiveUpWaitingForLogin() {
    const RefPtr<ServerSideLink> self(this);
    PendingLogins::Leave(waitingPlace);
    if (Client()) return KillClient(clientIndex);
    CloseNow();
}

void ServerSideLink::DropClient() {
    DropServerClient(clientIndex);
}

void ServerSideLink::Detach() {
    clientIndex = kNoId;
    if (!IsOpen()) return;
    CancelAllFiles();
    CloseWithinLinger();
}

void ServerSideLink::CloseWithinLinger() {
    lingerTimer.Start(kLinger, TimerMode::kOneShot, [this] { Abort(); });
    Close();
}

void ServerSideLink::CheckSilence() {
    ServerClient* client = Client();
    if (!client) return;
    const uint32_t limit = client->kindBits.Has(ConnectionKind::kTelnet) ? kMostSilenceOfTerminal : kMostSilence;
    if (silentChecks >= limit) return SendGoodbye(clientIndex, GoodbyeReason::kTimedOut);
    if (silentChecks++ > 0) SendToClient(*client, to_client::Ping{});
}

// Other protocols.

void ServerSideLink::LogRefusedTerminal() {
    ServerLogPrintf(
        "Closed the link of a terminal from %s: this world has no client/Command proc to take what "
        "terminals type.\n",
        GetAddress().c_str());
}

/// A terminal that types before it has been greeted sends text, which a world that takes no terminals cannot read.
void ServerSideLink::RefusedUnknownStart(ByteView firstBytes) {
    const bool isTyped = !firstBytes.empty() && std::ranges::all_of(firstBytes, [](uint8_t byte) {
        return IsAsciiPrint(byte) || byte == '\r' || byte == '\n' || byte == '\t';
    });
    if (isTyped && !AllowsTelnet()) LogRefusedTerminal();
}

bool ServerSideLink::StartTelnet(std::string_view lineEnd, ByteView firstBytes) {
    if (!AllowsTelnet()) {
        LogRefusedTerminal();
        WriteData(AsBytes(kTerminalsRefused));
        Close();
    } else if (!HandOver(LinkProtocol::kTelnet,
                         {.bytes = firstBytes, .lineEnd = lineEnd, .awaitsEnter = wasGreeted && lineEnd.empty()})) {
        CloseNow();
    }
    return true;
}

bool ServerSideLink::StartFlash(ByteView policyRequest) {
    return StartBrowser({policyRequest});
}

bool ServerSideLink::StartBrowser(const FirstBytes& first) {
    return AllowsBrowsers() && HandOver(LinkProtocol::kBrowser, first);
}

bool ServerSideLink::StartHttp(ByteView firstBytes) {
    return AllowsBrowsers() && HandOver(LinkProtocol::kHttp, {firstBytes});
}

bool ServerSideLink::HandOver(LinkProtocol protocol, const FirstBytes& first) {
    ServerClient* client = Client();
    LinkPtr<ServerSideLink> made = client ? MakeLinkFor(protocol, GetAddress()) : nullptr;
    if (!made) return false;

    const RefPtr<ServerSideLink> self(this);
    const RefPtr<ServerSideLink> successor(made.get());
    const std::string peerAddress = GetAddress();
    const SocketId connection = DetachSocket();
    successor->clientIndex = std::exchange(clientIndex, kNoId);
    successor->stats = stats;
    client->link = successor.Get();
    if (successor->WaitsForLogin()) {
        PendingLogins::Move(waitingPlace, successor->waitingPlace, *successor);
    } else {
        PendingLogins::Leave(waitingPlace);
    }
    WorldListener().ReplaceLink(tableIndex, std::move(made));
    successor->PrepareFor(first);
    successor->Attach(connection, peerAddress);
    // A terminal that has answered its greeting now waits for the world's prompt.
    if (protocol == LinkProtocol::kTelnet && wasGreeted) PendingLogins::AnsweredGreeting(successor->waitingPlace);
    successor->TakeFirstBytes(first);
    successor->InputRead();
    return true;
}

void ServerSideLink::OnTick() {
    if ((!waitingPlace.IsHeld() && !MayBeGreeted()) || !HasWaitedForGreeting()) return;
    // It has had as long as any connection is given to show what it speaks; a terminal has its second to answer.
    if (!MayBeGreeted()) return PendingLogins::HadItsChance(waitingPlace);
    PendingLogins::Greeted(waitingPlace);
    Greet();
}

bool ServerSideLink::GreetEarly() {
    if (!MayBeGreeted()) return false;
    Greet();
    return true;
}

bool ServerSideLink::MayBeGreeted() const {
    return !IsIdentified() && !wasGreeted && !IsLoopback() && AllowsTelnet();
}

bool ServerSideLink::HasWaitedForGreeting() const {
    const int32_t wait = AllowsBrowsers() ? kGreetingWaitWithBrowsersSeconds : kGreetingWaitSeconds;
    return TimeLib::Now().seconds - acceptedAt > wait;
}

void ServerSideLink::Greet() {
    wasGreeted = true;
    if (AllowsBrowsers()) Write(StrCat(kBrowserRetry, telnet::kClearScreen, telnet::kCursorHome));
    // A game client skips a line that begins with two backspaces.
    Write(StrCat("\b\b(Hit enter to continue.)", telnet::kShowTyping, telnet::kAskWindowSize, "\r\n"));
}

// Messages from the peer.

void ServerSideLink::HandleMsg(NetMsg& message) {
    if (orvak_crash_trace)
        InternalCrashTraceMsg("server msg type=%hu,length=%u\n", message.type.number, message.Length());
    ServerClient* client = Client();
    if (!client) return;
    switch (message.type.As<MessageType>()) {
        case MessageType::kGoodbye: SendGoodbye(clientIndex, GoodbyeReason::kClosed); break;
        case MessageType::kHello: HandleHello(*client, message.View()); break;
        case MessageType::kWorldHello: AnswerWorldHello(*client, message); break;
        case MessageType::kProbe: TakeSlaveReport(*client, message); break;
        case MessageType::kGoodbyeRequest: HandleGoodbyeRequest(message.View()); break;
        case MessageType::kQuit: AcknowledgeQuit(clientIndex); break;
        case MessageType::kKeepAlive: break;
        case MessageType::kPing: AnswerPing(*client, message.View()); break;
        default:
            if (!HandleTransferMessage(*client, message)) Route(message.View());
    }
    TraceCheckpoint();
}

void ServerSideLink::Route(MessageView message) {
    silentChecks = 0;
    RouteClientMessage(message, clientIndex);
}

void ServerSideLink::HandleHello(ServerClient& client, MessageView message) {
    const std::optional<Hello> hello = DecodeHello(message.body, sequenceMode == SequenceMode::kNone);
    if (std::exchange(client.helloSeen, true) || !hello) return RejectUnexpectedMessage(clientIndex, message);
    if (client.loginState != LoginState::kConnected) return;

    peerVersion = hello->version;
    scrambleKey = hello->LinkKey();
    const uint32_t oldestVersion = std::max(kOldestClientVersion, world.header.format.minClientVersion);
    if (hello->version < oldestVersion) return SendGoodbye(clientIndex, GoodbyeReason::kClientTooOld, oldestVersion);
    if (hello->oldestServerVersion > kProtocolVersion) {
        return SendGoodbye(clientIndex, GoodbyeReason::kServerTooOld, hello->oldestServerVersion);
    }

    if (hello->firstSequence) {
        sequenceNumber = *hello->firstSequence;
        sequenceMode = SequenceMode::kIncoming;
        sequenceRuleVersion = std::min(hello->version, kProtocolVersion);
    }
    client.clientVersion = hello->version;
    client.clientBuild = hello->build;
    client.timezone = hello->timezone;
    client.loginState = LoginState::kAwaitingKey;

    const HelloReply reply{
        .hasFixedPort = HasFixedPort(), .format = WorldWireFormat(), .keyAddend = DrawKeyAddend(scrambleKey)};
    Send(EncodeHelloReply(reply, *hello, RandomWord));
    scrambleKey += reply.keyAddend;
}

/// Another world greets this one, to send it topics.
void ServerSideLink::AnswerWorldHello(ServerClient& client, const NetMsg& message) {
    client.kindBits.Set(ConnectionKind::kWorldLink);
    if (CheckLogin()) return;
    const std::optional<WorldHello> hello = DecodeWorldHello(message);
    if (!hello) return RejectUnexpectedMessage(clientIndex, message.View());
    peerVersion = hello->version;

    client.speaksForMaster = IsFromMaster(*hello);

    const WorldHelloResult result = JudgeWorldHello(*hello);
    const uint32_t newKey = DrawWorldLinkKey(RandomWord);
    scrambleKey = hello->linkKey;
    Send(EncodeWorldHelloAnswer(result, hello->linkKey, newKey, RandomWord).View());
    scrambleKey = newKey;
    if (result != WorldHelloResult::kAccepted) return Close();
    PendingLogins::Leave(waitingPlace);
    HostUserEvent(client.address.empty() ? "localhost" : client.address, UserEvent::kWorldLinkOpened);
}

/// A world that waits for a topic's answer asks whether this one is still there.
void ServerSideLink::AnswerPing(ServerClient& client, MessageView message) {
    if (!client.kindBits.Has(ConnectionKind::kWorldLink)) return Route(message);
    silentChecks = 0;
    SendToClient(client, to_client::Pong{});
}

/// A world that this one started has opened its port. The report gets no answer, and the link ends whatever it says.
void ServerSideLink::TakeSlaveReport(const ServerClient& client, const NetMsg& message) {
    if (client.loginState != LoginState::kConnected) return Route(message.View());
    const std::optional<to_server::SlaveReport> report = DecodeMessage<to_server::SlaveReport>(message.Body());
    ReportSender from = SenderOf(*this);
    from.address = client.address;
    Close();
    if (report) static_cast<void>(ReportSlaveAddress(from, *report));
}

void ServerSideLink::HandleGoodbyeRequest(MessageView message) {
    if (const auto request = DecodeMessage<to_server::GoodbyeRequest>(message.body)) {
        SetMyAddressFromSocket();
        SetGoodbyeRequest({GetAddress(), request->port, request->token});
    }
    CloseNow();
}

/// The client's stored certificate may be what set the two ends apart. Only a key that the hub or the Steam library
/// proved in this login has its entry deleted: the name and number that any program may send, and the key that the
/// stored certificate gives the link, which a search finds, would let a stranger delete the entries of others.
void ServerSideLink::DecodeFailed() {
    const ServerClient* client = Client();
    if (!client) return;
    const bool mayForget = client->keyProven;
    const bool hadCertificate = mayForget && DelUserConfig(StoredCertificateName(*client), ConfigSetEnum::kServerAuth);
    if (hadCertificate) WriteConfig();
    InternalBugPrinter("Network connection for %s shutting down due to read error. (%d,%d)\n", client->keyText.c_str(),
                       ToUnderlying(client->loginState), hadCertificate);
    Send(EncodeMessage(to_client::Goodbye{GoodbyeReason::kReadError}));
}

// Output.

// Whatever writes to the peer, the bounds of unread output see it (`OutputAdded`).
void ServerSideLink::Send(MessageView message) {
    SendMsg(message);
}

void ServerSideLink::Write(std::string_view bytes) {
    if (IsConnected()) WriteData(AsBytes(bytes));
}

bool ServerSideLink::DiscardAfterDrop(size_t count) {
    discardedAfterDrop += count;
    if (discardedAfterDrop <= kMostReadAfterDrop) return true;
    Abort();
    return false;
}

void ServerSideLink::InputRead() {
    if (IsOpen()) UnfinishedInputOfLinks().Read(*this);
}

void ServerSideLink::CutOffIfStalled() {
    if (OutputSize() > kMostPendingOutput) return Abort();
    if (IsOpen()) UnreadOutputOfLinks().Grew(*this);
}

void ServerSideLink::MixCertificate(std::string_view certificate) {
    scrambleKey = MixCertificateIntoKey(scrambleKey, certificate);
}

NetworkProfileInfo ServerSideLink::Traffic() const {
    return {.bytesReceived = stats.read.wireBytes,
            .bytesReceivedInflated = stats.read.uncompressedBytes,
            .bytesReceivedCompressed = stats.read.compressedBytes,
            .bytesSent = stats.written.wireBytes,
            .bytesSentInflated = stats.written.uncompressedBytes,
            .bytesSentCompressed = stats.written.compressedBytes};
}

// Bans.

bool ServerSideLink::HasBannedAddress() const {
    const ServerClient* client = Client();
    return client && IsAddressBannedHere(IpTextToNumber(client->address));
}

bool ServerSideLink::CheckLogin() {
    checksBans = true;
    const bool isBanned = HasBannedAddress();
    if (isBanned) KillLink();
    return isBanned;
}

void ServerSideLink::RecheckBan() {
    if (checksBans) CheckLogin();
}

bool ServerSideLink::AdmitsWorldTopic() {
    const ServerClient* client = Client();
    return client && !HasBannedAddress() && !FloodGuard(TopicFloodCounter(), client->address);
}

void ServerSideLink::KillLink() {
    const ServerClient* client = Client();
    if (!client) return;
    if (!client->keyText.empty()) HostUserEvent(client->keyText, UserEvent::kBanned);
    if (client->kindBits.Has(ConnectionKind::kWorldLink)) {
        HostUserEvent(client->address.empty() ? "localhost" : client->address, UserEvent::kWorldLinkDropped);
    }
    SendGoodbye(clientIndex, GoodbyeReason::kAccessDenied);
}

}  // namespace orvak::server
