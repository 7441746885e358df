/*
 * Translates a `Sound` to and from the body of a sound message, leaving out groups of settings
 * that a bit mask marks as absent. `EncodeSound` works on a copy, derives the short channel and
 * the mask from it, and hands both to `WireSound`, whose one `Layout` serves writing and reading
 * alike. `DecodeSound` runs that layout backwards, rebuilds the fields that have another form on
 * the wire, and clamps the effect settings last.
 */
#include "net/protocol/sound_message.h"

#include <algorithm>
#include <cmath>

namespace orvak {
namespace {

enum class SoundPart : uint32_t {
    kTone = 0x1,
    kPosition = 0x2,
    kEcho = 0x4,
    kReverb = 0x8,
    kWideChannel = 0x10,
    kAlternates = 0x20,
    kOffset = 0x40,
    kLongFlags = 0x80,  ///< The flag byte is the first of four.
    kPitch = 0x100,
    kParams = 0x200,
};

using SoundParts = Flags<SoundPart>;

// Parts whose presence follows a flag of the sound rather than its values. Encoding copies flag to
// part and decoding copies part to flag, so both directions must share this table.
constexpr std::pair<SoundPart, SoundFlag> kFlaggedParts[] = {{SoundPart::kEcho, SoundFlag::kEchoList},
                                                             {SoundPart::kReverb, SoundFlag::kReverbList},
                                                             {SoundPart::kOffset, SoundFlag::kOffset},
                                                             {SoundPart::kPitch, SoundFlag::kPitch}};

constexpr int kHighestShortChannel = 127;

struct Range {
    float low;
    float high;
};

// Matched to the entries of `echo` by index alone, so the order matters.
constexpr std::array<Range, 18> kEchoRanges = {{
    {-10000, 1000},
    {-10000, 0},
    {-10000, 1000},
    {-10000, 0},
    {-10000, 0},
    {0, 1},
    {-10000, 0},
    {0, 1},
    {0, 10},
    {0, 10},
    {-10000, 0},
    {0, 1},
    {-10000, 0},
    {0, 10},
    {0, 10},
    {0, 10},
    {0, 10},
    {0, 63},
}};

constexpr std::array<Range, 23> kReverbRanges = {{
    {1, 100},       {0, 1},        {-10000, 0},    {-10000, 0}, {-10000, 0},     {0.1f, 20}, {0.1f, 2},  {0.1f, 2},
    {-10000, 1000}, {0, 0.3f},     {-10000, 2000}, {0, 0.1f},   {0.075f, 0.25f}, {0, 1},     {0.04f, 4}, {0, 1},
    {-100, 0},      {1000, 20000}, {20, 1000},     {0, 10},     {0, 100},        {0, 100},   {0, 1023},
}};

// `ranges` must be at least as long as `entries`, since only the latter bounds the loop. A NaN
// becomes the low bound, because `fmax` returns its other operand.
void Clamp(std::span<float> entries, std::span<const Range> ranges) {
    for (size_t index = 0; index < entries.size(); ++index) {
        entries[index] = std::fmin(std::fmax(entries[index], ranges[index].low), ranges[index].high);
    }
}

/// A sound, with the fields whose form on the wire is not their own.
struct WireSound {
    static constexpr MessageType kType = MessageType::kSound;
    Sound sound;
    int8_t shortChannel = 0;
    SoundParts parts;
    std::vector<ResourceId> alternates;
    std::string_view params;

    void Layout(auto& wire) {
        wire(sound.file);
        wire.template As<uint8_t>(sound.repeat);
        wire(sound.wait, shortChannel, sound.volume);
        // A sound without parts ends here and carries no flag byte; when reading, `parts` then
        // stays empty.
        if (!wire.HasMore(!parts.IsEmpty())) return;
        LayOutParts(wire);
        if (parts.Has(SoundPart::kTone)) {
            wire(sound.pan, sound.frequency, sound.priority, sound.status, sound.environment);
        }
        if (parts.Has(SoundPart::kPosition)) wire(sound.x, sound.y, sound.z, sound.falloff);
        if (parts.Has(SoundPart::kEcho)) wire(sound.echo);
        if (parts.Has(SoundPart::kReverb)) wire(sound.reverb);
        if (parts.Has(SoundPart::kWideChannel)) wire(sound.channel);
        if (parts.Has(SoundPart::kAlternates)) wire.template Counted<uint8_t>(alternates);
        if (parts.Has(SoundPart::kOffset)) wire(sound.offset);
        if (parts.Has(SoundPart::kPitch)) wire(sound.pitch);
        if (parts.Has(SoundPart::kParams)) wire(params);
    }

    void LayOutParts(auto& wire) {
        // `bytes[0]` has to be the low byte of the mask, which holds on a little-endian host:
        // 0x180 goes out as 80 01 00 00. A reader starts from zero bits, so the upper three bytes
        // remain zero when only one arrives.
        auto bytes = std::bit_cast<std::array<uint8_t, sizeof parts>>(parts.Bits());
        wire(bytes[0]);
        if (SoundParts::FromBits(bytes[0]).Has(SoundPart::kLongFlags)) wire(bytes[1], bytes[2], bytes[3]);
        parts = SoundParts::FromBits(std::bit_cast<uint32_t>(bytes));
    }
};

/// For programs that know only 127 channels.
int8_t ShortChannel(int channel) {
    // Wraps into 1 to 127 and never yields 0: 127 stays, 128 becomes 1 and 254 becomes 127.
    if (channel > kHighestShortChannel) return static_cast<int8_t>((channel - 1) % kHighestShortChannel + 1);
    return static_cast<int8_t>(channel < -kHighestShortChannel ? -1 : channel);
}

SoundParts PartsOf(const Sound& sound) {
    SoundParts parts;
    parts.Set(SoundPart::kTone, sound.pan != kCenterPan || sound.frequency != 0 || sound.priority != 0 ||
                                    sound.status != 0 || sound.environment != Sound::kNoEnvironment);
    parts.Set(SoundPart::kPosition, sound.x != 0 || sound.y != 0 || sound.z != 0);
    // Read as signed, so that a channel stored as 65535 counts as -1 and fits the short field.
    parts.Set(SoundPart::kWideChannel, static_cast<int16_t>(sound.channel) > kHighestShortChannel);
    parts.Set(SoundPart::kAlternates, sound.secondFile != kNoId || sound.thirdFile != kNoId);
    parts.Set(SoundPart::kParams, !std::string_view(sound.params).empty());
    for (const auto& [part, flag] : kFlaggedParts) parts.Set(part, sound.flags.Has(flag));
    // Must come last, as it depends on bits set above. Pitch and params lie beyond the first byte
    // and reach a reader only in the long form.
    parts.Set(SoundPart::kLongFlags, parts.Has({SoundPart::kPitch, SoundPart::kParams}));
    return parts;
}

}  // namespace

Message EncodeSound(const Sound& sound) {
    WireSound wire{.sound = sound, .alternates = {sound.secondFile, sound.thirdFile}, .params = sound.params};
    // Done before `PartsOf`, so that an unset pan counts as centred and does not by itself add the
    // tone part.
    if (sound.pan == Sound::kNoPan) wire.sound.pan = kCenterPan;
    wire.shortChannel = ShortChannel(static_cast<int16_t>(sound.channel));
    wire.parts = PartsOf(wire.sound);
    // Closes gaps: a sound with only a third file arrives with it as the second.
    std::erase(wire.alternates, kNoId);
    return EncodeMessage(std::move(wire));
}

std::optional<Sound> DecodeSound(ByteView body) {
    std::optional<WireSound> wire = DecodeMessage<WireSound>(body);
    if (!wire) return std::nullopt;
    Sound& sound = wire->sound;
    // Sign extension keeps negative channels: a short -1 becomes 65535, which `EncodeSound` reads
    // as -1 again.
    if (!wire->parts.Has(SoundPart::kWideChannel)) sound.channel = static_cast<uint16_t>(wire->shortChannel);
    for (const auto& [part, flag] : kFlaggedParts) sound.flags.Set(flag, wire->parts.Has(part));
    // Pads missing files with `kNoId` and drops any past the second, so both indexes below are
    // valid.
    wire->alternates.resize(2, kNoId);
    sound.secondFile = wire->alternates[0];
    sound.thirdFile = wire->alternates[1];
    sound.params = QXString(wire->params);
    ClampSoundEffects(sound);
    return sound;
}

void ClampSoundEffects(Sound& sound) {
    Clamp(sound.echo, kEchoRanges);
    Clamp(sound.reverb, kReverbRanges);
}

}  // namespace orvak
