#pragma once

#include <cstdint>
#include <functional>

#include "api/map_icons.h"
#include "icons/model/pix_bits.h"

// The library's own drawing of a display list into a bitmap, for pictures of objects that are made without the front
// end's help. It draws what a picture of one object needs: icons with their colours, colour matrices, transforms and
// blend modes, over one another in the list's order, and the darkness of unseen tiles.

namespace orvak::client {

/// The pixels of a frame by the handle that entries name; null for a handle that names none.
using FrameLookup = std::function<const PixBits*(uint32_t handle)>;

/// Draws the list into `out`, which becomes the size of the list's image, transparent where nothing is drawn. Entries
/// whose frames are unknown are left out.
void DrawMapIconList(const MapIconList& list, PixBits& out, const FrameLookup& frames);

}  // namespace orvak::client
