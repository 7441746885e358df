// The messages that the hub sends a hub link, by type. A message that is not understood, fails its check or ends
// before its fields do closes the link.

#include <array>
#include <cstdlib>
#include <string>

#include "net/hub/hub_dispatch.h"
#include "net/hub/hub_link_views.h"
#include "net/hub/messages/from_hub.h"
#include "net/hub/messages/to_hub.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/computer_id.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

// Routes each message from the hub to the handler for its type and lets that handler drive the
// link. HandleMsg and TakePagerMessage both end in Dispatch, the second after sifting by type and
// sender. Many handlers first unscramble with the session's link key, then decode, then pass owned
// copies of the text to the link. A handler whose decode fails simply returns, and HandleMsg
// closes the link afterwards if the message has an error. Replies that belong to the queue's head
// go through AnswerHead, which removes the head and decides what is sent next.
constexpr char kAccessDenied[] = "ORVAK Hub: Access denied!\n";
constexpr char kGarbled[] = "ORVAK Hub: garbled message received!\n";
// Printed in place of a request type when the queue is empty.
constexpr uint16_t kNoType = 65535;

// The copy gives atoi the terminating null that a string_view does not promise. Text that does not
// start with a number yields 0: "3x" gives 3 and "x" gives 0.
int32_t DecimalIn(std::string_view text) {
    return std::atoi(std::string(text).c_str());
}

}  // namespace

void WendaxClient::MessageHandlers::Dispatch(NetMsg& message) {
    struct Handler {
        HubMsg type;
        void (MessageHandlers::*handle)(NetMsg&);
    };
    // The two version query types share one handler, which reads the type back from the message to
    // answer under the same one.
    static constexpr Handler kHandlers[] = {
        {HubMsg::kAccessDenied, &MessageHandlers::OnAccessDenied},
        {HubMsg::kKeyLevelChanged, &MessageHandlers::OnKeyLevelChanged},
        {HubMsg::kHello, &MessageHandlers::OnHello},
        {HubMsg::kReply, &MessageHandlers::OnReply},
        {HubMsg::kPagerUnreachable, &MessageHandlers::OnPagerUnreachable},
        {HubMsg::kHubNotice, &MessageHandlers::OnHubNotice},
        {HubMsg::kKeyCreated, &MessageHandlers::OnKeyCreated},
        {HubMsg::kComputerId, &MessageHandlers::OnComputerIdQuery},
        {HubMsg::kHubMessage, &MessageHandlers::OnHubMessage},
        {HubMsg::kHelloAnswer, &MessageHandlers::OnHelloAnswer},
        {HubMsg::kLogin, &MessageHandlers::OnLoginReply},
        {HubMsg::kInstallArchive, &MessageHandlers::OnFilePacket},
        {HubMsg::kLiveUpdate, &MessageHandlers::OnLiveUpdate},
        {HubMsg::kStatusInterval, &MessageHandlers::OnStatusInterval},
        {HubMsg::kNewsTimes, &MessageHandlers::OnNewsTimes},
        {HubMsg::kConnectionTest, &MessageHandlers::OnConnectionTest},
        {HubMsg::kWebIdLogin, &MessageHandlers::OnWebIdReply},
        {HubMsg::kVersionQuery, &MessageHandlers::OnVersionQuery},
        {HubMsg::kVersionQueryAlso, &MessageHandlers::OnVersionQuery},
        {HubMsg::kPagerAction, &MessageHandlers::OnPages},
    };
    if (orvak_crash_trace) {
        InternalCrashTraceMsg("hub msg type=%hu, length=%lu\n", message.type.number,
                              static_cast<unsigned long>(message.Length()));
    }
    // The first match ends the search, so OnUnknown is reached just when no entry fits.
    for (const Handler& handler : kHandlers) {
        if (message.type != handler.type) continue;
        (this->*handler.handle)(message);
        TraceCheckpoint();
        return;
    }
    OnUnknown(message);
    TraceCheckpoint();
}

// The callback may itself take the head off, so the head is compared before and after it. With A
// and B queued, a callback that leaves A in place has A popped here; if it already popped A, the
// head is now B and the comparison keeps B from being dropped. On an empty queue the callback
// still runs and nothing is popped.
void WendaxClient::MessageHandlers::AnswerHead(ThenSend then, const std::function<void()>& answer) {
    const HubRequest* head = requests.Head();
    // From here on `head` may point to a request that is gone, so it is only compared, never
    // dereferenced.
    answer();
    if (head && requests.Head() == head) link.PopRequest();
    if (then == ThenSend::kNext) return link.SendNext();
    link.AfterHeadDone();
}

void WendaxClient::HandleMsg(NetMsg& message) {
    // A handler may close the link and so release the last outside reference, yet the error check
    // below still uses the object.
    const RefPtr keepAlive(this);
    // Counted before dispatch, so a message of an unknown type counts too.
    ++messagesHeard;
    MessageHandlers(*this).Dispatch(message);
    // A message that ended before its fields did is not from a sound hub.
    if (message.HasError()) CloseNow();
}

void WendaxClient::MessageHandlers::OnUnknown(NetMsg& message) {
    const HubRequest* head = requests.Head();
    InternalBugPrinter("Unknown message received (%hu,queue=%hu)\n", message.type.number,
                       head ? head->message.type.number : kNoType);
    link.CloseNow();
}

// The waiting request is failed first, whatever the rest of the message holds. The shutdown flag
// counts only in a message that unscrambles with the link key and decodes; otherwise the link just
// closes.
void WendaxClient::MessageHandlers::OnAccessDenied(NetMsg& message) {
    if (!requests.IsEmpty()) link.CompleteRequest(hub_status::kDenied, kAccessDenied);
    if (message.Unscramble(session.linkKey)) {
        const std::optional denied = DecodeHubMessage<from_hub::AccessDenied>(message);
        if (denied && (denied->flags & kAccessDeniedShutDown)) return link.BeginShutdown();
    }
    link.CloseNow();
}

void WendaxClient::MessageHandlers::CheckKeyLevel(uint8_t newLevel) {
    if (newLevel == session.level || !session.loggedIn) return;
    // Stored before the key is requested, so a repeat of the same level stops at the test above
    // and asks for no second key.
    session.level = newLevel;
    link.RequestKey();
}

void WendaxClient::MessageHandlers::OnKeyLevelChanged(NetMsg& message) {
    const std::optional changed = DecodeHubMessage<from_hub::KeyLevelChanged>(message);
    if (!changed) return;
    // The level travels as decimal text: "40" becomes 40.
    CheckKeyLevel(static_cast<uint8_t>(DecimalIn(changed->level)));
}

void WendaxClient::MessageHandlers::OnReply(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) {
        // The waiting request still gets an answer after the close, kRefused with the garbled
        // text, and is not left open.
        link.Close();
        return link.CompleteRequest(hub_status::kRefused, kGarbled);
    }
    const std::optional reply = DecodeHubMessage<from_hub::Reply>(message);
    if (!reply) return;
    const std::string text(reply->text);
    if (orvak_crash_trace) {
        const HubRequest* head = requests.Head();
        InternalCrashTraceMsg("Hub Reply: %hu, %d, '%s'\n", head ? head->requestType : kNoType, reply->status,
                              text.c_str());
    }
    link.CompleteRequest(reply->status, text);
}

void WendaxClient::MessageHandlers::OnPagerUnreachable(NetMsg&) {
    link.presence.HubCannotReach();
}

void WendaxClient::MessageHandlers::OnHubNotice(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return link.Close();
    const std::optional notice = DecodeHubMessage<from_hub::HubNotice>(message);
    if (!notice) return;
    const HubRequest* head = requests.Head();
    // The notice is tied to a forwarded action only if the head has already gone out, since the
    // hub cannot be speaking of a request it has not been sent. With no head, an unsent one or one
    // that forwards nothing, the target is -1.
    const int32_t target = head && !head->unsent && head->forward ? head->forward->target : -1;
    link.HubText(target, std::string(notice->text), notice->flag);
}

void WendaxClient::MessageHandlers::OnKeyCreated(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return link.Close();
    // The answer callback may release the link while AnswerHead still has work to do on it.
    const RefPtr keepAlive(&link);
    const std::optional created = DecodeHubMessage<from_hub::KeyCreated>(message);
    if (!created) return;
    AnswerHead(ThenSend::kHeadOrLinger,
               [&] { link.KeyCreated(created->status, std::string(created->text), std::string(created->keyBlock)); });
}

void WendaxClient::MessageHandlers::SendComputerId() {
    NetMsg message = EncodeHubMessage(to_hub::ComputerId{GetComputerId()});
    message.Scramble(session.linkKey);
    link.SendMsg(message);
}

// Only a head that has already gone out needs this; one still marked unsent is left alone. The
// mark is set back and queuedTime restarted before SendNext, so the request is treated as newly
// queued.
void WendaxClient::MessageHandlers::ResendHead() {
    HubRequest* head = requests.Head();
    if (!head || head->unsent) return;
    head->unsent = true;
    head->queuedTime = link.Now();
    link.SendNext();
}

void WendaxClient::MessageHandlers::OnComputerIdQuery(NetMsg& message) {
    const std::optional query = DecodeHubMessage<from_hub::ComputerIdQuery>(message);
    if (!query) return;
    // An assigned identifier is stored even when the hub wants no answer.
    if (!query->assignedId.empty()) StoreHubAssignedId(std::string(query->assignedId));
    if (!query->wanted) return;
    // The identifier goes out ahead of the head that is then repeated.
    SendComputerId();
    session.computerIdSent = true;
    ResendHead();
}

void WendaxClient::MessageHandlers::OnHubMessage(NetMsg& message) {
    const std::optional said = DecodeHubMessage<from_hub::HubMessage>(message);
    if (!said) return;
    link.HubMessage(std::string(said->s1), std::string(said->s2), std::string(said->s3),
                    static_cast<int32_t>(said->number));
}

void WendaxClient::MessageHandlers::OnLoginReply(NetMsg& message) {
    // Without a head there is no request this reply could answer, so it closes the link just as a
    // failed check does.
    if (!requests.Head() || !message.Unscramble(session.linkKey)) return link.CloseNow();
    const RefPtr keepAlive(&link);
    const std::optional reply = DecodeHubMessage<from_hub::LoginReply>(message);
    if (!reply) return;
    AnswerHead(ThenSend::kNext,
               [&] { link.LoginReply(reply->status, std::string(reply->text), std::string(reply->keyBlock)); });
}

void WendaxClient::MessageHandlers::OnFilePacket(NetMsg& message) {
    static_cast<void>(message.Unscramble(session.linkKey));
    // A transfer under way is traffic: the head is not stale while its packets come.
    if (HubRequest* head = requests.Head(); head && head->message.type == HubMsg::kInstallArchive) {
        head->sentTime = link.Now();
    }
    link.ReceiveFilePacket(message);
}

void WendaxClient::MessageHandlers::OnLiveUpdate(NetMsg& message) {
    const std::optional update = DecodeHubMessage<from_hub::LiveUpdate>(message);
    if (!update) return;
    link.ParseLiveUpdate(std::string(update->text));
}

void WendaxClient::MessageHandlers::OnStatusInterval(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return link.Close();
    const std::optional interval = DecodeHubMessage<from_hub::StatusInterval>(message);
    if (!interval) return;
    link.presence.SetStatusInterval(interval->seconds);
}

void WendaxClient::MessageHandlers::OnNewsTimes(NetMsg& message) {
    if (!message.Unscramble(session.linkKey)) return;
    const std::optional times = DecodeHubMessage<from_hub::NewsTimes>(message);
    if (!times) return;
    CheckNewsTime(*times);
}

void WendaxClient::MessageHandlers::OnConnectionTest(NetMsg& message) {
    const RefPtr keepAlive(&link);
    // A message that does not unscramble still answers the head, with this default result, so the
    // test does not stay pending.
    from_hub::ConnectionTest result;
    if (message.Unscramble(session.linkKey)) {
        const std::optional decoded = DecodeHubMessage<from_hub::ConnectionTest>(message);
        if (!decoded) return;
        result = *decoded;
    }
    // Cleared before the answer runs, so a port set by a new test started from the callback is not
    // wiped.
    link.pendingTestPort = 0;
    AnswerHead(ThenSend::kHeadOrLinger, [&] { link.ConnectionTestResult(result.ok > 0, result.value, 1); });
}

void WendaxClient::MessageHandlers::OnWebIdReply(NetMsg& message) {
    if (!requests.Head() || !message.Unscramble(session.linkKey)) return link.CloseNow();
    const RefPtr keepAlive(&link);
    const std::optional reply = DecodeHubMessage<from_hub::WebIdReply>(message);
    if (!reply) return;
    // Keeps a reply without a password apart from one whose password is empty.
    const std::optional<std::string> password =
        reply->hasPassword ? std::optional<std::string>(reply->password) : std::nullopt;
    AnswerHead(ThenSend::kNext,
               [&] { link.WebIdReply(reply->status, std::string(reply->name), password, reply->level); });
}

void WendaxClient::MessageHandlers::OnVersionQuery(NetMsg& message) {
    const std::optional query = DecodeHubMessage<from_hub::VersionQuery>(message);
    if (!query) return;
    if (query->wanted) SendVersionAnswer(message.type.As<HubMsg>());
    // Runs whether or not an answer was wanted.
    ResendHead();
}

// Returns whether the message was handed to a handler; refused ones are counted as well. A message
// that ends early is dropped by its handler's decode and the link stays open, because HandleMsg's
// error check is not on this path.
bool WendaxClient::PartViews::TakePagerMessage(NetMsg& message, std::string_view peerAddress) {
    ++link.pagerMessageCount;
    const HubMsg type = message.type.As<HubMsg>();
    // Anyone may page the user; only the hub may change the key's level or the lists.
    const std::string_view hubAddress = link.connection.PeerAddress();
    // The empty test matters before the hub was ever reached: an empty peer address would
    // otherwise equal an empty hub address.
    const bool fromHub = !hubAddress.empty() && peerAddress == hubAddress;
    const bool allowed =
        type == HubMsg::kHubMessage || ((type == HubMsg::kKeyLevelChanged || type == HubMsg::kLiveUpdate) && fromHub);
    if (!allowed) return false;
    MessageHandlers(link).Dispatch(message);
    return true;
}

}  // namespace orvak
