#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "icons/effects/filter.h"
#include "server/model/appearances/appearance.h"
#include "server/model/appearances/icon_cache.h"
#include "server/model/tables/id_index.h"

namespace orvak::server {

using FilterId = uint32_t;

/// A filter in the pool. It never changes, and is counted once for each reference to a list that holds it.
struct PooledFilter : Counted, FilterBase {
    uint32_t hash = 0;
};

/// Animation chains by the time at which they end. Each is known by its first step, which the animated atom owns.
using AnimationTimeline = std::multimap<float, AnimationStep*>;

/// The part of the world that says how things look. Destroying it releases no references.
struct AppearanceTables {
    IdTable<PooledAppearance> appearances{{"unique atomic images", 1}};
    IdIndex appearanceIndex;
    IdTable<PooledFilter> filters{{"unique filters", 1}};
    IdIndex filterIndex;

    /// For an icon that replaced another on some atom, the first that it replaced.
    std::unordered_map<ResourceId, ResourceId> iconOrigins;
    std::unique_ptr<IconCache> iconCache;

    AnimationTimeline animationTimeline;
    uint16_t lastAnimationSerial = 0;

    uint32_t appearanceReleaseDepth = 0;
    std::vector<AppearanceId> deferredAppearanceReleases;  ///< Those let go too deep inside other releases.
    uint32_t appearanceResolveDepth = 0;
    bool isBuildingPointerAppearance = false;

    /// For the teardown, once no atom is left.
    void ClearAppearanceTables();
};

}  // namespace orvak::server
