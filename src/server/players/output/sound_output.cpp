// Sounds, from a script's values to the players' programs.

#include <algorithm>
#include <array>

#include "net/protocol/sound_message.h"
#include "server/model/objects/variables.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/players/builtin_services.h"
#include "server/players/clients/client_table.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/file_sending.h"
#include "server/players/output/output.h"
#include "server/procs/named_arguments.h"
#include "utils/numbers/conversions.h"

namespace orvak::server {
namespace {

// World versions from which ReadSoundDatum reads each group of variables. At 514 a world has the
// offset but not yet the pitch; below a limit the fields keep the defaults of Sound.
constexpr uint32_t kMixerSettingsSince = 345;
constexpr uint32_t kOffsetSince = 514;
constexpr uint32_t kPitchSince = 515;
constexpr int kHighestRepeatMode = 2;

void SendSound(Value target, const Sound& sound) {
    // Encoded once, before the loop, as the message is the same for each recipient.
    const Message message = EncodeSound(sound);
    for (const ClientId index : RecipientsOf(target)) {
        ServerClient* client = GetServerClient(index);
        if (client && client->effects.Has({EffectFlag::kMusic, EffectFlag::kSound})) SendToClient(*client, message);
    }
}

// Null passes the check along with strings, resources and files. The files of a datum do not come
// this way: ReadFiles stores them without this check.
ResourceId SoundFromValue(Value file) {
    const bool isFile = file.IsNull() || file.IsString() || file.Is(ValueTag::kResource) || file.Is(ValueTag::kFile);
    if (!isFile) RuntimeError("bad sound");
    return StoreFileValue(file);
}

int32_t RepeatMode(Value repeat) {
    // A number is clamped to a byte, so -1 becomes 0; anything else counts by its truth, as 0 or
    // 1. A mode above 2 then falls back to 1, not to 2.
    const int32_t mode = repeat.IsNumber() ? FloatToU8Clamped(repeat.AsNumber()) : ValueIsTrue(repeat);
    return mode > kHighestRepeatMode ? 1 : mode;
}

uint16_t Channel(Value channel) {
    // Clamped as a signed number, then kept as its 16 bits: 40000 becomes 32767, and -1 becomes
    // 65535.
    return static_cast<uint16_t>(FloatToInt16Clamped(ValueToFloat(channel)));
}

/// From a percentage.
uint16_t VolumeCode(Value volume) {
    // 100 gives 255.5, which the clamp holds at 255; null counts as 0 and gives silence.
    return FloatToU8Clamped(ValueToFloat(volume) * 2.55f + 0.5f);
}

/// From -100 to 100.
uint16_t PanCode(Value pan) {
    const int steps = FloatToInt16Clamped(ValueToFloat(pan) * 1.28f + 0.5f);
    // A step is taken off to the right of the centre, so that 100, with its 128 steps, ends 127
    // above it. A pan of 1 makes a single step and so stays at the centre.
    return static_cast<uint16_t>(std::clamp(kCenterPan + steps - (steps > 0), 0, UINT8_MAX));
}

/// A file, or a list of up to three of which the program plays the first that it can.
void ReadFiles(Sound& sound, Value files) {
    std::vector<ResourceId> ids;
    for (const Value file : ItemsOf(files)) ids.push_back(StoreFileValue(file));
    std::erase(ids, kNoId);
    // Empty entries are gone by now, so later files move up: null, A, B becomes A, B, none. The
    // resize both fills a short list and cuts a long one, which makes the three reads below valid.
    ids.resize(3, kNoId);
    sound.file = ids[0];
    sound.secondFile = ids[1];
    sound.thirdFile = ids[2];
}

/// False for anything but a list. An entry that is no number keeps its default.
bool ReadEffectList(std::span<float> entries, Value list) {
    if (!GetList(list)) return false;
    const ValueArray items = ItemsOf(list);
    // The shorter of the two sets the end: surplus items are ignored, and entries past the end of
    // the list keep their defaults.
    for (size_t index = 0; index < std::min(items.size(), entries.size()); ++index) {
        if (items[index].IsNumber()) entries[index] = items[index].AsNumber();
    }
    return true;
}

void ReadMixerSettings(Sound& sound, auto var) {
    const auto number = [&](StringId name) { return ValueToFloat(var(name)); };
    sound.frequency = number(FixedName::kFrequency);
    sound.pan = PanCode(var(FixedName::kPan));
    sound.volume = VolumeCode(var(FixedName::kVolume));
    sound.status = FloatToU8Clamped(number(FixedName::kStatus));
    sound.priority = FloatToU8Clamped(number(FixedName::kPriority) + 0.5f);
    sound.x = number(FixedName::kX);
    sound.y = number(FixedName::kY);
    sound.z = number(FixedName::kZ);
    sound.falloff = number(FixedName::kFalloff);

    const Value environment = var(FixedName::kEnvironment);
    if (environment.IsNumber()) {
        sound.environment = std::max(FloatToInt8Clamped(environment.AsNumber()), Sound::kNoEnvironment);
    }
    // The environment variable has two uses: a number picks a preset above, while a list fills the
    // reverb settings here and sets the flag. Neither excludes a list of echo settings.
    sound.flags.Set(SoundFlag::kReverbList, ReadEffectList(sound.reverb, environment));
    sound.flags.Set(SoundFlag::kEchoList, ReadEffectList(sound.echo, var(FixedName::kEcho)));
    ClampSoundEffects(sound);
}

Sound ReadSoundDatum(Value datum) {
    const auto var = [datum](StringId name) { return GetVarValueQuiet(datum, name); };
    Sound sound;
    ReadFiles(sound, var(FixedName::kFile));
    sound.repeat = RepeatMode(var(FixedName::kRepeat));
    sound.wait = ValueIsTrue(var(FixedName::kWait));
    sound.channel = Channel(var(FixedName::kChannel));
    if (WorldVersion() >= kMixerSettingsSince) ReadMixerSettings(sound, var);
    if (WorldVersion() >= kOffsetSince) {
        sound.offset = ValueToFloat(var(FixedName::kOffset));
        // An offset of 0 counts as given, since the flag asks only for a number. The pitch below
        // is flagged only when it is not 0.
        sound.flags.Set(SoundFlag::kOffset, var(FixedName::kOffset).IsNumber());
    }
    if (WorldVersion() >= kPitchSince) {
        sound.pitch = ValueToFloat(var(FixedName::kPitch));
        sound.flags.Set(SoundFlag::kPitch, sound.pitch != 0);
        const Value params = var(FixedName::kParams);
        sound.params = GetList(params) ? QXString(ListToParams(params))
                                       : QXString(StringText(IdIfType(params, ValueTag::kString)));
    }
    return sound;
}

}  // namespace

// Each argument is read only if the span reaches it, so a shorter span leaves the rest at the
// defaults of Sound.
void PlaySoundToTarget(Value target, std::span<const Value> arguments) {
    Sound sound;
    if (arguments.size() > 0) sound.file = SoundFromValue(arguments[0]);
    if (arguments.size() > 1) sound.repeat = RepeatMode(arguments[1]);
    if (arguments.size() > 2) sound.wait = ValueIsTrue(arguments[2]);
    if (arguments.size() > 3) sound.channel = Channel(arguments[3]);
    if (arguments.size() > 4) sound.volume = VolumeCode(arguments[4]);
    SendSound(target, sound);
}

void PlaySoundToTargetNamed(Value target, Value arguments) {
    // The order must stay that of the positions in PlaySoundToTarget, which gets the values by
    // index.
    static constexpr StringId kNames[] = {FixedName::kFile, FixedName::kRepeat, FixedName::kWait, FixedName::kChannel,
                                          FixedName::kVolume};
    std::array<Value, std::size(kNames)> values;
    ResolveNamedArgs(arguments, values, kNames);
    // A setting that the list leaves out keeps its default, as one left off the end by position does; a volume of
    // null would be silence.
    std::span<const Value> given(values);
    while (!given.empty() && given.back().IsNull()) given = given.first(given.size() - 1);
    // Only nulls at the end are cut. With just a file and a channel named, four values go on, and
    // repeat and wait are read from null as 0 and false.
    PlaySoundToTarget(target, given);
}

void PlaySoundDatum(Value target, Value sound) {
    // A value that is no datum is taken as the file itself, with defaults for everything else.
    sound.Is(ValueTag::kDatum) ? SendSound(target, ReadSoundDatum(sound)) : PlaySoundToTarget(target, {&sound, 1});
}

}  // namespace orvak::server
