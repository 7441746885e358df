#pragma once

#include <cstdint>
#include <vector>

#include "world_format/code/fixed_names.h"
#include "world_format/values/direction.h"
#include "world_format/values/ids.h"

namespace orvak {

class WorldReader;
class WorldWriter;

/// How a map is drawn: `world.map_format` without its tiled-icons bit.
enum class MapProjection : uint16_t { kTopDown = 0, kIsometric = 1, kSide = 2 };

struct MapFormat {
    /// Large icons are cut into tiles, as they were before icons had sizes of their own.
    static constexpr uint16_t kTiledIcons = 0x8000;

    uint16_t bits = 0;

    constexpr bool HasTiledIcons() const { return (bits & kTiledIcons) != 0; }
    constexpr MapProjection Projection() const { return static_cast<MapProjection>(bits & ~kTiledIcons); }
    friend bool operator==(const MapFormat&, const MapFormat&) = default;
};

/// How many tiles a player sees. A negative radius means no map at all.
struct ViewSize {
    int16_t radius = 5;
    int16_t width = 11;
    int16_t height = 11;

    static constexpr ViewSize FromRadius(int16_t radius) {
        const auto side = static_cast<int16_t>(2 * radius + 1);
        return {radius, side, side};
    }
    static constexpr ViewSize FromSides(int16_t width, int16_t height) {
        return {static_cast<int16_t>((width > height ? width : height) / 2), width, height};
    }

    friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

/// What `/world` and `/client` set at compile time, beyond the world's flags.
struct WorldSettings {
    MobTypeId mob = kNoId;
    TypeId turf = kNoId;
    TypeId area = kNoId;
    IdArrayId procs = kNoId;
    ProcId initProc = kNoId;  ///< Gives the global vars their first values.
    StringId domain = kNoId;
    StringId name = kNoId;
    uint32_t tickMilliseconds = 100;
    TypeId clientType = kNoId;
    TypeId imageType = kNoId;
    uint16_t savefileVersion = 0;
    uint16_t savefileBuild = 0;

    uint8_t lazyEye = 0;
    uint8_t clientDir = kNorth;
    uint16_t controlFreak = 0;
    bool usesImport = false;
    StringId script = kNoId;
    std::vector<ResourceId> scriptFiles;
    ViewSize view;

    StringId hubPassword = kNoId;  ///< A digest, never the password.
    StringId status = kNoId;
    uint32_t hubNumber = 0;
    int32_t version = 0;
    int16_t cacheLifespan = 30;  ///< In days.
    StringId commandText = kNoId;
    StringId commandPrompt = kNoId;
    StringId hub = kNoId;
    StringId channel = FixedName::kDefault;
    ResourceId interfaceFile = kNoId;
    uint16_t iconWidth = 32;
    uint16_t iconHeight = 32;
    MapFormat mapFormat;

    // Only files of old compilers carry a key of the host's.
    StringId key = kNoId;
    StringId keyPassword = kNoId;
    StringId keyText = kNoId;

    friend bool operator==(const WorldSettings&, const WorldSettings&) = default;
};

WorldSettings ReadWorldSettings(WorldReader& reader);
void WriteWorldSettings(const WorldSettings& settings, WorldWriter& writer);

}  // namespace orvak
