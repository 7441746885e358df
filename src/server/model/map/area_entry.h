#pragma once

#include "server/model/values/owned_value.h"

namespace orvak::server {

/// The first turf of the area where the `Enter` of every turf under the movable's box agrees; null when there is none.
/// Each turf is asked once at most. A pixel mover that finds one is given the steps that put it there.
Value FindEntryTurf(const RootedValue& movable, const RootedValue& area);

}  // namespace orvak::server
