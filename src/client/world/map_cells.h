#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "client/world/client_records.h"

// The client's map: one cell per tile that it knows. The tiles of the view window (the rectangle that the world sends,
// on one level) lie in a dense grid found by coordinates; tiles outside it that still hold something lie in a sorted
// side list. `ClientWorld` owns the one `MapCells`; a cell pointer is good until the window moves or is resized, or
// the side list changes, so hold coordinates across messages.

namespace orvak::client {

/// One movable entered in a cell whose tile its box reaches into.
struct CoveringEntry {
    MovableKind kind = MovableKind::kObj;
    uint32_t index = kNoClientId;
    friend bool operator==(CoveringEntry, CoveringEntry) = default;
};

enum class CellFlag : uint8_t {
    kNamedByChanges = 0x1,  ///< Set and cleared by the cell changes of messages 201 to 203.
    kFromWindow = 0x2,
};
using CellFlags = Flags<CellFlag>;

struct MapCell {
    uint32_t area = kNoClientId;
    uint32_t appearanceList = kNoClientId;
    uint32_t flick = kNoClientId;
    uint32_t turf = kNoClientId;
    uint32_t turfFallback = kNoClientId;  ///< Shown while `turf` is a placeholder.
    std::vector<CoveringEntry> covering;
    AnimationChain animation;
    float iconStartTime = 0;  ///< When the turf's icon or icon state last changed.
    std::vector<ServerRef> visContents;
    CellFlags cellFlags;
    uint8_t spareByte = 0;
    uint32_t visReferences = 0;  ///< How many `vis_contents` lists of other atoms hold this turf.
    std::vector<uint32_t> objs;
    std::vector<uint32_t> mobs;
    std::vector<uint32_t> effects;
    uint32_t imageHead = kNoClientId;

    /// Back to an unknown tile.
    void Reset() { *this = MapCell(); }
    bool HoldsContents() const { return !visContents.empty() || visReferences != 0; }
};

/// A tile outside the window.
struct OffWindowCell : MapCell {
    enum Flag : uint32_t { kDiscardable = 0x1 };  ///< To be dropped once its flick ends.

    uint16_t x = 0, y = 0, z = 0;
    uint32_t sideFlags = 0;

    bool IsEmpty() const {
        return cellFlags.IsEmpty() && visReferences == 0 && objs.empty() && mobs.empty() && effects.empty() &&
               visContents.empty();
    }
};

/// One change of a cell that messages 201 to 203 name by box.
struct CellChange {
    enum Kind : uint8_t { kTurf = 0, kArea = 1, kSetFlags = 2, kClearFlags = 3 };

    uint16_t x = 0, y = 0, z = 0;
    Kind kind = kTurf;
    uint32_t value = 0;
};

/// The view window: where it lies and what it holds.
struct ViewWindow {
    uint16_t originX = 1, originY = 1, z = 1;
    int16_t width = 0, height = 0;

    bool Contains(uint16_t x, uint16_t y, uint16_t level) const {
        return level == z && static_cast<uint16_t>(x - originX) < static_cast<uint16_t>(width) &&
               static_cast<uint16_t>(y - originY) < static_cast<uint16_t>(height);
    }
};

/// The dense storage of the window: one column per x, the cells of a column contiguous, each column padded to a
/// power of two so that finding a cell takes a shift.
class MapCellGrid {
public:
    uint16_t Width() const { return width; }
    uint16_t Height() const { return height; }
    uint16_t RowsPerColumn() const { return rowsPerColumn; }
    uint8_t Shift() const { return shift; }
    size_t IndexOf(uint16_t dx, uint16_t dy) const { return (size_t{dx} << shift) + dy; }
    MapCell& At(uint16_t dx, uint16_t dy) { return cells[IndexOf(dx, dy)]; }
    const MapCell& At(uint16_t dx, uint16_t dy) const { return cells[IndexOf(dx, dy)]; }

    /// A height that stays within the padding keeps the cells; any other change rebuilds the storage and, with
    /// `keep`, copies the cells that both sizes share.
    void Resize(uint16_t newWidth, uint16_t newHeight, bool keep);

    template <typename Visit>
    void ForEach(Visit&& visit) {
        for (uint16_t dx = 0; dx < width; ++dx) {
            for (uint16_t dy = 0; dy < height; ++dy) visit(At(dx, dy), dx, dy);
        }
    }

private:
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t rowsPerColumn = 0;
    uint8_t shift = 0;
    std::vector<MapCell> cells;
};

/// The tiles outside the window that still hold something, sorted by z, then y, then x.
class SideCells {
public:
    /// Side cells beyond this many are refused: the list keeps a 16-bit count, and a world never leaves so many
    /// behind the player.
    static constexpr size_t kLimit = 0xFFFF;

    OffWindowCell* Find(uint16_t x, uint16_t y, uint16_t z) const;
    /// Null when the list is full.
    OffWindowCell* FindOrAdd(uint16_t x, uint16_t y, uint16_t z, bool* added = nullptr);
    /// Removes the cell when it is empty and plays no flick; a cell that plays one is marked discardable.
    bool RemoveIfEmpty(size_t position) { return RemoveIfEmpty(position, false); }
    /// Removes every empty cell, but keeps those whose turf still animates, so that the animation can come back
    /// into the window with its tile.
    size_t Compact();
    bool Drop(uint16_t x, uint16_t y, uint16_t z);
    void Clear() { cells.clear(); }

    size_t Count() const { return cells.size(); }
    OffWindowCell& operator[](size_t position) { return *cells[position]; }
    const OffWindowCell& At(size_t position) const { return *cells[position]; }
    /// The position of the first cell at or after the tile in the list's order.
    size_t LowerBound(uint16_t x, uint16_t y, uint16_t z) const;
    /// Merges `changes`, sorted, into the list: a change for a tile that has a side cell is applied to it, and one
    /// new cell is made for each other tile, from the first change for it.
    template <typename Apply>
    void MergeChanges(std::span<CellChange> changes, Apply&& apply);

private:
    bool RemoveIfEmpty(size_t position, bool keepAnimated);

    std::vector<std::unique_ptr<OffWindowCell>> cells;
};

/// Orders changes by z, then y, then x, keeping equal ones in their order.
void SortCellChanges(std::span<CellChange> changes);
bool CellKeyLess(uint16_t ax, uint16_t ay, uint16_t az, uint16_t bx, uint16_t by, uint16_t bz);

template <typename Apply>
void SideCells::MergeChanges(std::span<CellChange> changes, Apply&& apply) {
    SortCellChanges(changes);
    std::vector<std::unique_ptr<OffWindowCell>> merged;
    merged.reserve(cells.size() + changes.size());
    size_t old = 0;
    for (const CellChange& change : changes) {
        while (old < cells.size() &&
               CellKeyLess(cells[old]->x, cells[old]->y, cells[old]->z, change.x, change.y, change.z)) {
            merged.push_back(std::move(cells[old++]));
        }
        if (old < cells.size() && cells[old]->x == change.x && cells[old]->y == change.y && cells[old]->z == change.z) {
            apply(*cells[old], change);
            continue;
        }
        if (!merged.empty() && merged.back()->x == change.x && merged.back()->y == change.y &&
            merged.back()->z == change.z) {
            continue;
        }
        if (merged.size() + (cells.size() - old) >= kLimit) continue;
        auto cell = std::make_unique<OffWindowCell>();
        cell->x = change.x;
        cell->y = change.y;
        cell->z = change.z;
        apply(*cell, change);
        merged.push_back(std::move(cell));
    }
    while (old < cells.size()) merged.push_back(std::move(cells[old++]));
    cells = std::move(merged);
}

}  // namespace orvak::client
