/*
 * Turns the boxes of a map message into single cell changes without walking tiles whose change
 * could not be kept. Add first walks a box tile by tile while room for new side cells lasts, then
 * visits only the window tiles and held side cells that remain in it. These passes draw on one
 * budget and fill one list for the whole message, so a refusal in any of them ends the box and
 * reaches the caller as false.
 */
#include "client/messages/cell_boxes.h"

#include <algorithm>

namespace orvak::client {

// Undoes OrdinalOf. In a box 2 wide and 3 high from (5, 5, 1), ordinal 7 is row 3, column 1; row 3
// is the first row of the second level, so the tile is (6, 5, 2).
CellChange CellBlock::TileAt(uint64_t ordinal) const {
    const uint64_t row = ordinal / Width();
    return {.x = static_cast<uint16_t>(x0 + ordinal % Width()),
            .y = static_cast<uint16_t>(y0 + row % Height()),
            .z = static_cast<uint16_t>(z0 + row / Height())};
}

CellBoxChanges::CellBoxChanges(const ViewWindow& window, const SideCells& side)
    : window(window), side(side), room(SideCells::kLimit - std::min(side.Count(), SideCells::kLimit)) {
    // Each held cell changed once, and each side cell looked at once, twice over.
    const size_t windowCells = size_t(std::max<int>(window.width, 0)) * size_t(std::max<int>(window.height, 0));
    budget = 2 * (windowCells + SideCells::kLimit);
}

bool CellBoxChanges::Spend() {
    if (budget == 0) return false;
    --budget;
    return true;
}

bool CellBoxChanges::Emit(CellChange change, const CellBlock& box, const std::function<uint32_t(uint64_t)>& valueOf) {
    if (!Spend()) return false;
    change.value = valueOf(box.OrdinalOf(change.x, change.y, change.z));
    changes.push_back(change);
    return true;
}

bool CellBoxChanges::Add(const CellBlock& box, CellChange::Kind kind,
                         const std::function<uint32_t(uint64_t)>& valueOf) {
    const uint64_t cells = box.CellCount();
    // Every tile, while new cells can still be made.
    uint64_t next = 0;
    for (; next < cells && room > 0; ++next) {
        CellChange change = box.TileAt(next);
        change.kind = kind;
        // A tile in the window takes no room. Any other counts as a new side cell, even if the
        // side list already holds it.
        if (!window.Contains(change.x, change.y, change.z)) --room;
        if (!Emit(change, box, valueOf)) return false;
    }
    if (next == cells) return true;
    // Then only the tiles that hold a cell.
    return AddWindowTiles(box, next, kind, valueOf) && AddSideCells(box, next, kind, valueOf);
}

bool CellBoxChanges::AddWindowTiles(const CellBlock& box, uint64_t from, CellChange::Kind kind,
                                    const std::function<uint32_t(uint64_t)>& valueOf) {
    if (window.z < box.z0 || window.z > box.z1) return true;
    for (int dy = 0; dy < window.height; ++dy) {
        const auto y = static_cast<uint16_t>(window.originY + dy);
        if (y < box.y0 || y > box.y1) continue;
        for (int dx = 0; dx < window.width; ++dx) {
            const auto x = static_cast<uint16_t>(window.originX + dx);
            // Ordinals below `from` had their change in the first walk.
            if (x < box.x0 || x > box.x1 || box.OrdinalOf(x, y, window.z) < from) continue;
            if (!Emit({.x = x, .y = y, .z = window.z, .kind = kind}, box, valueOf)) return false;
        }
    }
    return true;
}

bool CellBoxChanges::AddSideCells(const CellBlock& box, uint64_t from, CellChange::Kind kind,
                                  const std::function<uint32_t(uint64_t)>& valueOf) {
    const CellChange first = box.TileAt(from);
    for (size_t position = side.LowerBound(first.x, first.y, first.z); position < side.Count(); ++position) {
        const OffWindowCell& cell = side.At(position);
        if (CellKeyLess(box.x1, box.y1, box.z1, cell.x, cell.y, cell.z)) break;
        // Looking costs budget even when the cell is then skipped: the range between the two
        // corners can also hold cells outside the box's columns.
        if (!Spend()) return false;
        if (!box.Contains(cell.x, cell.y, cell.z) || window.Contains(cell.x, cell.y, cell.z)) continue;
        if (!Emit({.x = cell.x, .y = cell.y, .z = cell.z, .kind = kind}, box, valueOf)) return false;
    }
    return true;
}

}  // namespace orvak::client
