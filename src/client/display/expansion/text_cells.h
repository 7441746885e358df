#pragma once

#include <cstdint>

#include "client/world/client_world.h"
#include "utils/containers/cid.h"
#include "utils/markup/text_movie.h"

// A map in text mode draws each tile as one character cell. Every object on the tile paints its look's glyph into the
// cell, its underlays first and its overlays last; the character and the background each keep the highest layer that
// set them.

namespace orvak::client {

/// Paints the glyphs of the appearance (or of its fallback while it is a placeholder), its underlays and its overlays
/// into `frame`. The id of the appearance painted with, or none when neither exists.
uint32_t OverlayAppearanceText(ClientWorld& world, uint32_t appearance, uint32_t fallback, TmovieFrame& frame);

/// Paints the text cell of a mob, obj, turf or area with the images on it into `frame`, when the player sees it or
/// `callFlags` has `kExpandHidden`. The id of the object's appearance painted with, or none; other kinds give none.
uint32_t GetCidTextCell(ClientWorld& world, Cid cid, TmovieFrame& frame, uint32_t callFlags);

/// Paints a missile's look into `frame`; the id painted with, or none.
uint32_t GetMissileTextCell(ClientWorld& world, const ClientMissile& missile, TmovieFrame& frame);

}  // namespace orvak::client
