#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "api/zalk_builder.h"

namespace karnap {

/// The map of the project being compiled. Memory goes only to the rows that a map file fills in.
class MapStore {
public:
    using Size = orvak::MapSize;
    using Contents = orvak::MapCellPops;

    Size GetSize() const { return size; }
    /// Empties the map.
    void Reset(Size newSize);
    /// Keeps every cell where it is.
    void Grow(Size atLeast);

    /// Cells outside the map are empty, and stay so.
    Contents Get(uint16_t x, uint16_t y, uint16_t z) const;
    void Set(uint16_t x, uint16_t y, uint16_t z, Contents contents);

private:
    struct Cell {
        uint32_t turf = orvak::kNoId;
        uint32_t area = orvak::kNoId;
        uint32_t firstObject = 0;
        uint32_t objectCount = 0;
    };

    static uint32_t RowKey(uint16_t y, uint16_t z) { return uint32_t{z} << 16 | y; }

    Size size;
    std::unordered_map<uint32_t, std::vector<Cell>> rows;
    std::vector<uint32_t> objects;
};

}  // namespace karnap
