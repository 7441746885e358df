// What a browser sends. Most of it is what a player's program sends and takes the ordinary road; the rest exists only
// for browsers, or comes in another form, and is turned here into what a program would have sent.

#include "net/protocol/to_client.h"
#include "server/links/browser/flash_link.h"
#include "server/model/hosting/server_log.h"
#include "server/model/world/world.h"
#include "server/players/browser/html_page_table.h"
#include "server/players/browser/web_commands.h"
#include "server/players/browser/web_values.h"
#include "server/players/client_messages.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "skin/documents/iface.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/encoders/string_editor.h"

namespace orvak::server {
namespace {

constexpr size_t kPanelNumberSize = 2;
constexpr uint8_t kVerbMenuOfObject = 1;

/// A message that makes the server work counts against the client's budget; the client that spends it all is dropped.
bool IsWithinBudget(ServerClient& client) {
    if (ConsumeMessageBudget(client)) return true;
    KillClient(client.index);
    return false;
}

}  // namespace

void FlashLink::HandleMsg(NetMsg& message) {
    const RefPtr<FlashLink> self(this);
    ServerClient* client = Client();
    if (!client) return;
    NoteHeardFrom();
    const MessageType type = message.type.As<MessageType>();
    const bool concernsQuestions =
        type == MessageType::kWebPromptAnswer || type == MessageType::kWebUpload || type == MessageType::kCancelRequest;
    if (concernsQuestions) {
        // Only a player who is in the world has been asked anything.
        if (!client->IsLoggedIn()) {
            InternalBugPrinter("Unexpected message %hu,%u\n", message.type.number, message.Length());
            return server::SendGoodbye(client->index, GoodbyeReason::kKilled);
        }
        if (type == MessageType::kWebUpload) return uploads.HandlePacket(message);
        if (type == MessageType::kCancelRequest) return HandleGiveUp(message);
        return HandlePromptAnswer(message);
    }
    if (PreHandle(*client, message)) ServerSideLink::HandleMsg(message);
}

bool FlashLink::PreHandle(ServerClient& client, NetMsg& message) {
    client.lastActiveTick = world.ticks;
    client.idleBase = 0;
    switch (message.type.As<MessageType>()) {
        case MessageType::kHello: HandleHello(client, message); return false;
        case MessageType::kKey: HandleKeyMessage(client, message); return false;
        case MessageType::kStatPanel: {
            NetMsgReader reader(message);
            const ByteView number = reader.GetBytes(kPanelNumberSize);
            const std::string name(reader.AtEnd() ? "" : reader.GetString());
            NetMsg rebuilt(MessageType::kStatPanel, number);
            const uint8_t serial = static_cast<uint8_t>(client.stats.panelSerial + 1);
            rebuilt.PutByte(serial == 0 ? 1 : serial);
            if (!name.empty()) rebuilt.PutString(name);
            message = std::move(rebuilt);
            return true;
        }
        case MessageType::kAppearanceRelease: HandleAppearanceRelease(client, message); return false;
        case MessageType::kPing: return false;
        case MessageType::kWebInputReset: return false;
        case MessageType::kWebCommandText: {
            NetMsgReader reader(message);
            if (client.IsLoggedIn() && IsWithinBudget(client))
                RunWebCommandText(client, reader.AtEnd() ? "" : reader.GetString());
            return false;
        }
        case MessageType::kWebCompletion: {
            NetMsgReader reader(message);
            const std::string text(reader.AtEnd() ? "" : reader.GetString());
            const std::string tag(reader.AtEnd() ? "" : reader.GetString());
            if (client.IsLoggedIn() && IsWithinBudget(client)) CompleteWebCommandText(client, text, tag);
            return false;
        }
        case MessageType::kWebMouse:
            if (client.IsLoggedIn() && IsWithinBudget(client)) RunWebMouseEvent(client, message);
            return false;
        case MessageType::kWebVerbMenu: {
            NetMsgReader reader(message);
            const uint8_t kind = reader.GetByte();
            const uint32_t packed = reader.GetLong();
            const std::string text(reader.AtEnd() ? "" : reader.GetLongString());
            if (kind == kVerbMenuOfObject && reader.Ok() && client.IsLoggedIn()) SendWebVerbMenu(client, packed, text);
            return false;
        }
        case MessageType::kWebParameterQuery: HandleParameterAnswer(client, message); return false;
        case MessageType::kWebPing:
            if (message.Length() == 0 || message.Body()[0] == 0) {
                NetMsg answer(MessageType::kWebPing);
                answer.PutByte(1);
                SendToClient(client, answer.View());
            }
            return false;
        case MessageType::kWebPage:
            // Each makes a page, which the world keeps.
            if (!client.IsLoggedIn() || IsWithinBudget(client)) HandleBrowseRequest(client, message);
            return false;
        default: return true;
    }
}

/// The browser's answer to a question that it was shown: the world's, or the server's own for a typed line.
void FlashLink::HandlePromptAnswer(const NetMsg& message) {
    NetMsg terminated(message);
    terminated.Terminate();
    NetMsgReader reader(terminated);
    const auto id = static_cast<int32_t>(reader.GetLong());
    const std::string answer(reader.GetString());
    if (reader.Ok()) prompts.Answer(id, answer, PromptAnswerer::kBrowser);
}

void FlashLink::HandleGiveUp(const NetMsg& message) {
    NetMsgReader reader(message);
    const auto id = static_cast<int32_t>(reader.GetLong());
    if (reader.Ok()) prompts.GiveUp(id);
}

/// A browser says, before it logs in, what address its pages are to name and what their heads are to hold. Both are
/// its own: no other browser's pages get them.
void FlashLink::HandleHello(ServerClient& client, const NetMsg& message) {
    NetMsgReader reader(message);
    reader.GetByte();
    client.webPageAddress = reader.GetString();
    client.webPageHead = reader.GetString();
    if (client.loginState != LoginState::kConnected) return;
    client.loginState = LoginState::kAwaitingKey;
    SendToClient(client, MessageView{MessageType::kKey, {}});
}

/// A browser's key message is its certificate from the hub, which the certificate exchange checks.
void FlashLink::HandleKeyMessage(ServerClient& client, NetMsg& message) {
    const std::string_view address = client.address.empty() ? std::string_view("127.0.0.1") : client.address;
    const LoginState state = client.loginState;
    if (state != LoginState::kAwaitingKey && state != LoginState::kAwaitingCertificate) {
        ServerLogPrintf("ORVAK Error: unexpected key message from %.*s\n", static_cast<int>(address.size()),
                        address.data());
        return server::SendGoodbye(client.index, GoodbyeReason::kNoCertificate);
    }
    if (message.Length() == 0) {
        ServerLogPrintf("ORVAK Error: blank key message from %.*s\n", static_cast<int>(address.size()), address.data());
        return server::SendGoodbye(client.index, GoodbyeReason::kNoCertificate);
    }
    client.loginState = LoginState::kAwaitingCertificate;
    NetMsg certificate(MessageType::kCertificate, message.Body());
    certificate.Terminate();
    ServerSideLink::HandleMsg(certificate);
}

void FlashLink::HandleAppearanceRelease(ServerClient& client, const NetMsg& message) {
    NetMsgReader reader(message);
    const uint16_t count = reader.GetShort();
    NetMsg released(MessageType::kAppearanceRelease);
    for (uint16_t index = 0; index < count && reader.Ok(); ++index) {
        const uint32_t appearance = reader.GetCompactLong();
        ForgetWebAppearance(client, appearance);
        released.PutLong(appearance);
    }
    RouteClientMessage(released.View(), client.index);
}

/// The answer to the world's question about a control's parameters, as a program gives it (message 169).
void FlashLink::HandleParameterAnswer(ServerClient& client, const NetMsg& message) {
    NetMsgReader reader(message);
    const uint32_t query = reader.GetLong();
    const uint16_t count = reader.GetShort();
    std::string answer;
    if (count == 1) {
        reader.GetLongString();
        answer = StringEditor().AddQXEscaped(reader.GetLongString(), QXEscapeOption::kStripCr).DetachStr();
    } else {
        for (uint16_t index = 0; index < count && reader.Ok(); ++index) {
            const std::string name(reader.GetLongString());
            const IParam pair(name, reader.GetLongString());
            if (!answer.empty()) answer += ";";
            answer += IFace::ParamsToString(std::span(&pair, 1));
        }
    }
    NetMsg rebuilt(MessageType::kWindowQuery);
    rebuilt.PutString(answer);
    rebuilt.PutLong(query);
    RouteClientMessage(rebuilt.View(), client.index);
}

/// The browser asks to see a text as a page; it may name a text that it was sent by its CRC.
void FlashLink::HandleBrowseRequest(ServerClient& client, const NetMsg& message) {
    NetMsgReader reader(message);
    std::string text(reader.GetString());
    const std::string window(reader.AtEnd() ? "" : reader.GetString());
    if (reader.Remaining() >= 2 * sizeof(uint32_t)) {
        const uint32_t crc = reader.GetLong();
        const uint32_t length = reader.GetLong();
        if (const HtmlPage* sent = SentOutputTexts().FindByCrc(crc, length)) {
            text = sent->source.substr(0, sent->source.find('\0'));
        }
    }
    NetMsg browse(MessageType::kBrowse);
    browse.PutString(text);
    if (!window.empty()) browse.PutString("window=" + window);
    SendToClient(client, browse.View());
}

}  // namespace orvak::server
