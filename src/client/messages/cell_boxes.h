#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/world/map_cells.h"

// The cells that a box of a map message names. A box may name billions of tiles in a few bytes, and the client can
// hold only its window and a bounded side list; so a box is walked only where a change can land.

namespace orvak::client {

/// A block of tiles from one corner to the other, both inclusive, on one level or several, walked by level, then
/// row, then column.
struct CellBlock {
    uint16_t x0 = 0, y0 = 0, z0 = 0;
    uint16_t x1 = 0, y1 = 0, z1 = 0;

    uint64_t Width() const { return uint64_t{x1} - x0 + 1; }
    uint64_t Height() const { return uint64_t{y1} - y0 + 1; }
    uint64_t CellCount() const { return Width() * Height() * (uint64_t{z1} - z0 + 1); }
    bool Contains(uint16_t x, uint16_t y, uint16_t z) const {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
    }
    /// The place of a tile of the box in the walk, and the tile at a place.
    uint64_t OrdinalOf(uint16_t x, uint16_t y, uint16_t z) const {
        return ((uint64_t(z - z0) * Height()) + uint64_t(y - y0)) * Width() + uint64_t(x - x0);
    }
    CellChange TileAt(uint64_t ordinal) const;
};

/// Gathers the changes of the boxes of one message. The changes of a box are those for the tiles of the window in
/// it, for the side cells in it, and for as many other tiles, first in the walk, as the side list has room to make
/// cells for: no other tile could keep a change. So one message makes at most a change for each cell that the client
/// holds or has room for, whatever its boxes say; a message that walks further than that only repeats itself, and
/// is refused. Holds the window and the side list by reference: both must stay as they are until the changes merge.
class CellBoxChanges {
public:
    CellBoxChanges(const ViewWindow& window, const SideCells& side);

    /// Adds the changes of `box`, of that kind, `valueOf(n)` being the value of its n-th tile in the walk. False, with
    /// nothing more added, once the message has gone beyond what the client holds.
    [[nodiscard]] bool Add(const CellBlock& box, CellChange::Kind kind,
                           const std::function<uint32_t(uint64_t)>& valueOf);

    std::vector<CellChange>& Changes() { return changes; }

private:
    [[nodiscard]] bool Spend();
    [[nodiscard]] bool Emit(CellChange change, const CellBlock& box, const std::function<uint32_t(uint64_t)>& valueOf);
    [[nodiscard]] bool AddWindowTiles(const CellBlock& box, uint64_t from, CellChange::Kind kind,
                                      const std::function<uint32_t(uint64_t)>& valueOf);
    [[nodiscard]] bool AddSideCells(const CellBlock& box, uint64_t from, CellChange::Kind kind,
                                    const std::function<uint32_t(uint64_t)>& valueOf);

    const ViewWindow& window;
    const SideCells& side;
    size_t room;    ///< New side cells that changes may still ask for.
    size_t budget;  ///< Changes and side cells looked at that the message may still spend.
    std::vector<CellChange> changes;
};

}  // namespace orvak::client
