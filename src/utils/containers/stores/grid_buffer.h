#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvak {

/// A scratch grid of zeroed cells whose rows are padded to a power of two, so that finding a cell takes a shift.
class GridBuffer {
public:
    GridBuffer(uint16_t rows, uint16_t columns)
        : rows(rows),
          columns(columns),
          shift(static_cast<uint8_t>(std::countr_zero(std::bit_ceil(uint32_t{columns})))),
          cells(size_t{rows} << shift) {}

    uint16_t Rows() const { return rows; }
    uint16_t Columns() const { return columns; }
    uint32_t Stride() const { return 1u << shift; }

    uint32_t& At(size_t row, size_t column) { return cells[(row << shift) + column]; }
    uint32_t At(size_t row, size_t column) const { return cells[(row << shift) + column]; }

private:
    uint16_t rows;
    uint16_t columns;
    uint8_t shift;
    std::vector<uint32_t> cells;
};

}  // namespace orvak
