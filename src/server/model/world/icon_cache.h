#pragma once

#include <optional>

#include "utils/geometry/points.h"
#include "world_format/values/value.h"

namespace orvak::server {

/// What the lower folders need to know of icon files. The code that reads icons puts its own in `world.iconCache` when
/// a world is loaded; while there is none, every icon counts as being of the world's icon size.
class IconCache {
public:
    virtual ~IconCache() = default;

    /// Nothing for a resource that is no readable icon. Asked for every new appearance, so the answer must be kept.
    virtual std::optional<PixelSize> IconSize(ResourceId icon) = 0;

    /// For whoever keeps a resource's bytes beyond this run. An icon made in code may be stored as a recipe that names
    /// other resources by id: this gives one with its pixels. Any other resource is its own answer; `kNoId`, after a
    /// runtime error, when it cannot be stored.
    virtual ResourceId GetConvertedResource(ResourceId resource) = 0;
};

}  // namespace orvak::server
