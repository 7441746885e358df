// What the game link says before the world's own messages: the hello, the login, the certificate and the goodbye.

#include <chrono>
#include <cmath>

#include "api/zalk_client.h"
#include "client/connection/game_connection.h"
#include "client/front_end.h"
#include "client/zalk_client_core.h"
#include "net/hub/hub_settings.h"
#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "platform/processes/steam_library.h"
#include "platform/secure_random.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::client {
namespace {

/// Versions of the world at which the login changes.
constexpr uint32_t kVersionWithNewIcons = 455;
constexpr uint32_t kVersionWithSequences = 347;
constexpr uint32_t kVersionWithoutSequenceStart = 475;
constexpr uint32_t kVersionWithGuests = 421;
constexpr uint32_t kVersionWithComputerId = 361;

constexpr uint32_t kLow31Bits = 0x7FFFFFFF;
constexpr std::string_view kSteamKeyEnd = "@steam";

uint32_t RandomNonZero31() {
    for (;;) {
        const uint32_t number = platform::SecureRandom32().value_or(1) & kLow31Bits;
        if (number != 0) return number;
    }
}

/// Hours ahead of UTC.
float TimezoneHours() {
    const TimeValue local = TimeLib::LocalTime();
    const TimeValue utc = TimeLib::Now();
    return static_cast<float>(local.seconds - utc.seconds) / 3600.0F;
}

/// The texts of the world's goodbyes, by reason. Those that send the player somewhere end in a page of the web site.
enum class GoodbyeLink : uint8_t { kNone, kDownloadPage, kSupportPage };
struct GoodbyeText {
    std::string_view text;
    GoodbyeLink link = GoodbyeLink::kNone;
};
constexpr GoodbyeText kGoodbyeTexts[] = {
    {"Connection closed."},
    {"Connection died."},
    {"Tolvane killing connection."},
    {"Another connection has been made using your login key.  This session has been terminated."},
    {"The server program (Tolvane) is out of date. Its host can get a newer version from", GoodbyeLink::kDownloadPage},
    {"Your program (Pravik) is out of date. You can get a newer version from", GoodbyeLink::kDownloadPage},
    {"Your key is corrupt.  To restore it, you must try again while connected to the Internet."},
    {"Your key has expired.  To renew it, you must try again while connected to the Internet."},
    {"Connection timed out."},
    {"The security certificate could not be obtained from the ORVAK hub. Your account password may have changed, or "
     "the host may be at fault. For help, see",
     GoodbyeLink::kSupportPage},
    {"Access denied."},
    {"Tolvane killing connection due to network read error."},
};

std::string Html(std::string_view text) {
    return StringEditor().AddHtmlEncoded(text, {HtmlOption::kEncodeQuotes}).DetachStr();
}

/// What the player is told of a goodbye: its text, with the version that the world needs and the page to go to.
std::string GoodbyeMessage(const to_client::Goodbye& goodbye) {
    const GoodbyeText& entry = kGoodbyeTexts[static_cast<size_t>(goodbye.reason)];
    std::string text(entry.text);
    const bool namesVersion =
        goodbye.reason == GoodbyeReason::kServerTooOld || goodbye.reason == GoodbyeReason::kClientTooOld;
    if (namesVersion && goodbye.neededVersion != 0) {
        const size_t sentenceEnd = text.find(". ");
        if (sentenceEnd != std::string::npos) {
            text.insert(sentenceEnd + 2, StrFormat("Version %u is required. ", goodbye.neededVersion));
        }
    }
    if (entry.link == GoodbyeLink::kNone) return text;
    const std::string page = Html(entry.link == GoodbyeLink::kDownloadPage ? DownloadPageUrl() : SupportPageUrl());
    return StrCat(text, " <a href=\"", page, "\">", page, "</a>.");
}

/// A world turns away a guest whose program names no computer. A machine that nothing identifies gets an id of its
/// own, kept among the user's stored values, as the hub would hand one out.
const std::string& OwnComputerId() {
    constexpr size_t kStoredIdLength = 24;
    if (GetComputerId().empty()) {
        std::string made;
        while (made.size() < kStoredIdLength) made += StrFormat("%08x", platform::SecureRandom32().value_or(1));
        SetStoredSid(made.substr(0, kStoredIdLength));
    }
    return GetComputerId();
}

}  // namespace

void GameConnection::HandleLinkMessage(NetMsg& message) {
    if (orvak_crash_trace) InternalCrashTraceMsg("msg type=%hu, length=%u\n", message.type.number, message.Length());
    switch (message.type.As<MessageType>()) {
        case MessageType::kHello: HandleLoginReply(message); break;
        case MessageType::kCertificateRequest: HandleCertificateRequest(message); break;
        case MessageType::kCertificate: HandleCertificate(message); break;
        case MessageType::kShortUpload:
        case MessageType::kUpload: link->HandleFileMsg(message); break;
        case MessageType::kRequestedFile:
        case MessageType::kOfferedFile: link->ReceiveFilePacket(message); break;
        default: client.dispatcher.Dispatch(message);
    }
    TraceCheckpoint();
}

void GameConnection::SendClientHello() {
    Hello hello;
    const uint32_t linkKey = RandomNonZero31();
    hello.SetLinkKey(linkKey);
    if (std::exchange(link->sendSequenceStart, false)) {
        const auto first = static_cast<uint16_t>(platform::SecureRandom32().value_or(0));
        hello.firstSequence = first;
        link->sequenceNumber = first;
    }
    hello.timezone = TimezoneHours();
    link->scrambleKey = 0;
    link->SendMsg(NetMsg(EncodeHello(hello)));
    link->scrambleKey = linkKey;
}

void GameConnection::HandleLoginReply(const NetMsg& message) {
    const std::optional<HelloReply> reply = DecodeHelloReply(message.Body());
    if (!reply) {
        InternalBugPrinter("Unreadable login reply (%u bytes)\n", message.Length());
        return CloseGameConnection();
    }
    serverVersion = reply->version;
    link->peerVersion = std::min(reply->version, kProtocolVersion);
    wideVerbIds = reply->format.wideVerbIds;
    wideRecordIds = reply->format.wideRecordIds;
    client.world.server.version = serverVersion;
    client.world.server.wideVerbIds = wideVerbIds;
    client.world.server.wideIds = wideRecordIds;
    certificate.Reset(reply->usesCertificates);
    link->scrambleKey += reply->keyAddend;
    if (serverVersion >= kVersionWithSequences) {
        link->sequenceMode = SequenceMode::kOutgoing;
        link->sequenceRuleVersion = link->peerVersion;
    }
    if (serverVersion < kVersionWithNewIcons) client.OldWorldIcons();
    if (serverVersion < kVersionWithoutSequenceStart) link->sendSequenceStart = true;

    if (serverVersion >= kVersionWithGuests || !client.owner.IsGuest()) return SendLogin();
    FrontEndPuts("The server you are trying to connect to does not support guest logins.\n");
    closing = true;
    CloseGameConnection();
}

void GameConnection::SendLogin() {
    KeyLogin login;
    std::string topic = currentAddress ? currentAddress->BuildPath() : std::string();
    if (topic == "/") topic.clear();
    login.topic = topic;

    std::vector<uint8_t> identity;
    const bool steamGuest = client.owner.IsGuest() && platform::SteamLibraryInit() && platform::SteamApi()->user &&
                            platform::SteamUserId() != 0;
    steamLogin = steamGuest;
    if (steamGuest) {
        identity.push_back(static_cast<uint8_t>(KeyForm::kGuest));
        const std::string text = StrCat(std::to_string(platform::SteamUserId()), kSteamKeyEnd);
        identity.insert(identity.end(), text.begin(), text.end());
        identity.push_back(0);
    } else {
        const ByteView body = client.keys.CurrentKey().GetBody();
        identity.assign(body.begin(), body.end());
    }
    login.identity = identity;

    const std::optional<uint32_t> certificateKey = certificate.GetKey(CurrentPlace());
    if (!certificateKey) return CloseGameConnection();
    login.certNumber = *certificateKey;
    effectsSent = client.effects.Effective();
    login.effects = EffectFlags::FromBits(effectsSent);

    if (serverVersion >= kVersionWithComputerId) {
        const std::optional<ComputerIdDigest> computer = ParseHexId(OwnComputerId());
        const bool known = computer && std::ranges::any_of(*computer, [](uint8_t byte) { return byte != 0; });
        if (known) {
            login.computerId = *computer;
            if (serverVersion >= kVersionWithGuests && client.owner.IsGuest()) {
                login.guestCheck = GuestCheckValue(*computer);
            }
        }
    }
    link->SendMsg(NetMsg(EncodeKeyLogin(login)));
}

void GameConnection::HandleCertificate(const NetMsg&) {
    if (!steamLogin) {
        if (const auto held = certificate.GetWithPassword(CurrentPlace(), false); held && !held->password.empty()) {
            link->scrambleKey = MixCertificateIntoKey(link->scrambleKey, held->password);
        }
    }
    established = true;
}

void GameConnection::HandleCertificateRequest(const NetMsg& message) {
    NetMsgReader reader(message);
    const bool byPassword = reader.GetByte() != 0;
    if (steamLogin) {
        std::vector<uint8_t> ticket(1024);
        uint32_t needed = 0;
        uint32_t handle =
            platform::SteamGetAuthSessionTicket(ticket.data(), static_cast<int32_t>(ticket.size()), &needed);
        if (handle == 0 && needed > ticket.size()) {
            ticket.resize(needed);
            handle = platform::SteamGetAuthSessionTicket(ticket.data(), static_cast<int32_t>(ticket.size()), &needed);
        }
        if (handle == 0) return CloseGameConnection();
        steamTicket = handle;
        ticket.resize(std::min<size_t>(needed, ticket.size()));
        NetMsg answer(MessageType::kCertificate);
        answer.PutByte(0);
        answer.PutLong(static_cast<uint32_t>(ticket.size()));
        answer.PutBytes(ticket);
        Send(answer);
        return;
    }
    const std::optional<LoginCertificate::Certificate> held = certificate.GetWithPassword(CurrentPlace(), true);
    if (!held) return CloseGameConnection();
    if (byPassword) {
        NetMsg answer(MessageType::kCertificate);
        answer.PutByte(1);
        answer.PutString(held->password);
        answer.PutString(client.keys.CurrentKey().GetSection(1));
        Send(answer);
        return;
    }
    client.hub->Authorize(held->key, held->password, [this, key = held->key](int8_t status, uint32_t value) {
        HubCertificateArrived(status, value, key);
    });
}

void GameConnection::HubCertificateArrived(int8_t status, uint32_t value, uint32_t certificateKey) {
    if (status < 1) return CloseGameConnection();
    const std::optional<LoginCertificate::Certificate> current = certificate.GetWithPassword(CurrentPlace(), false);
    if (!current || current->key != certificateKey) return InternalBugPrinter("Unexpected hub certificate.\n");
    NetMsg answer(MessageType::kCertificate);
    answer.PutByte(0);
    answer.PutLong(value);
    Send(answer);
}

void GameConnection::HandleGoodbye(const NetMsg& message) {
    // A body too short for its reason is a plain goodbye.
    const to_client::Goodbye goodbye = DecodeMessage<to_client::Goodbye>(message.Body()).value_or(to_client::Goodbye{});
    const auto reason = goodbye.reason;
    lastGoodbye = reason;
    if (static_cast<size_t>(reason) >= std::size(kGoodbyeTexts)) {
        FrontEndPuts("Server closing connection.\n");
    } else if (!client.shutdown && !(reason == GoodbyeReason::kClosed && closing)) {
        const std::string text = GoodbyeMessage(goodbye);
        FrontEndPuts(StrCat(text, "\n"), true);
        FrontEndControl(StrCat("<disconnect>", text), true);
        FrontEndControl("<lock>");
    }
    switch (reason) {
        case GoodbyeReason::kCorruptKey:
            // A world that cannot read a key says so for any key it does not know; the key stays where it is.
            ClientPrintf("The world could not read the key %s; it stays in your key file.\n",
                         client.keys.CurrentName().c_str());
            break;
        case GoodbyeReason::kNoCertificate: client.owner.CertFailed_CIO(); break;
        default: break;
    }
    if (reason == GoodbyeReason::kReadError) {
        if (established) reconnectWanted = true;
    } else {
        established = false;
        closing = true;
    }
    if (link) link->Close();
}

}  // namespace orvak::client
