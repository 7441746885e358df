#pragma once

#include <cstdint>
#include <functional>

#include "api/map_icons.h"
#include "icons/model/pix_bits.h"

// pravik's drawing of a display list into a bitmap, for the pictures of single objects that the client asks of it. It
// draws what a picture of one object needs: icons with their colours, colour matrices, transforms and blend modes,
// over one another in the order and with the group colours that the window draws them in, and the darkness of unseen
// tiles.

namespace pravik {

/// The pixels of a frame by the handle that entries name; null for a handle that names none.
using FrameLookup = std::function<const orvak::PixBits*(uint32_t handle)>;

/// Draws the list into `out`, which becomes the size of the list's image, transparent where nothing is drawn. Entries
/// whose frames are unknown are left out.
void DrawMapIconList(const orvak::client::MapIconList& list, orvak::PixBits& out, const FrameLookup& frames);

}  // namespace pravik
