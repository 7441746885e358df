#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "net/hub/hub_link.h"
#include "net/hub/messages/from_hub.h"

namespace orvak {

/// The link's answers to what the hub sends: one handler a message type, found in a table, and the opening of a
/// session (the hello, the version and the computer identifier) that the handlers carry on. Made for one message on
/// the link's own thread, over the link's state; it keeps nothing of its own.
struct WendaxClient::MessageHandlers {
    explicit MessageHandlers(WendaxClient& link) : link(link), session(link.session), requests(link.requests) {}

    /// Hands the message to the handler of its type; a type that has none closes the link.
    void Dispatch(NetMsg& message);

    // The opening of a session.
    void SendHello();
    void SendVersion();
    void SendVersionAnswer(HubMsg type);
    void SendComputerId();
    void ShowNoticeOnce(std::string_view text);
    void WarnOfClockSkew(uint32_t hubTime);
    void CheckNewsTime(const from_hub::NewsTimes& times);
    void CheckKeyLevel(uint8_t newLevel);
    /// The hub asked again for what precedes the head: the head goes out once more.
    void ResendHead();

    // The handlers, by the type they answer.
    void OnAccessDenied(NetMsg& message);
    void OnKeyLevelChanged(NetMsg& message);
    void OnHello(NetMsg& message);
    void OnReply(NetMsg& message);
    void OnPagerUnreachable(NetMsg& message);
    void OnHubNotice(NetMsg& message);
    void OnKeyCreated(NetMsg& message);
    void OnComputerIdQuery(NetMsg& message);
    void OnHubMessage(NetMsg& message);
    void OnHelloAnswer(NetMsg& message);
    void OnLoginReply(NetMsg& message);
    void OnFilePacket(NetMsg& message);
    void OnLiveUpdate(NetMsg& message);
    void OnStatusInterval(NetMsg& message);
    void OnNewsTimes(NetMsg& message);
    void OnConnectionTest(NetMsg& message);
    void OnWebIdReply(NetMsg& message);
    void OnVersionQuery(NetMsg& message);
    void OnPages(NetMsg& message);
    void OnUnknown(NetMsg& message);

    /// What the link does once a head's answer has reached its slot.
    enum class ThenSend : uint8_t { kNext, kHeadOrLinger };
    /// Hands the head's answer to its slot through `answer`, takes the head off unless the slot did, and goes on.
    void AnswerHead(ThenSend then, const std::function<void()>& answer);

    WendaxClient& link;
    HubSession& session;
    HubRequestQueue& requests;
};

}  // namespace orvak
