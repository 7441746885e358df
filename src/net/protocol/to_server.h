#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "net/protocol/message_codec.h"
#include "net/protocol/wire_values.h"
#include "world_format/values/input_type.h"
#include "world_format/values/value_tag.h"

/// What a client says to a world. The hello and the key are in handshake.h.
namespace orvak::to_server {

// The session.

using Goodbye = Signal<MessageType::kGoodbye>;
using Quit = Signal<MessageType::kQuit>;
using Reconnect = Signal<MessageType::kReconnect>;
using ResourcesReady = Signal<MessageType::kResourcesReady>;
using PlayStarted = Signal<MessageType::kPlayStarted>;
using RebootRequest = Signal<MessageType::kRebootRequest>;
using MapUpdateAck = Signal<MessageType::kMapUpdateAck>;
using ForgetAreas = Signal<MessageType::kForgetAreas>;
using PlayEffects = OneField<MessageType::kPlayEffects, uint16_t>;
using UpdateSpacing = OneField<MessageType::kUpdateSpacing, uint16_t>;
using EffectsChanged = OneField<MessageType::kEffectFlags, EffectFlags>;
using Ping = OpaqueBody<MessageType::kPing>;
using Pong = OpaqueBody<MessageType::kPong>;

/// A world started by another one reports to it, once its own port is open: that port, and the key under which it
/// was started.
struct SlaveReport {
    static constexpr MessageType kType = MessageType::kProbe;
    std::string_view text;
    uint32_t port = 0;
    uint32_t slaveKey = 0;
    void Layout(auto& wire) { wire(text, port, slaveKey); }
};

/// Asks the world to send `token` to this port of the asker when it closes.
struct GoodbyeRequest {
    static constexpr MessageType kType = MessageType::kGoodbyeRequest;
    uint32_t token = 0;
    uint32_t port = 0;
    void Layout(auto& wire) { wire(token, port); }
};

// Commands.

enum class CommandKind : uint16_t {
    kMove = 0,
    kMoveAgain = 1,
    kVerb = 2,
    kClick = 3,
    kDblClick = 4,
    kMouseUp = 5,
    kMouseDown = 6,
    kMouseProc = 7,
    kMouseOver = 8,
};

struct Command {
    static constexpr MessageType kType = MessageType::kCommand;
    CommandKind kind = CommandKind::kVerb;
    uint32_t verb = kNoId;  ///< For a move, the direction; for `kMouseProc`, the string id of the proc's name.
    ObjectCode source;
    std::vector<CommandArgument> arguments;
    void Layout(auto& wire) {
        wire(kind);
        wire.VerbId(verb);
        wire(source);
        wire.template Counted<uint8_t>(arguments);
    }
};

/// A line for `client/Command`, with its line end. A zero byte after it is optional.
using TextLine = OpaqueBody<MessageType::kTextLine>;
using ClientTopic = OneField<MessageType::kClientTopic, std::string_view>;

/// A typed name among everything in the world.
template <MessageType kMessageType>
struct WorldName {
    static constexpr MessageType kType = kMessageType;
    InputTypes types;
    std::string_view text;
    void Layout(auto& wire) {
        wire.TypeMask(types);
        wire(text);
    }
};

/// A typed name among the candidates for the argument that follows `arguments`.
template <MessageType kMessageType>
struct ArgumentName {
    static constexpr MessageType kType = kMessageType;
    uint32_t verb = kNoId;
    InputTypes types;
    ObjectCode source;
    std::vector<CommandArgument> arguments;
    std::string_view text;
    void Layout(auto& wire) {
        wire.VerbId(verb);
        wire.TypeMask(types);
        wire(source);
        wire.template Counted<uint8_t>(arguments);
        wire(text);
    }
};

/// A typed name among the choices of a prompt. The request comes before the types, in the order in which the telnet
/// link writes these two messages too, so that one reader serves the player's program and a telnet player alike.
template <MessageType kMessageType>
struct PromptName {
    static constexpr MessageType kType = kMessageType;
    std::string_view text;
    uint32_t request = 0;
    InputTypes types;
    void Layout(auto& wire) {
        wire(text, request);
        wire.TypeMask(types);
    }
};

using WorldLookup = WorldName<MessageType::kWorldLookup>;
using WorldCompletion = WorldName<MessageType::kWorldCompletion>;
using ArgumentLookup = ArgumentName<MessageType::kLookup>;
using ArgumentCompletion = ArgumentName<MessageType::kCompletion>;
using PromptLookup = PromptName<MessageType::kPromptLookup>;
using PromptCompletion = PromptName<MessageType::kPromptCompletion>;

// Stat panels.

using StatObject = OneField<MessageType::kStats, ObjectCode>;
using StatLocation = Signal<MessageType::kStatLocation>;

struct StatPanel {
    static constexpr MessageType kType = MessageType::kStatPanel;
    uint16_t index = 0;
    uint8_t serial = 0;
    std::string_view name;
    void Layout(auto& wire) {
        wire(index);
        if (wire.HasMore()) wire(serial, name);
    }
};

// Debugging.

using StatusRequest = Signal<MessageType::kStatusRequest>;

/// An empty command leaves the profiler as it is, or starts it when it has nothing yet.
struct ProfileRequest {
    static constexpr MessageType kType = MessageType::kProfile;
    std::string_view command;
    bool clear = false;
    void Layout(auto& wire) { wire(command, clear); }
};

// What the client lacks.

using MobRequest = OneField<MessageType::kMobRequest, uint32_t>;
using ObjRequest = OneField<MessageType::kObjRequest, uint32_t>;
using AppearanceRequest = OneField<MessageType::kAppearanceRequest, uint32_t>;
using MobsRequest = IdList<MessageType::kMobsRequest>;
using ObjsRequest = IdList<MessageType::kObjsRequest>;
using AreasRequest = IdList<MessageType::kAreasRequest>;
using AppearancesRequest = IdList<MessageType::kAppearancesRequest>;
using AppearanceRelease = IdList<MessageType::kAppearanceRelease>;
using IdArraysRequest = IdList<MessageType::kIdArraysRequest>;
using VerbsRequest = ItemList<MessageType::kVerbsRequest, VerbNumber>;
using ResourcesRequest = ItemList<MessageType::kResourcesRequest, ResourceId>;
using ResourceNames = ItemList<MessageType::kResourceNames, std::string_view>;

// Answers.

struct PromptAnswer {
    static constexpr MessageType kType = MessageType::kPrompt;
    CommandArgument answer;
    uint32_t request = 0;
    void Layout(auto& wire) { wire(answer, request); }
};

struct AlertAnswer {
    static constexpr MessageType kType = MessageType::kAlert;
    uint32_t request = 0;
    std::string_view button;
    void Layout(auto& wire) { wire(request, button); }
};

struct WindowAnswer {
    static constexpr MessageType kType = MessageType::kWindowQuery;
    std::string_view text;
    uint32_t request = 0;
    void Layout(auto& wire) { wire(text, request); }
};

struct PageStatus {
    static constexpr MessageType kType = MessageType::kPage;
    static constexpr int16_t kFailed = -1;
    int16_t status = kFailed;
    uint32_t request = 0;
    void Layout(auto& wire) { wire(status, request); }
};

struct FileReceived {
    static constexpr MessageType kType = MessageType::kFileReceived;
    uint32_t request = 0;
    int8_t code = 0;
    std::string_view text;
    void Layout(auto& wire) {
        wire(request, code);
        if (wire.HasMore()) wire(text);
    }
};

struct TextMeasured {
    static constexpr MessageType kType = MessageType::kMeasureText;
    static constexpr int16_t kUnknown = -1;
    int16_t width = kUnknown;
    int16_t height = kUnknown;
    uint32_t request = 0;
    void Layout(auto& wire) { wire(width, height, request); }
};

struct PlayingSound {
    int16_t channel = 0;
    ResourceId file = kNoId;
    uint8_t repeat = 0;
    float offset = 0;
    float length = 0;
    float wait = 0;
    uint8_t status = 0;
    uint8_t spare = 0;
    void Layout(auto& wire) { wire(channel, file, repeat, offset, length, wait, status, spare); }
};

struct SoundReport {
    static constexpr MessageType kType = MessageType::kSoundQuery;
    uint32_t request = 0;
    std::vector<PlayingSound> sounds;
    void Layout(auto& wire) {
        wire(request);
        wire.template Counted<uint16_t>(sounds);
    }
};

/// A resource that the world has, or else a new picture, or neither when nothing could be drawn.
struct Rendered {
    static constexpr MessageType kType = MessageType::kRender;
    uint32_t request = 0;
    ResourceId resource = kNoId;
    uint32_t crc = 0;
    ByteView picture;
    void Layout(auto& wire) {
        wire(request, resource);
        if (resource != kNoId || !wire.HasMore(!picture.empty())) return;
        auto length = static_cast<uint32_t>(picture.size());
        wire(crc, length);
        wire.Rest(picture);
        if (length > picture.size()) return wire.Fail();
        picture = picture.first(length);
    }
};

enum class PlatformCallKind : uint8_t { kGet = 0, kSet = 1, kUnhandled = 2, kAnswer = 3, kIdentity = 4 };

struct PlatformAnswer {
    static constexpr MessageType kType = MessageType::kPlatformCall;
    PlatformCallKind kind = PlatformCallKind::kUnhandled;
    uint32_t request = 0;
    ValueTag tag = ValueTag::kNull;
    std::string_view text;
    float number = 0;
    void Layout(auto& wire) {
        wire(kind, request);
        if (kind != PlatformCallKind::kAnswer) return;
        wire.template As<uint8_t>(tag);
        if (tag == ValueTag::kString) wire(text);
        if (tag == ValueTag::kNumber) wire(number);
    }
};

/// Who the player is on the platform, and the ticket that proves it; goes before the answer to a request for the id.
struct PlatformIdentity {
    static constexpr MessageType kType = MessageType::kPlatformCall;
    PlatformCallKind kind = PlatformCallKind::kIdentity;
    std::string_view target;
    std::string_view key;
    uint64_t user = 0;
    ByteView ticket;
    void Layout(auto& wire) {
        wire(kind, target, key, user);
        auto length = static_cast<uint32_t>(ticket.size());
        wire(length);
        wire.Rest(ticket);
        if (length > ticket.size()) return wire.Fail();
        ticket = ticket.first(length);
    }
};

// From a program that connects only to ask.

enum class TopicFlag : uint8_t { kHasFile = 0x1, kHasKeys = 0x2 };

struct WorldTopic {
    static constexpr MessageType kType = MessageType::kWorldTopic;
    Flags<TopicFlag> flags;
    uint32_t fileCrc = 0;
    uint32_t fileSize = 0;
    uint32_t port = 0;  ///< The asker's own.
    std::string_view topic;
    std::vector<std::string_view> keys;
    ByteView certificate;
    void Layout(auto& wire) {
        wire(flags);
        if (flags.Has(TopicFlag::kHasFile)) wire(fileCrc, fileSize);
        wire(port, topic);
        if (flags.Has(TopicFlag::kHasKeys) && !KeysAreWhole(wire)) return;
        wire.Rest(certificate);
    }

    static bool HoldsWholeText(ByteView bytes) { return std::ranges::find(bytes, uint8_t{0}) != bytes.end(); }

    /// A list that the message ends in keeps the keys that came whole, and leaves no room for a certificate.
    bool KeysAreWhole(auto& wire) {
        if constexpr (!std::remove_reference_t<decltype(wire)>::kReads) {
            wire.template Counted<uint16_t>(keys);
            return true;
        } else {
            uint16_t count = 0;
            if (wire.Remaining() < sizeof(count)) return false;
            wire(count);
            while (keys.size() < count && HoldsWholeText(wire.Unread())) wire(keys.emplace_back());
            return keys.size() == count;
        }
    }
};

}  // namespace orvak::to_server
