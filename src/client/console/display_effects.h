#pragma once

#include <cstdint>

namespace orvak::client {

/// How movement is smoothed on the map.
enum class GlitzMode : uint8_t { kNone = 0, kGlide = 1, kWorldGlide = 2, kStep = 3 };

/// The display effects: those the player asks for, those the front end can show, and those the world allows. What
/// the client does is what the first two share; the glide mode follows from that and from the world.
struct DisplayEffects {
    enum Bit : uint8_t { kMusic = 4, kSound = 8, kLinks = 32, kGlide = 64 };

    uint8_t requested = 255;
    uint8_t supported = 48;
    uint8_t serverAllowed = 255;
    GlitzMode glideMode = GlitzMode::kGlide;

    uint8_t Effective() const { return requested & supported; }

    /// `worldVersion` is the world's compile version, `sessionOptions` the option word of its session setup.
    void Recompute(uint32_t worldVersion, uint32_t sessionOptions) {
        constexpr uint32_t kVersionBeforeSteps = 511;
        constexpr uint32_t kVersionWithWorldGlide = 514;
        constexpr uint32_t kWorldGlideOptions = 4 | 8;
        const bool glides = (Effective() & serverAllowed & kGlide) != 0;
        if (worldVersion < kVersionBeforeSteps) {
            glideMode = glides ? GlitzMode::kGlide : GlitzMode::kNone;
        } else if (worldVersion >= kVersionWithWorldGlide && (sessionOptions & kWorldGlideOptions)) {
            glideMode = GlitzMode::kWorldGlide;
        } else {
            glideMode = glides ? GlitzMode::kGlide : GlitzMode::kStep;
        }
    }

    /// When the world's state is cleared.
    void ResetWorld() {
        serverAllowed = 255;
        glideMode = GlitzMode::kGlide;
    }
};

}  // namespace orvak::client
