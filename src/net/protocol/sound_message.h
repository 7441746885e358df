#pragma once

#include <optional>

#include "net/protocol/message_codec.h"
#include "world_format/values/sound.h"

namespace orvak {

inline constexpr uint16_t kCenterPan = 128;

/// Only the groups of settings that differ from their defaults travel.
Message EncodeSound(const Sound& sound);
std::optional<Sound> DecodeSound(ByteView body);

/// Brings each entry of `echo` and `reverb` within its range.
void ClampSoundEffects(Sound& sound);

}  // namespace orvak
