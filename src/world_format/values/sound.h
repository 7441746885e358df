#pragma once

#include <array>
#include <cstdint>

#include "utils/containers/flags.h"
#include "utils/strings/qx_string.h"
#include "world_format/values/ids.h"

namespace orvak {

/// Which of a sound's optional settings were given.
enum class SoundFlag : uint8_t {
    kEchoList = 0x2,
    kReverbList = 0x4,
    kOffset = 0x8,
    kPitch = 0x10,
};

/// Everything that playing a sound needs. The server fills it from a `/sound`; the client keeps one for each channel.
struct Sound {
    static constexpr uint16_t kNoPan = 0xFFFF;
    static constexpr int8_t kNoEnvironment = -1;

    /// A word for the holder's own use, such as a mixer's handle. It stays where it is when the sound is copied.
    struct InstanceWord {
        InstanceWord() = default;
        InstanceWord(const InstanceWord&) {}
        InstanceWord& operator=(const InstanceWord&) { return *this; }

        uint32_t value = 0;
    };

    void Copy(const Sound& other) { *this = other; }

    ResourceId file = kNoId;
    int32_t repeat = 0;
    bool wait = false;
    uint16_t channel = 0;
    float frequency = 0;
    uint16_t pan = kNoPan;  ///< 0 to 255, with 128 the centre.
    uint16_t volume = 255;  ///< 0 to 255.
    uint8_t status = 0;
    uint8_t priority = 0;
    int8_t environment = kNoEnvironment;  ///< A preset; `reverb` holds a custom one.
    Flags<SoundFlag> flags;
    float x = 0;
    float y = 0;
    float z = 0;
    float falloff = 1;
    std::array<float, 18> echo = {0, 0, 0, 0, 0, 0, 0, 0.25f, 1.5f, 1, 0, 1, 0, 0, 0, 0, 0, 15};
    std::array<float, 23> reverb = {7.5f,  1, -1000, -100, 0,  1.49f, 0.83f, 1, -2602, 0.007f, 200, 0.011f,
                                    0.25f, 0, 0.25f, 0,    -5, 5000,  250,   0, 100,   100,    831};
    float offset = 0;
    float pitch = 0;
    ResourceId secondFile = kNoId;
    ResourceId thirdFile = kNoId;
    InstanceWord instance;
    QXString params;
};

}  // namespace orvak
