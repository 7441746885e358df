#include "server/links/browser/flash_link.h"

#include <array>

#include "net/links/socket_lib.h"
#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "platform/secure_random.h"
#include "server/links/browser/browse_files.h"
#include "server/links/browser/web_message_conversion.h"
#include "server/links/web/host_pages.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/client_settings.h"
#include "utils/bytes/checksums.h"
#include "utils/resources/rsc_table.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr size_t kReadSize = 4096;
constexpr std::string_view kPolicyRequest = "<policy-file-request/>";
constexpr std::string_view kPolicy =
    "<cross-domain-policy>\n<allow-access-from domain=\"*\" to-ports=\"*\"/>\n</cross-domain-policy>";
/// Worlds older than this bind their keys in the old style.
constexpr uint32_t kNewMacrosSince = 507;
/// What a browser is told that the server speaks, and the oldest client that it takes.
constexpr uint32_t kOldestBrowserVersion = 498;
constexpr std::string_view kBrowserGuestStart = "Guest-W";

/// Words of randomness in a page token: 128 bits, too many to guess.
constexpr int kPageTokenWords = 4;

/// A secret that names the browser's pages; empty when the system gives no randomness fit for one, and then its pages
/// are served without its base and head.
std::string NewPageToken() {
    std::string token;
    for (int word = 0; word < kPageTokenWords; ++word) {
        const std::optional<uint32_t> random = platform::SecureRandom32();
        if (!random) return {};
        token += StrFormat("%08x", *random);
    }
    return token;
}

}  // namespace

LinkPtr<ServerSideLink> FlashLink::Make(const std::string&) {
    return MakeLink<FlashLink>();
}

FlashLink::FlashLink() {
    messageSeen = true;
    scriptParser.SetOldStyle(WorldVersion() < kNewMacrosSince);
}

FlashLink::~FlashLink() = default;

FlashLink* BrowserLinkOf(ClientId index) {
    ServerClient* client = GetServerClient(index);
    if (!client || !client->kindBits.Has(ConnectionKind::kWeb)) return nullptr;
    return dynamic_cast<FlashLink*>(client->link);
}

void FlashLink::PrepareFor(const FirstBytes& first) {
    isWebSocket = first.isWebSocket;
    greeting = first.greeting;
    origin = first.origin;
    // The plug-in that frames its messages plainly runs in a page that it does not name.
    page.reset();
    if (!isWebSocket) page = kUnnamedPage;
    if (first.page) page = *first.page;
    answersPolicy = EqualsNoCase(AsText(first.bytes), kPolicyRequest);
}

void FlashLink::Connected() {
    const RefPtr<FlashLink> self(this);
    if (!greeting.empty()) WriteTo(std::exchange(greeting, {}));
    if (answersPolicy) {
        WriteTo(kPolicy);
        FlushHeldOutput();
        ServerSideLink::Connected();
        // A connection that only asks for the policy is still one from its address, which may be banned.
        if (Client()) CheckLogin();
        return;
    }
    ServerSideLink::Connected();
    ServerClient* client = Client();
    if (!client) return;
    client->kindBits = ConnectionKind::kWeb;
    client->clientVersion = kProtocolVersion;
    client->clientBuild = kProtocolBuild;
    std::string address = client->address;
    address += '\0';
    client->certNumber = Crc32Update(Crc32Update(kCrc32Start, kBrowserGuestStart), address);
    client->computerIdText = std::to_string(client->certNumber);
    client->webOrigin = origin;
    client->webMacros.clear();
    client->webPageAddress.clear();
    client->webPageHead.clear();
    client->webPageSent = false;
    client->webPageToken = NewPageToken();
    StartWebClient();
    if (Client()) CheckLogin();
}

void FlashLink::StartWebClient() {
    ServerClient* client = Client();
    if (!client) return;
    const ClientTicket ticket(*client);
    NetMsg hello(MessageType::kHello);
    hello.PutLong(kProtocolVersion);
    hello.PutLong(kOldestBrowserVersion);
    Send(hello.View());
    if (ServerClient* present = ticket.Find()) SendClientScripts(*present);
    if (ServerClient* present = ticket.Find()) SendSkinFile(*present);
    ServerClient* present = ticket.Find();
    if (!present) return;
    present->loginState = LoginState::kAwaitingKey;
    Send(MessageView{MessageType::kKey, {}});
}

bool FlashLink::ReadMessages() {
    const RefPtr<FlashLink> self(this);
    if (State() == LinkState::kClosed) return false;
    const bool takesInput = IsOpen() && Client();
    // What was read before the share of frames of a turn was spent is read before the socket.
    if (takesInput && HasWaitingFrames() && (!Feed({}) || HasWaitingFrames())) return false;
    std::array<uint8_t, kReadSize> bytes;
    const size_t count = ReadData(bytes);
    if (count == 0) return false;
    // A link that is closing still reads, to see the peer hang up: unread input would keep it from closing.
    if (!IsOpen() || !Client()) return DiscardAfterDrop(count);
    return Feed(ByteView(bytes.data(), count)) && !HasWaitingFrames();
}

/// Whether the link is still there to read.
bool FlashLink::Feed(ByteView bytes) {
    const BrowserFrameFault fault = isWebSocket ? webSocketReader.Feed(bytes, *this) : plainReader.Feed(bytes, *this);
    if (fault != BrowserFrameFault::kNone) {
        Abort();
        return false;
    }
    return IsOpen() && Client();
}

bool FlashLink::HasWaitingFrames() const {
    return isWebSocket ? webSocketReader.HasWaiting() : plainReader.HasWaiting();
}

size_t FlashLink::UnfinishedInputMemory() const {
    return webSocketReader.HeldMemory() + plainReader.HeldMemory();
}

/// Every frame, whatever it holds, is one of the messages that a link may begin in a turn, so that a browser that
/// sends many small ones waits for its later turns as a player's program does.
bool FlashLink::MayTakeFrame() {
    return SocketLib::Instance().TakeMessageBudget(Socket());
}

bool FlashLink::TakeMessage(NetMsg& message) {
    HandleMsg(message);
    return IsOpen() && Client();
}

/// The pong goes with the rest of the turn's output, in one write however many pings came.
void FlashLink::TakePing(ByteView payload) {
    WriteTo(WebSocketFrameHeader(payload.size(), WebSocketReader::Opcode::kPong));
    WriteTo(AsText(payload));
}

void FlashLink::TakePolicyRequest(std::string_view text) {
    if (!EqualsNoCase(text, kPolicyRequest)) return;
    WriteTo(kPolicy);
    FlushHeldOutput();
}

void FlashLink::Detach() {
    KeepPagesOfPlayer();
    ServerSideLink::Detach();
}

void FlashLink::Disconnected() {
    KeepPagesOfPlayer();
    DropPagesBeforeLogin();
    ServerSideLink::Disconnected();
}

void FlashLink::KeepPagesOfPlayer() {
    // Once in the world, the pages are the player's, and stay when its browser leaves.
    if (const ServerClient* client = Client(); client && client->IsLoggedIn()) pagesBeforeLogin.clear();
}

void FlashLink::OnTick() {
    const RefPtr<FlashLink> self(this);
    ServerSideLink::OnTick();
    prompts.AnswerListedPrompts();
}

bool FlashLink::QueueFile(OutgoingFile file) {
    SendBrowseFile(*this, std::move(file));
    return true;
}

std::string FlashLink::MapTextToHtml(std::string_view text) {
    printer.Reset();
    printer.PrintText(text);
    return printer.TakeHtml();
}

// Output.

void FlashLink::Send(MessageView message) {
    ServerClient* client = Client();
    // What a player's program hears of new resources before it logs in, a browser hears too.
    const bool announces =
        client && sendDepth == 0 && message.type != MessageType::kResourceList &&
        (client->loginState == LoginState::kAwaitingKey || client->loginState == LoginState::kAwaitingCertificate) &&
        client->announcedResources < world.resources->GetCount();
    if (announces) {
        ++sendDepth;
        SendResourceList(*client);
        --sendDepth;
    }
    Translate(message);
}

void FlashLink::Translate(MessageView message) {
    switch (message.type) {
        case MessageType::kGoodbye: return SendGoodbye(message);
        case MessageType::kText:
        case MessageType::kControlText: return SendText(message);
        case MessageType::kBrowse: return SendBrowse(message);
        case MessageType::kClientScripts: return RunClientScript(message);
        case MessageType::kCommandTexts: return SendCommandText(message);
        case MessageType::kControlObject: return SendControlObject(message);
        case MessageType::kClearControl: return SendClearControl(message);
        case MessageType::kSessionText: return SendRefusal(message);
        case MessageType::kPrompt: return prompts.ShowPrompt(message);
        case MessageType::kAlert: return prompts.ShowAlert(message);
        case MessageType::kLocalPrompt: return prompts.ShowLocalPrompt(message);
        default: break;
    }
    if (PassesToBrowserUnchanged(message.type)) return WriteFrame(message.type, message.body);
    NetMsg converted(message);
    if (ConvertWebMessage(Client(), message, converted)) WriteFrame(converted.type, converted.Body());
}

void FlashLink::WriteFrame(NetMsgType type, ByteView body) {
    if (!IsConnected()) return;
    const std::array<uint8_t, 2> typeBytes{static_cast<uint8_t>(type.number >> 8), static_cast<uint8_t>(type.number)};
    if (isWebSocket) {
        WriteTo(WebSocketFrameHeader(body.size() + typeBytes.size(), WebSocketReader::Opcode::kBinary));
        WriteData(typeBytes);
    } else {
        const auto length = static_cast<uint32_t>(body.size());
        const std::array<uint8_t, 6> header{typeBytes[0],
                                            typeBytes[1],
                                            static_cast<uint8_t>(length >> 24),
                                            static_cast<uint8_t>(length >> 16),
                                            static_cast<uint8_t>(length >> 8),
                                            static_cast<uint8_t>(length)};
        WriteData(header);
    }
    WriteData(body);
}

void FlashLink::WriteTo(std::string_view bytes) {
    if (IsConnected()) WriteData(AsBytes(bytes));
}

}  // namespace orvak::server
