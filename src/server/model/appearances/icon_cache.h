#pragma once

#include <optional>

#include "utils/geometry/points.h"
#include "world_format/value.h"

namespace orvak::server {

/// What appearances need to know of icon files. The code that reads icons puts its own in `world.iconCache`; while
/// there is none, every icon counts as being of the world's icon size and no file on disk can be shown.
class IconCache {
public:
    virtual ~IconCache() = default;

    /// Nothing for a resource that is no readable icon. Asked for every new appearance, so the answer must be kept.
    virtual std::optional<PixelSize> IconSize(ResourceId icon) = 0;

    /// Adds a file on disk to the world's resources, if the world may read it; else `kNoId`.
    virtual ResourceId AddFileResource(StringId path) = 0;

    /// The icon file that a stream of icon operations renders to; any other resource itself.
    virtual ResourceId GetConvertedResource(ResourceId resource) { return resource; }
};

}  // namespace orvak::server
