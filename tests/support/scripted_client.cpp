/*
 * Plays the client's side of a link: outgoing messages are framed under the current key and
 * sequence number, and incoming bytes gather in `received` until a whole frame can be cut off the
 * front. ReadMessage takes one frame, unscrambles it, puts it in `last` and collects texts; the
 * methods that skip or await are loops over it. A login runs through hello, reply, guest key,
 * resource list and mob, and the key and format settled by the reply hold for what follows.
 */
#include "support/scripted_client.h"

#include <utility>

#include "net/links/frame_format.h"
#include "net/links/net_msg.h"

namespace orvak::test {
namespace {

constexpr uint32_t kLinkKey = 0x1234ABCD;
constexpr uint16_t kFirstSequenceNumber = 4711;

// The first byte is the high one, so 0x01 0x2C gives 300. The casts to uint8_t keep a byte above
// 0x7F from being sign-extended.
uint16_t BigEndianAt(std::string_view bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) << 8 | static_cast<uint8_t>(bytes[offset + 1]));
}

}  // namespace

void ScriptedClient::SendMessage(MessageView message) {
    ByteQueue frame;
    AppendFrame(frame, message.type, message.body, key, sequenceNumber);
    if (sequenceNumber) sequenceNumber = NextSequenceNumber(*sequenceNumber, kProtocolVersion);
    Write(AsText(frame.Bytes()));
}

void ScriptedClient::SendAsItIs(MessageView message) {
    ByteQueue frame;
    AppendFrame(frame, message.type, message.body, 0, sequenceNumber);
    if (sequenceNumber) sequenceNumber = NextSequenceNumber(*sequenceNumber, kProtocolVersion);
    Write(AsText(frame.Bytes()));
}

std::optional<Message> ScriptedClient::NextAsItCame(MessageType type) {
    while (AwaitBytes(kFrameHeaderSize)) {
        const size_t length = BigEndianAt(received, 2);
        if (!AwaitBytes(kFrameHeaderSize + length)) break;
        const ByteView body = AsBytes(received).subspan(kFrameHeaderSize, length);
        // `body` looks into `received`, so its bytes are copied before the erase.
        const Message frame{static_cast<MessageType>(BigEndianAt(received, 0)), {body.begin(), body.end()}};
        received.erase(0, kFrameHeaderSize + length);
        if (frame.type == type) return frame;
    }
    return std::nullopt;
}

bool ScriptedClient::ReadMessage() {
    if (!AwaitBytes(kFrameHeaderSize)) return false;
    const size_t length = BigEndianAt(received, 2);
    if (!AwaitBytes(kFrameHeaderSize + length)) return false;
    NetMsg message(BigEndianAt(received, 0), AsBytes(received).subspan(kFrameHeaderSize, length));
    received.erase(0, kFrameHeaderSize + length);
    // The frame is already off `received` here, so a wrong key loses it and leaves `last` as it
    // was. With key 0 the body is taken as it came.
    if (key != 0 && !message.Unscramble(key)) return false;

    last = {message.type.As<MessageType>(), {message.Body().begin(), message.Body().end()}};
    if (last.type == MessageType::kText || last.type == MessageType::kSessionText) {
        texts += DecodeMessage<to_client::Text>(last.body).value().value;
    }
    return true;
}

std::vector<MessageType> ScriptedClient::TakeArrived() {
    Receive();
    std::vector<MessageType> types;
    // These checks keep ReadMessage from waiting; the first must hold before the length can be
    // read from the header.
    while (received.size() >= kFrameHeaderSize && received.size() >= kFrameHeaderSize + BigEndianAt(received, 2)) {
        if (!ReadMessage()) break;
        types.push_back(last.type);
    }
    return types;
}

bool ScriptedClient::SkipTo(MessageType type) {
    while (ReadMessage()) {
        if (last.type == type) return true;
    }
    return false;
}

void ScriptedClient::SendHello(Hello hello) {
    hello.SetLinkKey(kLinkKey);
    if (!sequenceNumber) hello.firstSequence = kFirstSequenceNumber;
    SendMessage(EncodeHello(hello));
    // Key and number take effect after the hello has gone out: a new client's first hello travels
    // under key 0 and without a number.
    key = kLinkKey;
    if (!sequenceNumber) sequenceNumber = kFirstSequenceNumber;
}

void ScriptedClient::MixCertificate(std::string_view certificate) {
    key = MixCertificateIntoKey(key, certificate);
}

bool ScriptedClient::PassesUnder(MessageView message, uint32_t peerKey) const {
    NetMsg sent(message.type, message.body);
    sent.Scramble(key);
    return sent.Unscramble(peerKey);
}

bool ScriptedClient::ShakeHands() {
    SendHello();
    const std::optional<HelloReply> reply = SkipTo(MessageType::kHello) ? DecodeHelloReply(last.body) : std::nullopt;
    if (!reply) return false;
    // Unsigned, so the sum wraps at 2^32. The reply itself was still read under the key before the
    // addition.
    key += reply->keyAddend;
    format = reply->format;
    return true;
}

void ScriptedClient::SendGuestKey(uint16_t computerNumber) {
    const uint8_t identity[] = {ToUnderlying(KeyForm::kGuest)};
    // Low byte first: number 258 gives 2, 1.
    const ComputerIdDigest computer{static_cast<uint8_t>(computerNumber), static_cast<uint8_t>(computerNumber >> 8)};
    SendMessage(
        EncodeKeyLogin({.identity = identity, .computerId = computer, .guestCheck = GuestCheckValue(computer)}));
}

bool ScriptedClient::LogIn(uint16_t computerNumber) {
    if (!ShakeHands()) return false;
    SendGuestKey(computerNumber);
    if (!SkipTo(MessageType::kResourceList)) return false;
    Send(to_server::ResourcesReady{});
    const std::optional<to_client::PlayerMob> given = Next<to_client::PlayerMob>();
    if (given) mob = {ObjectCodeKind::kMob, given->value};
    return given.has_value();
}

std::string ScriptedClient::TakeTexts() {
    Send(to_server::Ping{});
    // Texts that come before the pong are gathered by ReadMessage on the way.
    SkipTo(MessageType::kPong);
    return std::exchange(texts, "");
}

bool ScriptedClient::AwaitText(std::string_view text) {
    while (texts.find(text) == texts.npos) {
        if (!ReadMessage()) return false;
    }
    // Takes the match and all before it: awaiting "two" in "one two three" leaves " three" for the
    // next call.
    texts.erase(0, texts.find(text) + text.size());
    return true;
}

std::optional<GoodbyeReason> ScriptedClient::AwaitGoodbye() {
    const std::optional<to_client::Goodbye> goodbye = Next<to_client::Goodbye>();
    return goodbye ? std::optional(goodbye->reason) : std::nullopt;
}

}  // namespace orvak::test
