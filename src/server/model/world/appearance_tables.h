#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "icons/effects/filter.h"
#include "server/model/memory/id_index.h"
#include "server/model/world/appearance.h"
#include "server/model/world/icon_cache.h"

namespace orvak::server {

using FilterId = uint32_t;

/// A filter in the pool. It never changes, and is counted once for each reference to a list that holds it.
struct PooledFilter : Counted, FilterBase {
    uint32_t hash = 0;
};

/// Where an icon resource that was made from another came from: the other, and the part of it that was taken, where
/// only a part was.
struct IconOrigin {
    static constexpr uint8_t kNoByte = 255;
    static constexpr uint16_t kNoFrame = 0xFFFF;

    ResourceId source = kNoId;
    std::string state;
    uint8_t dir = kNoByte;
    uint16_t frame = kNoFrame;
    uint8_t movement = kNoByte;
};

/// Animation chains by the time at which they end. Each is known by its first step, which the animated atom owns.
using AnimationTimeline = std::multimap<float, AnimationStep*>;

/// The part of the world that says how things look. Destroying it releases no references.
struct AppearanceTables {
    IdTable<PooledAppearance> appearances{{"unique atomic images", 1}};
    IdIndex appearanceIndex;
    IdTable<PooledFilter> filters{{"unique filters", 1}};
    IdIndex filterIndex;

    /// By the icon that was made; the first origin noted stays.
    std::map<ResourceId, IconOrigin> iconOrigins;
    std::unique_ptr<IconCache> iconCache;

    AnimationTimeline animationTimeline;
    uint16_t lastAnimationSerial = 0;
    /// Counts the appearance records made, so that each has a birth of its own.
    uint64_t appearanceBirths = 0;

    uint32_t appearanceReleaseDepth = 0;
    std::vector<AppearanceId> deferredAppearanceReleases;  ///< Those let go too deep inside other releases.
    uint32_t appearanceResolveDepth = 0;
    bool isBuildingPointerAppearance = false;

    /// For the teardown, once no atom is left.
    void ClearAppearanceTables();
};

}  // namespace orvak::server
