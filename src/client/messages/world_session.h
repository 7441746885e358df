#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "client/resources/resource_table.h"
#include "net/protocol/wire_values.h"
#include "world_format/values/sound.h"

namespace orvak::client {

/// The world's tick and what the client derives from it, from message 55.
struct WorldTiming {
    static constexpr uint32_t kLongestTickMicroseconds = 100000;

    uint32_t serverLag = 100;  ///< Milliseconds.
    uint32_t clientLag = 100;
    float ratio = 1;
    uint32_t floodLimit = 1;  ///< Commands a tick.
    float floodLimitFloat = 1;
    uint32_t clientTicksPer100ms = 1;
    uint32_t pacingMicroseconds = 100000;
    uint32_t tickMicroseconds = 100000;
};

/// What the handlers of the world's messages keep for the length of a connection, beside the world's copy.
struct WorldSession {
    WorldTiming timing;
    PreloadSettings preload;
    /// What the world allows the client to show, and what it shows; the request pass reports a change.
    uint8_t serverEffects = 0xFF;
    EffectFlags effects = {EffectFlag::kGraphics, EffectFlag::kMusic, EffectFlag::kSound};
    uint8_t lastEffectsSent = 0;
    uint32_t resourceListsReceived = 0;
    uint16_t mapUpdates = 0;
    bool mapAckOutstanding = false;
    bool moreFollows = false;  ///< A batch of mobs or objs goes on in the next message.
    uint32_t verbOwnerX = 0, verbOwnerY = 0;
    std::string verbPanelTitle = "Commands";
    bool showVerbPanel = true;
    bool mayDebug = false;       ///< The player administers a world that was built for debugging.
    std::string preloadAddress;  ///< While an archive is being preloaded.
    std::string worldName;
    std::string worldHub;
    /// Sounds that wait for their files, in the order they came.
    std::list<Sound> pendingSounds;
    /// Files to run once they have arrived, by id and then name.
    std::vector<std::pair<uint32_t, std::string>> runWhenReceived;
};

}  // namespace orvak::client
