#pragma once

#include <optional>
#include <span>
#include <string>

#include "api/zalk_builder.h"
#include "builder/maps/map_symbols.h"
#include "builder/names/generation.h"

namespace orvak::builder {

/// The host's map as the text of a map file, reusing the keys of `earlier` where it can. Nothing, after a report, when
/// the map has more distinct cells than there are keys.
std::optional<std::string> WriteMapText(const Generation& compile, ZalkBuilder& host,
                                        std::span<const MapSymbol> earlier);

}  // namespace orvak::builder
