#pragma once

#include <string>

#include "api/map_icons.h"

namespace pravik {

/// The map of a display list built in text mode, as a terminal prints it: a line for each row of tiles from the top,
/// each tile the character of its cell, with no blank rows above or below and no blanks after. Empty for a list with no
/// tiles.
std::string TextMapOf(const orvak::client::MapIconList& list);

}  // namespace pravik
