#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icons/model/icon.h"

// A big icon is one of several tiles. Each of its states is a group: a base state of thumbnails, then a state for each
// tile, row by row from the bottom. These functions treat a group as one picture; in any other icon a state is its own
// group.

namespace orvak {

/// "name x,y" for the tile at this place in the group, from 0.
std::string TileStateName(std::string_view name, int tile, int widthInTiles);

/// Whether a group with all its tile states starts here.
bool IsWholeGroup(const QXIcon& icon, int state);

/// The full picture of one of the frames of a whole group.
PixBits GetBigFrame(const QXIcon& icon, int state, size_t cell);

/// Cuts it into the tile states, and makes the thumbnail.
void SetBigFrame(QXIcon& icon, int state, size_t cell, PixBits picture);

/// Gives the icon this size, with the base states that it has, their tile states, and only blank frames. False, with
/// nothing changed, when that would be too large.
[[nodiscard]] bool NewIconLayout(QXIcon& icon, int width, int height);

}  // namespace orvak
