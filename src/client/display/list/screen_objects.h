#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/map_icons.h"
#include "client/display/list/map_controls.h"
#include "client/world/client_world.h"
#include "client/world/screen_pos.h"
#include "utils/containers/cid.h"

// Screen objects: atoms whose look has a screen_loc are drawn over the view (or over the map control that the
// screen_loc names) in a grid of cells, not on the map. Each refresh places every object of the screen list into the
// cells of its grid; the display then reads the cells tile by tile.

namespace orvak::client {

/// The screen objects of one cell, in the order of their placement, each with its pixel offset in the cell.
struct ScreenCell {
    std::vector<Cid> cids;
    std::vector<uint16_t> xs, ys;

    void Clear() {
        cids.clear();
        xs.clear();
        ys.clear();
    }
};

/// A grid of cells, column by column, whose rows per column are a power of two so that a cell is found by a shift.
class ScreenGrid {
public:
    /// Changes the cells held; with `keep` the cells that both sizes share stay.
    void Resize(int width, int height, bool keep);
    /// Adds columns on the left, moving every cell right, and moves the origin with them.
    void GrowLeft(int columns);
    void GrowDown(int rows);
    /// Empties every cell and forgets the extents, origin and margins.
    void ClearCells();
    ScreenCell* Cell(int x, int y);
    const ScreenCell* Cell(int x, int y) const;

    int width = 0, height = 0;
    int usedWidth = 0, usedHeight = 0;
    int originX = 0, originY = 0;  ///< The cell of the view's tile 1,1.
    int rightMargin = 0, topMargin = 0;
    int viewWidth = 0, viewHeight = 0;
    int shownWidth = 0, shownHeight = 0;

private:
    int rowCapacity = 0;
    int rowShift = 0;
    std::vector<ScreenCell> cells;
};

/// The client's screen objects in their grids. Client thread only.
class ScreenObjectMap {
public:
    /// The icons of an object as the map would draw them, to find those wider or taller than a tile.
    using ExpandObject = std::function<void(Cid, std::vector<AtomIcon>&)>;

    /// Places every screen object anew for a view of that size in tiles; `fixedView` tells that the interface set
    /// the view's size. Creates and sizes the secondary map controls that screen objects name, and drops the grids
    /// that are left empty.
    void Refresh(const ClientWorld& world, MapControls& controls, int viewWidth, int viewHeight, bool fixedView,
                 const ExpandObject& expand);
    /// Appends the objects of the cell of the main grid (empty `mapId`) or of the named grid, the last placed first;
    /// nothing outside the grid's used extents.
    void GetScreenObjectsAt(std::string_view mapId, int x, int y, std::vector<Cid>& cids, std::vector<uint16_t>* xs,
                            std::vector<uint16_t>* ys) const;
    /// Forgets every grid but the main one, which is emptied.
    void Clear();

    const ScreenGrid& MainGrid() const { return main; }
    /// Whether the main grid's size or placement changed since the last call.
    bool TakeChanged() { return std::exchange(changed, false); }
    /// The screen position of an object's look; null when it has none.
    static const ScreenPos* PositionOf(const ClientWorld& world, Cid cid);
    /// Reads the screen_loc of a look that arrives into its screen position; an empty text leaves it none, and so does
    /// one that cannot be read, which is reported.
    void ParseScreenPos(std::string_view text, std::shared_ptr<const ScreenPos>& slot);

    /// Told of an invalid screen_loc that it was not told of yet; true when it reported it, so that the text is not
    /// reported again until the screens are cleared. Nothing by default.
    std::function<bool(std::string_view)> warn;

private:
    ScreenGrid* GridFor(const std::string& map);
    void Place(const ClientWorld& world, Cid cid, const ScreenPos& pos, const ExpandObject& expand);
    void FinishMainGrid(bool fixedView);
    void SizeControls(MapControls& controls);

    ScreenGrid main;
    /// Keyed by the map control's id.
    std::map<std::string, std::unique_ptr<ScreenGrid>> secondary;
    /// The invalid screen_loc texts that were reported.
    std::set<std::string, std::less<>> warned;
    int lastUsedWidth = 0, lastUsedHeight = 0;
    bool lastFixedView = false;
    bool changed = false;
    uint16_t tileWidth = 32, tileHeight = 32;
};

}  // namespace orvak::client
