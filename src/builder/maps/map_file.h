#pragma once

#include <cstdint>
#include <string_view>

#include "api/zalk_builder.h"
#include "builder/names/generation.h"

namespace orvak::builder {

enum class MapLoading {
    kReplace,  ///< The file's size becomes the map's. If it cannot be read, the map is left empty.
    kGrow,     ///< The map keeps its contents, and grows if it has to.
};

/// Puts a map file on the host's map, with its lowest level at `firstLevel`.
[[nodiscard]] bool LoadMapFile(const Generation& compile, ZalkBuilder& host, std::string_view path, MapLoading loading,
                               uint16_t firstLevel = 0);

/// Writes the host's map. Cells that an existing file had keep their keys. A failure leaves that file as it was.
[[nodiscard]] bool SaveMapFile(const Generation& compile, ZalkBuilder& host, std::string_view path);

}  // namespace orvak::builder
