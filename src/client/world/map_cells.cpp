#include "client/world/map_cells.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace orvak::client {

void MapCellGrid::Resize(uint16_t newWidth, uint16_t newHeight, bool keep) {
    if (newWidth == width && newHeight <= rowsPerColumn && newHeight > rowsPerColumn / 2) {
        if (newHeight < height) {
            for (uint16_t dx = 0; dx < width; ++dx) {
                for (uint16_t dy = newHeight; dy < height; ++dy) At(dx, dy).Reset();
            }
        }
        height = newHeight;
        return;
    }
    const uint16_t newRows = static_cast<uint16_t>(std::bit_ceil(uint32_t{std::max<uint16_t>(newHeight, 1)}));
    const auto newShift = static_cast<uint8_t>(std::countr_zero(uint32_t{newRows}));
    std::vector<MapCell> newCells(size_t{newWidth} << newShift);
    if (keep) {
        const uint16_t keptWidth = std::min(width, newWidth);
        const uint16_t keptHeight = std::min(height, newHeight);
        for (uint16_t dx = 0; dx < keptWidth; ++dx) {
            for (uint16_t dy = 0; dy < keptHeight; ++dy) {
                newCells[(size_t{dx} << newShift) + dy] = std::move(At(dx, dy));
            }
        }
    }
    cells = std::move(newCells);
    width = newWidth;
    height = newHeight;
    rowsPerColumn = newRows;
    shift = newShift;
}

bool CellKeyLess(uint16_t ax, uint16_t ay, uint16_t az, uint16_t bx, uint16_t by, uint16_t bz) {
    return std::tie(az, ay, ax) < std::tie(bz, by, bx);
}

void SortCellChanges(std::span<CellChange> changes) {
    std::ranges::stable_sort(
        changes, [](const CellChange& a, const CellChange& b) { return CellKeyLess(a.x, a.y, a.z, b.x, b.y, b.z); });
}

size_t SideCells::LowerBound(uint16_t x, uint16_t y, uint16_t z) const {
    auto found = std::ranges::lower_bound(cells, std::tie(z, y, x), std::less<>(),
                                          [](const auto& cell) { return std::tie(cell->z, cell->y, cell->x); });
    return static_cast<size_t>(found - cells.begin());
}

OffWindowCell* SideCells::Find(uint16_t x, uint16_t y, uint16_t z) const {
    const size_t position = LowerBound(x, y, z);
    if (position == cells.size()) return nullptr;
    OffWindowCell& cell = *cells[position];
    return cell.x == x && cell.y == y && cell.z == z ? &cell : nullptr;
}

OffWindowCell* SideCells::FindOrAdd(uint16_t x, uint16_t y, uint16_t z, bool* added) {
    if (added) *added = false;
    const size_t position = LowerBound(x, y, z);
    if (position < cells.size()) {
        OffWindowCell& cell = *cells[position];
        if (cell.x == x && cell.y == y && cell.z == z) return &cell;
    }
    if (cells.size() >= kLimit) return nullptr;
    auto cell = std::make_unique<OffWindowCell>();
    cell->x = x;
    cell->y = y;
    cell->z = z;
    if (added) *added = true;
    return cells.insert(cells.begin() + static_cast<ptrdiff_t>(position), std::move(cell))->get();
}

bool SideCells::RemoveIfEmpty(size_t position, bool keepAnimated) {
    OffWindowCell& cell = *cells[position];
    if (!cell.IsEmpty() || (keepAnimated && cell.animation)) return false;
    if (cell.flick != kNoClientId) {
        cell.sideFlags |= OffWindowCell::kDiscardable;
        return false;
    }
    cells.erase(cells.begin() + static_cast<ptrdiff_t>(position));
    return true;
}

size_t SideCells::Compact() {
    size_t removed = 0;
    for (size_t position = cells.size(); position-- > 0;) {
        if (RemoveIfEmpty(position, true)) ++removed;
    }
    return removed;
}

bool SideCells::Drop(uint16_t x, uint16_t y, uint16_t z) {
    const size_t position = LowerBound(x, y, z);
    if (position == cells.size() || !Find(x, y, z)) return false;
    return RemoveIfEmpty(position);
}

}  // namespace orvak::client
