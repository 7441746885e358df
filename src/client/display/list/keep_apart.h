#pragma once

#include <span>

#include "api/map_icons.h"

// An icon that keeps apart from its KEEP_TOGETHER group is drawn on its own. An object that lies on a tile outside
// what the player sees is expanded on its own, so its groups are settled at once: what keeps apart leaves its group
// before the rest of the group is folded into one entry.

namespace orvak::client {

/// Settles KEEP_APART in the groups of a run of an object's icons: each group whose first member with either flag
/// keeps apart loses the flag and leaves the group that holds it, moving ahead of it. With `inner` the run is the
/// inside of one group, whose marks stand on its first and last icons.
void SplitKeepApart(std::span<AtomIcon> icons, bool inner);

}  // namespace orvak::client
