#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/protocol/message_codec.h"
#include "net/protocol/wire_values.h"

// How a client and a world greet each other, agree on the key that scrambles their link, and name the player; and
// the versions that two worlds accept of each other when one calls the other.

namespace orvak {

inline constexpr uint32_t kProtocolVersion = 515;
inline constexpr uint32_t kProtocolBuild = 1613;
inline constexpr uint32_t kOldestClientVersion = 490;
inline constexpr uint32_t kOldestServerVersion = 276;
/// A world that calls another to send it topics accepts no answering world below this version.
inline constexpr uint32_t kOldestAnsweringWorldVersion = 475;
/// A world answers no calling world below this version.
inline constexpr uint32_t kOldestCallingWorldVersion = 276;

/// Stands in for a link key that has become 0, which would mean no scrambling.
inline constexpr uint32_t kFallbackLinkKey = 0x4F52564B;

struct Hello {
    static constexpr MessageType kType = MessageType::kHello;
    static constexpr uint32_t kVersionWithBuild = 512;
    static constexpr uint32_t kVersionWithTimezone = 514;

    uint32_t version = kProtocolVersion;
    uint32_t oldestServerVersion = kOldestServerVersion;
    uint32_t keyWord = 0;
    /// Only while the link does not number its frames yet.
    std::optional<uint16_t> firstSequence;
    uint32_t build = kProtocolBuild;
    std::optional<float> timezone;  ///< Hours ahead of UTC.

    /// The key that `keyWord` disguises.
    uint32_t LinkKey() const;
    void SetLinkKey(uint32_t key);
};

Message EncodeHello(const Hello& hello);
/// Only the versions and the key word must be there, so that a client of any age can be told what it lacks.
std::optional<Hello> DecodeHello(ByteView body, bool hasSequence);

struct HelloReply {
    uint32_t version = kProtocolVersion;
    uint32_t oldestClientVersion = kOldestClientVersion;
    bool hasFixedPort = false;
    /// The world asks its players for login certificates.
    bool usesCertificates = true;
    WireFormat format;
    /// Both sides add it to the link key once the reply has passed. It must not bring the key to 0.
    uint32_t keyAddend = 0;
};

/// `random` gives the filler words around the addend.
Message EncodeHelloReply(const HelloReply& reply, const Hello& hello, const std::function<uint32_t()>& random);
std::optional<HelloReply> DecodeHelloReply(ByteView body);

/// The link key after the server has accepted this login certificate.
uint32_t MixCertificateIntoKey(uint32_t linkKey, std::string_view certificate);

using ComputerIdDigest = std::array<uint8_t, 16>;

/// The first byte of a login's identity.
enum class KeyForm : uint8_t { kKeyMessage = 0, kGuest = 255 };

/// Who the player is.
struct KeyLogin {
    std::string_view topic;
    ByteView identity;  ///< The key data of the player's `KeyData`.
    uint32_t certNumber = 0;
    EffectFlags effects;
    std::optional<ComputerIdDigest> computerId;
    std::optional<uint32_t> guestCheck;  ///< Only with a computer id.
};

Message EncodeKeyLogin(const KeyLogin& login);
std::optional<KeyLogin> DecodeKeyLogin(ByteView body);

/// In hexadecimal, without its trailing zero bytes.
std::string ComputerIdText(const ComputerIdDigest& digest);
/// The 16 bytes that 32 hexadecimal digits spell; nothing for any other text.
std::optional<ComputerIdDigest> ParseHexId(std::string_view text);

/// What a guest's program sends to show that it made up its computer id by the rules.
uint32_t GuestCheckValue(const ComputerIdDigest& digest);

}  // namespace orvak
