#pragma once

#include "server/model/world/appearance.h"

namespace orvak::server {

/// What the appearance draws on with its maptext, overlays and underlays, before its own transform. `defaultIcon`
/// stands in when it has no icon, as an atom's does for its overlays.
QXRectLite ComputeAppearanceExtent(const Appearance& appearance, ResourceId defaultIcon = kNoId);

/// For the pool, when a record enters it.
void UpdateAppearanceBounds(PooledAppearance& appearance);

/// Whether the rectangle reaches beyond the tiles that surround its own.
bool BoundsBeyondTile(const QXRectLite& bounds);

/// One icon of the world's size, on its tile.
QXRectLite WorldIconRect();

}  // namespace orvak::server
