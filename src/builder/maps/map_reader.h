#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "builder/maps/map_symbols.h"
#include "builder/names/generation.h"

namespace orvak::builder {

/// What a map file says, before it is placed on a map. Coordinates count from 0.
struct MapText {
    struct Block {
        uint32_t x = 0;
        uint32_t y = 0;
        uint32_t z = 0;
        std::vector<std::vector<uint32_t>> rows;  ///< From the top down; each cell indexes `symbols`.
    };

    std::vector<MapSymbol> symbols;  ///< In order of definition, with the default symbol merged in.
    std::vector<Block> blocks;
    MapSize size;  ///< Holds every block, and any extents that a header declares.
};

/// Nothing when the file cannot be opened or, after a report, makes no sense.
std::optional<MapText> ReadMapText(const Generation& compile, std::string_view path);

/// The symbols that stand before the file's first grid or first mistake.
std::vector<MapSymbol> ReadMapSymbols(const Generation& compile, std::string_view path);

/// Whether a server can hold a map of this size.
bool IsLoadableMapSize(uint64_t x, uint64_t y, uint64_t z);

}  // namespace orvak::builder
