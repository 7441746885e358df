#pragma once

#include <cstdint>

#include "world_format/values/value_tag.h"

namespace orvak::server {

struct MemoryUsage {
    uint32_t count = 0;
    uint32_t bytes = 0;
};

/// For the server's memory report: turfs, objs, mobs, images, lists, datums, appearances or filters (`kRefRecord`). The
/// bytes are the report's own fixed figures, the same on every machine, and not what the records take.
MemoryUsage MemoryUsageOfKind(ValueTag kind);

}  // namespace orvak::server
