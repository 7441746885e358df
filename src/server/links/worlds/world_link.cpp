#include "server/links/worlds/world_link.h"

#include <algorithm>
#include <utility>

#include "net/hub/messages/hub_messages.h"
#include "net/hub/request_queue.h"
#include "net/links/socket_lib.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "platform/io/stop_request.h"
#include "server/links/outgoing_links.h"
#include "server/links/worlds/child_links.h"
#include "server/links/worlds/world_hello.h"
#include "server/model/hosting/host_key.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_links.h"
#include "server/model/values/strings.h"
#include "server/procs/reply_waits.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/numbers/random.h"
#include "utils/scheduling/global_timer.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

/// So many messages of no use in a row end the link.
constexpr uint32_t kMostUnexpectedMessages = 100;
/// While a request waits, the other world is asked this often whether it is there; after so many of these times
/// without a word from it, it is given up.
constexpr TimeValue kSilenceCheckPeriod{0, 500'000};
constexpr uint32_t kMostSilentChecks = 4;
constexpr double kSilenceCheckSeconds =
    kSilenceCheckPeriod.seconds + static_cast<double>(kSilenceCheckPeriod.microseconds) / TimeValue::kMicrosPerSecond;
constexpr double kMostSilenceSeconds = kMostSilentChecks * kSilenceCheckSeconds;
/// However much else the hub says meanwhile, where a world is must come within as long as the hub link gives a request
/// before it starts again.
constexpr uint32_t kMostHubChecks = static_cast<uint32_t>(HubRequestQueue::kStaleSeconds / kSilenceCheckSeconds);
/// The field of a hub entry that holds the world's address.
constexpr std::string_view kLoginField = "login";

std::vector<ServerToServerSocket*> worldLinks;

/// Links that wait for the hub when the links close are given as long as a wait that the end of the process finds
/// under way, and then dropped. (Looking at them every 2 seconds and dropping them at the 15th look would hold an
/// ending world half a minute for a hub that never answers.)
constexpr TimeValue kCloseGrace = platform::kStopGrace;

GlobalTimer closeGrace;

uint32_t RandomWord() {
    return static_cast<uint32_t>(RandLong());
}

/// Each is said once in the life of the process.
void LogHelloRefusal(WorldHelloResult result) {
    static bool toldCallerTooOld = false;
    static bool toldAnswererTooOld = false;
    if (result == WorldHelloResult::kCallerTooOld && !std::exchange(toldCallerTooOld, true)) {
        ServerLogPrintf("ORVAK Error: your ORVAK system is too far out of date\n");
    } else if (result == WorldHelloResult::kAnswererTooOld && !std::exchange(toldAnswererTooOld, true)) {
        ServerLogPrintf("ORVAK Error: remote Tolvane is too far out of date\n");
    }
}

/// Also a null, 0 or empty answer resumes the proc. The link may end before the proc has begun to wait.
void Deliver(const WorldRequest& request, Value answer) {
    if (request.waitKey) ResolveReplyWait({WaitKind::kReply, *request.waitKey}, answer);
}

std::string_view TextOr(const std::optional<std::string>& piece) {
    return piece ? std::string_view(*piece) : std::string_view();
}

OwnedValue ValueOfAnswer(const to_client::TopicAnswer& answer) {
    switch (answer.tag) {
        case ValueTag::kNull: return {};
        case ValueTag::kString: return OwnedValue(InternStringValue(answer.text));
        case ValueTag::kNumber: return OwnedValue(MakeNumberValue(answer.number));
        default:
            InternalBugPrinter("Unexpected type in SRV2SRV_MSG (%hu)\n", static_cast<uint16_t>(answer.tag));
            return {};
    }
}

}  // namespace

ServerToServerSocket& OpenWorldLink() {
    auto* link = new ServerToServerSocket();
    worldLinks.push_back(link);
    return *link;
}

ServerToServerSocket* FindWorldLink(const UrlParts& address, LinkChoice choice) {
    const auto found = std::ranges::find_if(worldLinks, [&](const ServerToServerSocket* link) {
        return !link->IsClosingLink() && link->Targets(address) && (choice == LinkChoice::kAny || !link->HasRequest());
    });
    return found == worldLinks.end() ? nullptr : *found;
}

bool CloseWorldLinks(bool force) {
    for (ServerToServerSocket* link : std::vector(worldLinks)) {
        if (force || !link->IsAskingHub()) link->Destroy();
    }
    if (worldLinks.empty()) return true;
    if (!closeGrace.IsRunning()) closeGrace.Start(kCloseGrace, TimerMode::kOneShot, [] { CloseWorldLinks(true); });
    return false;
}

bool HasWorldLinks() {
    return !worldLinks.empty();
}

ServerToServerSocket::~ServerToServerSocket() {
    Retire();
}

void ServerToServerSocket::Retire() {
    closing = true;
    // Whoever still waits hears null, never an answer that was meant for another request.
    if (current) Deliver(*std::exchange(current, std::nullopt), kNullValue);
    for (const WorldRequest& request : std::exchange(queue, {})) Deliver(request, kNullValue);
    std::erase(worldLinks, this);
    LeaveLinkPlace(this);
}

bool ServerToServerSocket::Targets(const UrlParts& address) const {
    return target && target->kind == UrlKind::kWorldLink && address.kind == UrlKind::kWorldLink &&
           EqualsNoCase(TextOr(target->host), TextOr(address.host)) &&
           EqualsNoCase(TextOr(target->port), TextOr(address.port));
}

void ServerToServerSocket::StartWorldRequest(const UrlParts& address, WorldRequest request,
                                             std::optional<bool> keepOpen) {
    if (keepOpen) this->keepOpen = *keepOpen;
    if (current) {
        queue.push_back(std::move(request));
        return;
    }
    if (!target) target = address.Clone();
    current = std::move(request);
    WatchForAnswer();
    if (helloAnswered) return SendCurrentRequest();
    if (!helloSent && !IsConnecting() && !hubLookupRunning) ConnectToTarget();
}

void ServerToServerSocket::WatchForAnswer() {
    silentChecks = 0;
    if (!silenceWatch.IsRunning())
        silenceWatch.Start(kSilenceCheckPeriod, TimerMode::kPeriodic, [this] { CheckSilence(); });
}

/// A world that is stopped, or that takes a connection and never speaks, would hold its askers for good; so would a hub
/// that is asked where the world is and never answers. Each is given up after the same silence.
void ServerToServerSocket::CheckSilence() {
    if (!current || IsDestroyed()) return silenceWatch.Abort();
    if (hubLookupRunning && HubHasSpoken()) silentChecks = 0;
    const bool hubTookTooLong = hubLookupRunning && ++hubChecks >= kMostHubChecks;
    if (++silentChecks >= kMostSilentChecks || hubTookTooLong) {
        silenceWatch.Abort();
        LogSilence(hubTookTooLong);
        return Destroy();
    }
    if (helloAnswered) SendMsg(NetMsg(MessageType::kPing));
}

bool ServerToServerSocket::HubHasSpoken() {
    const uint32_t heard = MessagesFromHub();
    return std::exchange(hubMessagesSeen, heard) != heard;
}

void ServerToServerSocket::LogSilence(bool hubTookTooLong) const {
    const std::string_view host = target ? TextOr(target->host) : std::string_view();
    if (hubTookTooLong) {
        return ServerLogPrintf(
            "The hub has not said within %lld seconds where %.*s is: what was asked of it gets null\n",
            static_cast<long long>(HubRequestQueue::kStaleSeconds), static_cast<int>(host.size()), host.data());
    }
    if (hubLookupRunning) {
        return ServerLogPrintf(
            "The hub has said nothing for %g seconds of where %.*s is: what was asked of it gets null\n",
            kMostSilenceSeconds, static_cast<int>(host.size()), host.data());
    }
    const std::string name = target ? StrCat(host, ":", TextOr(target->port)) : std::string();
    ServerLogPrintf("The world at %s has said nothing for %g seconds: what was asked of it gets null\n", name.c_str(),
                    kMostSilenceSeconds);
}

void ServerToServerSocket::ConnectToTarget() {
    if (!target->port) return AskHub();
    Connect(TextOr(target->host), *target->port);
}

/// A world address without a port is a hub path.
void ServerToServerSocket::AskHub() {
    hubLookupRunning = true;
    hubMessagesSeen = MessagesFromHub();
    hubChecks = 0;
    LookUpWorldOnHub(TextOr(target->host), retried, [link = RefPtr(this)](int8_t status, std::string_view text) {
        link->TakeHubAnswer(status, text);
    });
}

void ServerToServerSocket::TakeHubAnswer(int8_t status, std::string_view text) {
    const RefPtr keepAlive(this);
    hubLookupRunning = false;
    if (IsDestroyed() || closing) return;
    silentChecks = 0;
    if (status == hub_status::kRefused && !text.empty())
        ServerLogPrintf("%.*s\n", static_cast<int>(text.size()), text.data());
    UrlParts found;
    QueryParams entry;
    entry.ParseParamStr(text);
    const bool known = status > hub_status::kRefused && !text.empty();
    if (!known || !found.Parse(entry.GetParam(kLoginField)) || !found.port) return Destroy();
    hubResolved = status == hub_status::kCached;
    Connect(TextOr(found.host), *found.port);
}

/// An address that the hub knew already may have gone stale: it is asked once more, and this time it looks.
bool ServerToServerSocket::RetryThroughHub() {
    if (!hubResolved || retried || connected || hubLookupRunning || IsDestroyed()) return false;
    retried = true;
    const RefPtr keepAlive(this);
    ConnectToTarget();
    return true;
}

bool ServerToServerSocket::MayConnectTo(const platform::SocketAddress& found) {
    return TakeLinkPlace(this, found);
}

void ServerToServerSocket::Connected() {
    connected = true;
    // Each request is one small message that is waited for.
    SocketLib::Instance().SetSocketBuffering(Socket(), false);
    const uint32_t key = DrawWorldLinkKey(RandomWord);
    SendMsg(EncodeWorldHello(key, RandomWord, ProofForTarget(key)));
    scrambleKey = key;
    helloSent = true;
}

/// A child that this world started learns from the hello that its master speaks.
std::optional<MasterProof> ServerToServerSocket::ProofForTarget(uint32_t linkKey) const {
    if (!target->port) return std::nullopt;
    const ParsedNumber<uint32_t> port = ParseU32(*target->port);
    if (port.length != target->port->size()) return std::nullopt;
    return ProofForChild(TextOr(target->host), port.value, linkKey);
}

void ServerToServerSocket::Disconnected() {
    if (!RetryThroughHub()) Destroy();
}

void ServerToServerSocket::HandleMsg(NetMsg& message) {
    const RefPtr keepAlive(this);
    silentChecks = 0;
    switch (message.type.As<MessageType>()) {
        case MessageType::kWorldHello: TakeHelloAnswer(message); break;
        case MessageType::kWorldTopic: TakeAnswer(message); break;
        case MessageType::kTopicFile:
            unexpectedInARow = 0;
            HandleFileMsg(message);
            break;
        case MessageType::kPong: break;
        case MessageType::kPing:
            // Only the asking end pings. A world that pings back is answered and told of once, and its pings do not
            // clear the count of messages of no use, so that one which pings between them without end fills no log.
            SendMsg(NetMsg(MessageType::kPong));
            if (!std::exchange(pingReported, true)) InternalBugPrinter("Received PING from remote server\n");
            break;
        case MessageType::kGoodbye: CloseNow(); break;
        default: TakeUnexpected(message);
    }
}

void ServerToServerSocket::TakeHelloAnswer(const NetMsg& message) {
    unexpectedInARow = 0;
    const std::optional<WorldHelloAnswer> answer = DecodeWorldHelloAnswer(message, scrambleKey);
    if (!answer) return CloseNow();
    peerVersion = answer->version;
    if (answer->result != WorldHelloResult::kAccepted) {
        LogHelloRefusal(answer->result);
        return CloseNow();
    }
    scrambleKey = answer->linkKey;
    helloAnswered = true;
    if (current) SendCurrentRequest();
}

void ServerToServerSocket::TakeAnswer(const NetMsg& message) {
    // An answer that no request awaits is of no use, and counts as such, so that a world which answers again and again
    // on a link kept open writes to the log no more than one of other messages of no use.
    if (!current) {
        InternalBugPrinter("Double response in SRV2SRV_MSG\n");
        return CountMessageOfNoUse();
    }
    unexpectedInARow = 0;
    const std::optional<to_client::TopicAnswer> answer = DecodeMessage<to_client::TopicAnswer>(message.Body());
    const OwnedValue value = answer ? ValueOfAnswer(*answer) : OwnedValue();
    FinishRequest(value.Get());
    if (current) return SendCurrentRequest();
    if (!keepOpen) Close();
}

void ServerToServerSocket::FinishRequest(Value answer) {
    const WorldRequest finished = *std::exchange(current, std::nullopt);
    if (!queue.empty()) {
        current = std::move(queue.front());
        queue.pop_front();
    }
    if (current) WatchForAnswer();
    Deliver(finished, answer);
}

void ServerToServerSocket::TakeUnexpected(const NetMsg& message) {
    InternalBugPrinter("ServerToServer received unexpected msg %hu\n", message.type.number);
    CountMessageOfNoUse();
}

void ServerToServerSocket::CountMessageOfNoUse() {
    if (++unexpectedInARow > kMostUnexpectedMessages) CloseNow();
}

void ServerToServerSocket::SendCurrentRequest() {
    WorldRequest& request = *current;
    to_server::WorldTopic topic{.port = hosting.port, .topic = request.topic, .certificate = WorldHostKey()};
    if (request.transfer) {
        topic.flags.Set(to_server::TopicFlag::kHasFile);
        topic.fileCrc = request.transfer->crc;
        topic.fileSize = request.transfer->size;
    }
    if (!request.clients.empty()) topic.flags.Set(to_server::TopicFlag::kHasKeys);
    for (const ClientTicket& ticket : request.clients) {
        const ServerClient* client = ticket.Find();
        if (client && client->IsLoggedIn()) topic.keys.push_back(client->keyText);
    }
    SendMsg(EncodeMessage(topic));
    request.clients.clear();
}

void ServerToServerSocket::FileRequested(NetMsgType type, uint32_t crc, uint32_t pid, uint32_t) {
    if (!current || !current->transfer) return;
    NetFile& file = *current->transfer;
    if (file.type != type || file.crc != crc || file.pid != pid) return;
    QueueFile(std::exchange(current->transfer, nullptr));
}

}  // namespace orvak::server
