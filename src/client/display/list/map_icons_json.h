#pragma once

#include <functional>
#include <string>

#include "api/map_icons.h"

// The display list as JSON, for those who debug a world: every entry in drawing order with its place, its look and
// its bounds, the children of groups and planes inside their parents.

namespace orvak::client {

/// The object's shown name, or empty.
using CidNamer = std::function<std::string(Cid)>;

/// One object: the map's name, format, size in tiles and pixels, the view's clip, and the top-level entries.
std::string MapIconListToJson(const MapIconList& list, const CidNamer& nameOf);

}  // namespace orvak::client
