/*
 * Sorts screen objects into grids of cells, a main one for the view and secondary ones keyed by
 * map control id, and answers which objects lie in a cell. A refresh empties the grids, turns
 * screen positions into a range of cells plus a pixel offset, widens a grid where an object needs
 * room, then pads the main grid to the view and fits the map controls to theirs. Grid cells count
 * from zero and the origin marks the view's tile 1,1, so objects left of or below the view get
 * valid indices once the grid has grown. Lookups read only what the last refresh left. The end of
 * the code keeps the list of map controls and its index by id in step.
 */
#include "client/display/list/screen_objects.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

namespace {

/// The appearance that an object of the screen list shows, or null.
const ClientAppearance* ShownLook(const ClientWorld& world, Cid cid) {
    const AppearanceTable& table = world.Appearances();
    switch (cid.kind) {
        case CidKind::kMob:
        case CidKind::kObj: {
            const MovableKind kind = cid.kind == CidKind::kMob ? MovableKind::kMob : MovableKind::kObj;
            const ClientMovable* movable = const_cast<ClientWorld&>(world).GetMovable(kind, cid.index);
            return movable ? table.GetOrFallback(movable->appearance, movable->fallbackAppearance) : nullptr;
        }
        case CidKind::kArea: {
            const ClientArea* area = const_cast<ClientWorld&>(world).GetArea(cid.index);
            return area ? table.GetOrFallback(area->appearance, area->fallbackAppearance) : nullptr;
        }
        // Other kinds have no look here, so Refresh passes over them and they enter no grid.
        default: return nullptr;
    }
}

// Rounds up for sizes of zero or more: 33 pixels over tiles of 32 take 2 tiles. A divisor of zero
// or less gives back `a` and so avoids a division by zero.
int CeilDivide(int a, int b) {
    return b > 0 ? (a + b - 1) / b : a;
}

}  // namespace

// The grid.

void ScreenGrid::Resize(int newWidth, int newHeight, bool keep) {
    if (newWidth == width && newHeight == height) return;
    // Between half and all of the row capacity only the height changes and no cell moves: with 16
    // rows allocated, heights 9 to 16 end here, while 8 reallocates.
    if (newWidth == width && newHeight <= rowCapacity && newHeight * 2 > rowCapacity) {
        height = newHeight;
        return;
    }
    // A height of 15 gives 16 rows and a shift of 4, so cell (2, 3) lies at index 35. Zero is
    // handled apart because it has no power of two.
    const int capacity = newHeight <= 0 ? 0 : static_cast<int>(std::bit_ceil(static_cast<unsigned>(newHeight)));
    const int shift = capacity == 0 ? 0 : std::countr_zero(static_cast<unsigned>(capacity));
    std::vector<ScreenCell> resized(static_cast<size_t>(newWidth) * static_cast<size_t>(capacity));
    if (keep) {
        for (int x = 0; x < std::min(width, newWidth); ++x) {
            for (int y = 0; y < std::min(height, newHeight); ++y) {
                resized[(static_cast<size_t>(x) << shift) + static_cast<size_t>(y)] =
                    std::move(cells[(static_cast<size_t>(x) << rowShift) + static_cast<size_t>(y)]);
            }
        }
    }
    cells = std::move(resized);
    width = newWidth;
    height = newHeight;
    rowCapacity = capacity;
    rowShift = shift;
}

void ScreenGrid::GrowLeft(int columns) {
    Resize(usedWidth + columns, height, true);
    // Runs from the right so that a column is moved before another lands on it. The swap hands
    // over the vectors without copying, and the clear empties the column left behind.
    for (int c = usedWidth - 1 + columns; c >= columns; --c) {
        for (int y = 0; y < usedHeight; ++y) {
            std::swap(*Cell(c, y), *Cell(c - columns, y));
            Cell(c - columns, y)->Clear();
        }
    }
    // The origin moves with the cells, so objects already placed keep their distance from the
    // view's tile 1,1.
    originX += columns;
    usedWidth += columns;
}

void ScreenGrid::GrowDown(int rows) {
    Resize(width, usedHeight + rows, true);
    for (int x = 0; x < usedWidth; ++x) {
        // Runs from the top row for the same reason that GrowLeft runs from the right.
        for (int r = usedHeight - 1 + rows; r >= rows; --r) {
            std::swap(*Cell(x, r), *Cell(x, r - rows));
            Cell(x, r - rows)->Clear();
        }
    }
    originY += rows;
    usedHeight += rows;
}

// The allocation, width and height stay, so that a refresh can refill the same cells. The view and
// shown sizes are not touched either.
void ScreenGrid::ClearCells() {
    for (ScreenCell& cell : cells) cell.Clear();
    usedWidth = usedHeight = originX = originY = rightMargin = topMargin = 0;
}

ScreenCell* ScreenGrid::Cell(int x, int y) {
    return const_cast<ScreenCell*>(std::as_const(*this).Cell(x, y));
}

const ScreenCell* ScreenGrid::Cell(int x, int y) const {
    // Null is given outside the size held, which may be larger than the used extents.
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return &cells[(static_cast<size_t>(x) << rowShift) + static_cast<size_t>(y)];
}

// The map of screen objects.

const ScreenPos* ScreenObjectMap::PositionOf(const ClientWorld& world, Cid cid) {
    const ClientAppearance* look = ShownLook(world, cid);
    return look ? look->screenPos.get() : nullptr;
}

void ScreenObjectMap::ParseScreenPos(std::string_view text, std::shared_ptr<const ScreenPos>& slot) {
    slot.reset();
    if (text.empty()) return;
    if (std::optional<ScreenPos> read = ReadScreenPos(text)) {
        slot = std::make_shared<const ScreenPos>(std::move(*read));
        return;
    }
    // A text is remembered only when `warn` returns true; after a false it is offered again the
    // next time it arrives.
    if (warn && !warned.contains(text) && warn(text)) warned.emplace(text);
}

// Creates the named grid on first use. SizeControls drops it again if nothing was placed in it.
ScreenGrid* ScreenObjectMap::GridFor(const std::string& map) {
    if (map.empty()) return &main;
    std::unique_ptr<ScreenGrid>& grid = secondary[map];
    if (!grid) grid = std::make_unique<ScreenGrid>();
    return grid.get();
}

void ScreenObjectMap::Refresh(const ClientWorld& world, MapControls& controls, int viewWidth, int viewHeight,
                              bool fixedView, const ExpandObject& expand) {
    // Set before any placement, because Place measures far edges and centres from the main view,
    // for secondary grids too.
    main.viewWidth = viewWidth;
    main.viewHeight = viewHeight;
    main.ClearCells();
    for (auto& [id, grid] : secondary) grid->ClearCells();
    tileWidth = world.geometry.iconWidth;
    tileHeight = world.geometry.iconHeight;
    for (const Cid cid : world.lists.screen) {
        if (const ScreenPos* pos = PositionOf(world, cid)) Place(world, cid, *pos, expand);
    }
    FinishMainGrid(fixedView);
    SizeControls(controls);
    // Stored last, since FinishMainGrid compares the new value with the old one.
    lastFixedView = fixedView;
}

void ScreenObjectMap::Place(const ClientWorld& world, Cid cid, const ScreenPos& record, const ExpandObject& expand) {
    if (record.x1 == ScreenPos::kUnset || record.y1 == ScreenPos::kUnset) return;
    ScreenGrid& grid = *GridFor(record.map);
    const int vw = main.viewWidth, vh = main.viewHeight;
    const uint16_t f = record.flags;
    // Positions count from 1 and cells from 0. In a view 15 wide with the origin at 0, a far x1 of
    // 0 becomes 0 - 1 + 15 = 14, the last column, and a centred x1 of 1 becomes 0 + 7, the middle
    // one.
    int x1 = record.x1 - 1 + grid.originX, y1 = record.y1 - 1 + grid.originY;
    int x2 = record.x2 == ScreenPos::kUnset ? x1 : record.x2 - 1 + grid.originX;
    int y2 = record.y2 == ScreenPos::kUnset ? y1 : record.y2 - 1 + grid.originY;
    int pixelX = record.px1, pixelY = record.py1;
    // Far edges and centres are counted from the view.
    if ((f & kFarX1) && !(f & kFractionX1)) x1 += vw;
    if ((f & kFarY1) && !(f & kFractionY1)) y1 += vh;
    if ((f & kFarX2) && !(f & kFractionX2)) x2 += vw;
    if ((f & kFarY2) && !(f & kFractionY2)) y2 += vh;
    if (f & kCentredX1) x1 += (vw - 1) / 2;
    if (f & kCentredY1) y1 += (vh - 1) / 2;
    if (f & kCentredX2) x2 += (vw - 1) / 2;
    if (f & kCentredY2) y2 += (vh - 1) / 2;
    // A view of even width has no middle column: the centre lies half a tile on.
    if ((f & (kCentredX1 | kCentredX2)) && vw % 2 == 0) pixelX += tileWidth >> 1;
    if ((f & (kCentredY1 | kCentredY2)) && vh % 2 == 0) pixelY += tileHeight >> 1;
    // An object anchored by a fraction stands at the origin, its tile offset turned into pixels.
    if (f & kFractionX1) {
        pixelX += (x1 - grid.originX) * tileWidth;
        // The far corner shifts by the same amount to keep the object's span, so this must come
        // before x1 is overwritten.
        x2 += grid.originX - x1;
        x1 = grid.originX;
    }
    if (f & kFractionY1) {
        pixelY += (y1 - grid.originY) * tileHeight;
        y2 += grid.originY - y1;
        y1 = grid.originY;
    }
    // The growth and the loop below rely on x1 and y1 being the lower corner.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (record.fx1 != 0 && !(f & kFractionX1)) {
        // The fraction is taken of the view less one tile: 0.5 in a view of 15 tiles of 32 pixels
        // gives 14 * 0.5 * 32 = 224 pixels.
        pixelX += static_cast<int16_t>(static_cast<float>(vw - 1) * record.fx1 * static_cast<float>(tileWidth));
    }
    if (record.fy1 != 0 && !(f & kFractionY1)) {
        pixelY += static_cast<int16_t>(static_cast<float>(vh - 1) * record.fy1 * static_cast<float>(tileHeight));
    }

    // An object from -2 to 0 adds two columns and then covers 0 to 2. x2 must be corrected while
    // x1 still holds the negative value.
    if (x1 < 0) {
        grid.GrowLeft(-x1);
        x2 -= x1;
        x1 = 0;
        grid.shownWidth = grid.usedWidth;
        if (&grid == &main) changed = true;
    }
    if (y1 < 0) {
        grid.GrowDown(-y1);
        y2 -= y1;
        y1 = 0;
        grid.shownHeight = grid.usedHeight;
        if (&grid == &main) changed = true;
    }
    int needWidth = x2 + 1, needHeight = y2 + 1;
    // With icons of their own size, a large icon reaches over more cells than its screen_loc names.
    if (!(world.geometry.format & TileGeometry::kNotNativeSize) && expand) {
        std::vector<AtomIcon> icons;
        expand(cid, icons);
        for (const AtomIcon& icon : icons) {
            // An icon 96 pixels wide on tiles of 32 needs columns up to x2 + 2, hence a width of
            // x2 + 3. Only the extents grow; the object is still entered just in the cells from x1
            // to x2.
            if (icon.icon_width > tileWidth)
                needWidth = std::max(needWidth, x2 + CeilDivide(icon.icon_width, tileWidth));
            if (icon.icon_height > tileHeight) {
                needHeight = std::max(needHeight, y2 + CeilDivide(icon.icon_height, tileHeight));
            }
        }
    }
    if (needWidth > grid.usedWidth || needHeight > grid.usedHeight) {
        grid.usedWidth = std::max(grid.usedWidth, needWidth);
        grid.usedHeight = std::max(grid.usedHeight, needHeight);
        // Taking the larger of held and used sizes means that this step never shrinks the grid.
        grid.Resize(std::max(grid.width, grid.usedWidth), std::max(grid.height, grid.usedHeight), true);
        grid.shownWidth = grid.usedWidth;
        grid.shownHeight = grid.usedHeight;
        if (&grid == &main) changed = true;
    }
    for (int x = x1; x <= x2; ++x) {
        for (int y = y1; y <= y2; ++y) {
            ScreenCell* cell = grid.Cell(x, y);
            if (!cell) continue;
            // The three vectors grow together, as one index reads them all. A negative offset
            // wraps: -8 is stored as 65528, which is -8 again as a signed 16-bit value.
            cell->cids.push_back(cid);
            cell->xs.push_back(static_cast<uint16_t>(pixelX));
            cell->ys.push_back(static_cast<uint16_t>(pixelY));
        }
    }
}

void ScreenObjectMap::FinishMainGrid(bool fixedView) {
    // The main grid covers the whole view even without objects. With one column used left of a
    // view of 15 and two right of it, the origin is 1, the used width 18 and the right margin 2.
    main.usedWidth = std::max(main.usedWidth, main.originX + main.viewWidth);
    main.usedHeight = std::max(main.usedHeight, main.originY + main.viewHeight);
    main.rightMargin = std::max(main.rightMargin, main.usedWidth - main.originX - main.viewWidth);
    main.topMargin = std::max(main.topMargin, main.usedHeight - main.originY - main.viewHeight);
    if (main.usedWidth != lastUsedWidth || main.usedHeight != lastUsedHeight || fixedView != lastFixedView) {
        lastUsedWidth = main.usedWidth;
        lastUsedHeight = main.usedHeight;
        main.Resize(std::max(main.width, main.usedWidth), std::max(main.height, main.usedHeight), true);
        changed = true;
    }
}

void ScreenObjectMap::SizeControls(MapControls& controls) {
    for (auto grid = secondary.begin(); grid != secondary.end();) {
        const ScreenGrid& cells = *grid->second;
        MapControl* control = controls.Find(grid->first);
        const auto box = [&cells, &controls](MapControl& target) {
            const uint16_t top = static_cast<uint16_t>(cells.usedHeight),
                           right = static_cast<uint16_t>(cells.usedWidth);
            // An unchanged box returns early, so BoxesChanged is called only for a real change.
            if (target.left == 0 && target.top == top && target.right == right && target.bottom == 0) return;
            target.left = 0;
            target.top = top;
            target.right = right;
            target.bottom = 0;
            controls.BoxesChanged();
        };
        // An existing control is sized even for an empty grid, which sets its box to zero before
        // the grid is erased. A missing control is added only for a grid in use.
        if (control) box(*control);
        if (cells.usedWidth == 0) {
            grid = secondary.erase(grid);
            continue;
        }
        if (!control) box(controls.Add(grid->first));
        ++grid;
    }
}

void ScreenObjectMap::GetScreenObjectsAt(std::string_view mapId, int x, int y, std::vector<Cid>& cids,
                                         std::vector<uint16_t>* xs, std::vector<uint16_t>* ys) const {
    const ScreenGrid* grid = &main;
    if (!mapId.empty()) {
        const auto found = secondary.find(std::string(mapId));
        if (found == secondary.end()) return;
        grid = found->second.get();
    }
    if (x < 0 || y < 0 || x >= grid->usedWidth || y >= grid->usedHeight) return;
    const ScreenCell* cell = grid->Cell(x, y);
    if (!cell) return;
    // Walks backwards to give the last placed first. Results are appended, so whatever the
    // caller's vectors held stays.
    for (size_t i = cell->cids.size(); i-- > 0;) {
        cids.push_back(cell->cids[i]);
        if (xs) xs->push_back(cell->xs[i]);
        if (ys) ys->push_back(cell->ys[i]);
    }
}

void ScreenObjectMap::Clear() {
    warned.clear();
    secondary.clear();
    main.ClearCells();
    main.viewWidth = main.viewHeight = main.shownWidth = main.shownHeight = 0;
    // Zeroed so that the next refresh with a view of any size counts as a change.
    lastUsedWidth = lastUsedHeight = 0;
}

// The secondary map controls.

MapControl* MapControls::Find(std::string_view id) const {
    if (id.empty()) return nullptr;
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

MapControl& MapControls::Add(std::string_view id) {
    auto control = std::make_unique<MapControl>();
    control->id = std::string(id);
    // New controls go to the front. The list holds pointers, so shifting it leaves the controls
    // where they are and the addresses in `byId` stay valid.
    controls.insert(controls.begin(), std::move(control));
    MapControl& added = *controls.front();
    // With an id already present, lookups now find the new control, while the older one stays in
    // the list until Remove or Clear.
    byId.insert_or_assign(added.id, &added);
    BoxesChanged();
    return added;
}

void MapControls::Remove(std::string_view id) {
    const auto found = byId.find(id);
    if (found == byId.end()) return;
    // The index holds a plain pointer, so its entry goes before the control is destroyed.
    byId.erase(found);
    // Takes out every control whose id matches regardless of case, including older ones that Add
    // replaced in the index.
    std::erase_if(controls, [id](const auto& control) { return EqualsNoCase(control->id, id); });
    BoxesChanged();
}

void MapControls::Clear() {
    byId.clear();
    controls.clear();
    BoxesChanged();
}

}  // namespace orvak::client
