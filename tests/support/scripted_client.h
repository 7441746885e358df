#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/protocol/handshake.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "support/stream_peer.h"

namespace orvak::test {

/// A game client that does only what a test tells it to, right or wrong.
class ScriptedClient : public StreamPeer {
public:
    using StreamPeer::StreamPeer;

    void SendMessage(MessageView message);
    template <typename Fields>
    void Send(Fields fields) {
        SendMessage(EncodeMessage(std::move(fields), format));
    }

    /// Skips to the next message of that type; nothing when the connection ends first. Its texts last until the next
    /// call.
    template <typename Fields>
    std::optional<Fields> Next() {
        return SkipTo(Fields::kType) ? DecodeMessage<Fields>(last.body, format) : std::nullopt;
    }

    /// Whatever comes next; nothing when the connection ends first.
    std::optional<Message> NextMessage() { return ReadMessage() ? std::optional(last) : std::nullopt; }
    /// The types of the whole messages that have come, read without waiting; a message cut short is left for later.
    std::vector<MessageType> TakeArrived();
    const WireFormat& Format() const { return format; }

    /// As a program does once the world has taken its certificate.
    void MixCertificate(std::string_view certificate);
    /// The key that messages go out under now.
    uint32_t Key() const { return key; }
    /// Whether a peer that reads under `peerKey` would take this message as it goes out now. The check is one byte, so
    /// a message under another key passes it one time in 256.
    [[nodiscard]] bool PassesUnder(MessageView message, uint32_t peerKey) const;

    /// Skips to the next frame of that type, whatever key it came under, and gives its body as it came: a program that
    /// cannot read what it is sent still sees the frames' types. Nothing when the connection ends first.
    std::optional<Message> NextAsItCame(MessageType type);
    /// Frames the message without scrambling its body, as a program sends back what it was sent.
    void SendAsItIs(MessageView message);

    void SendHello(Hello hello = {});
    [[nodiscard]] bool ShakeHands();
    /// Guests with different numbers have different keys.
    void SendGuestKey(uint16_t computerNumber);
    /// All the way to having a mob.
    [[nodiscard]] bool LogIn(uint16_t computerNumber = 1);

    /// The texts that have come since the last call, once the server has dealt with all that was sent.
    std::string TakeTexts();
    [[nodiscard]] bool AwaitText(std::string_view text);
    std::optional<GoodbyeReason> AwaitGoodbye();

    ObjectCode mob;

private:
    bool ReadMessage();
    bool SkipTo(MessageType type);

    WireFormat format;
    uint32_t key = 0;
    std::optional<uint16_t> sequenceNumber;
    Message last;
    std::string texts;
};

}  // namespace orvak::test
