#include "client/world/client_world.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

// The map cells of the client's world: the window and its side cells, the cell changes of the box messages, and the
// spatial index that finds a movable from every tile that its box reaches into.

namespace orvak::client {

namespace {

/// Rounds towards minus infinity, as tile numbers of boxes that reach off the map's west or south edge need.
int FloorDivide(int value, int divisor) {
    const int quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

/// Puts every movable of `list` after the one that its link names, when that one is in the list; the rest keep their
/// order. Each movable's back link must be current.
void OrderByLinks(std::vector<uint32_t>& list, IdTable<ClientMovable>& table) {
    if (list.size() < 2) return;
    std::vector<uint32_t> members(list);
    std::ranges::sort(members);
    std::vector<bool> placed(members.size());
    auto slotOf = [&](uint32_t index) -> ptrdiff_t {
        auto found = std::ranges::lower_bound(members, index);
        return found != members.end() && *found == index ? found - members.begin() : -1;
    };
    bool anyTie = false;
    for (uint32_t index : list) {
        const ClientMovable* movable = table.Get(index);
        if (movable && movable->link != index && slotOf(movable->link) >= 0) anyTie = true;
    }
    if (!anyTie) return;
    std::vector<uint32_t> ordered;
    ordered.reserve(list.size());
    for (uint32_t index : list) {
        const ClientMovable* movable = table.Get(index);
        if (movable && movable->link != index && slotOf(movable->link) >= 0) continue;
        // A chain: this one, then what is tied to it, and so on.
        for (ptrdiff_t slot = slotOf(index); slot >= 0 && !placed[slot];) {
            placed[slot] = true;
            ordered.push_back(members[slot]);
            const ClientMovable* current = table.Get(members[slot]);
            slot = current ? slotOf(current->backLink) : -1;
        }
    }
    // What a cycle of links kept out keeps its order, at the end.
    for (uint32_t index : list) {
        const ptrdiff_t slot = slotOf(index);
        if (slot >= 0 && !placed[slot]) {
            placed[slot] = true;
            ordered.push_back(index);
        }
    }
    list = std::move(ordered);
}

}  // namespace

MapCell* ClientWorld::GetMapCell(uint16_t x, uint16_t y, uint16_t z) {
    if (window.Contains(x, y, z)) {
        const auto dx = static_cast<uint16_t>(x - window.originX), dy = static_cast<uint16_t>(y - window.originY);
        if (dx < grid.Width() && dy < grid.Height()) return &grid.At(dx, dy);
        return nullptr;
    }
    return side.Find(x, y, z);
}

std::optional<std::array<uint16_t, 3>> ClientWorld::TileOfMapIndex(uint32_t index) const {
    if (mapWidth == 0 || mapHeight == 0) return std::nullopt;
    const uint32_t width = mapWidth, height = mapHeight;
    return std::array{static_cast<uint16_t>(index % width), static_cast<uint16_t>(index / width % height),
                      static_cast<uint16_t>(index / width / height)};
}

MapCell* ClientWorld::CellAtMapIndex(uint32_t index, bool add) {
    const std::optional<std::array<uint16_t, 3>> tile = TileOfMapIndex(index);
    if (!tile) return nullptr;
    const auto [x, y, z] = *tile;
    return add ? FindOrAddMapCell(x, y, z) : GetMapCell(x, y, z);
}

MapCell* ClientWorld::FindOrAddMapCell(uint16_t x, uint16_t y, uint16_t z) {
    if (MapCell* cell = GetMapCell(x, y, z)) return cell;
    if (window.Contains(x, y, z)) return nullptr;
    bool added = false;
    OffWindowCell* cell = side.FindOrAdd(x, y, z, &added);
    if (added) mapChanged = true;
    return cell;
}

void ClientWorld::SetTurf(MapCell& cell, uint32_t appearance) {
    if (tick == 0) {
        cell.turfFallback = kNoClientId;
    } else if (appearances.IsDefined(cell.turf)) {
        cell.turfFallback = cell.turf;
    }
    cell.turf = appearance;
    ReferenceAppearance(appearance);
}

void ClientWorld::ApplyCellChange(MapCell& cell, const CellChange& change) {
    switch (change.kind) {
        case CellChange::kTurf:
            if (change.value != cell.turf) RestartAnimationIfChanged(cell.turf, change.value, cell.iconStartTime);
            if (tick == 0) {
                cell.turfFallback = kNoClientId;
            } else if (appearances.IsDefined(change.value)) {
                cell.turfFallback = change.value;
            }
            cell.cellFlags.Set(CellFlag::kNamedByChanges);
            cell.turf = change.value;
            ReferenceAppearance(change.value);
            return;
        case CellChange::kArea:
            cell.area = change.value;
            cell.cellFlags.Set(CellFlag::kNamedByChanges);
            return;
        case CellChange::kSetFlags: cell.cellFlags |= CellFlags::FromBits(static_cast<uint8_t>(change.value)); return;
        case CellChange::kClearFlags:
            cell.cellFlags.Clear(CellFlags::FromBits(static_cast<uint8_t>(change.value)));
            return;
    }
}

void ClientWorld::MergeCellChanges(std::span<CellChange> changes) {
    // Those inside the window go to the window at once; the rest to the side list in one merge.
    auto outside = std::stable_partition(changes.begin(), changes.end(), [this](const CellChange& change) {
        return window.Contains(change.x, change.y, change.z);
    });
    for (auto change = changes.begin(); change != outside; ++change) {
        if (MapCell* cell = GetMapCell(change->x, change->y, change->z)) ApplyCellChange(*cell, *change);
    }
    std::span<CellChange> rest(outside, changes.end());
    if (rest.empty()) return;
    side.MergeChanges(rest, [this](OffWindowCell& cell, const CellChange& change) { ApplyCellChange(cell, change); });
    mapChanged = true;
}

// The window.

void ClientWorld::ResizeWindowStorage(uint16_t width, uint16_t height, bool keep) {
    grid.Resize(width, height, keep);
    window.width = static_cast<int16_t>(width);
    window.height = static_cast<int16_t>(height);
}

void ClientWorld::SaveCellToSide(MapCell& cell, uint16_t x, uint16_t y, uint16_t z) {
    bool imagesKept = false;
    if (cell.HoldsContents()) {
        if (OffWindowCell* kept = side.FindOrAdd(x, y, z)) {
            kept->visContents = std::move(cell.visContents);
            kept->visReferences = cell.visReferences;
            kept->turf = cell.turf;
            kept->turfFallback = cell.turfFallback;
            kept->area = cell.area;
            kept->imageHead = cell.imageHead;
            kept->cellFlags.Set(CellFlag::kFromWindow);
            imagesKept = true;
        }
    }
    // Images of a tile that the client no longer holds wait until it comes back.
    if (!imagesKept) ParkImagesOf(cell.imageHead);
    cell.Reset();
}

void ClientWorld::SaveWindowToSide(uint16_t originX, uint16_t originY, uint16_t z) {
    grid.ForEach([&](MapCell& cell, uint16_t dx, uint16_t dy) {
        SaveCellToSide(cell, static_cast<uint16_t>(originX + dx), static_cast<uint16_t>(originY + dy), z);
    });
}

void ClientWorld::StashWindow() {
    SaveWindowToSide(window.originX, window.originY, window.z);
}

void ClientWorld::MoveViewWindow(uint16_t x, uint16_t y, uint16_t z) {
    const ViewWindow old = window;
    const int shiftX = static_cast<int16_t>(x - old.originX), shiftY = static_cast<int16_t>(y - old.originY);
    if (z != old.z || std::abs(shiftX) >= grid.Width() || std::abs(shiftY) >= grid.Height()) {
        if (z != old.z) flicks.ClearWindowFlicks(*this);
        SaveWindowToSide(old.originX, old.originY, old.z);
        if (z != old.z) {
            grid.ForEach([](MapCell& cell, uint16_t, uint16_t) { cell.iconStartTime = 0; });
            missiles.clear();
            ResetMovableMotion();
        }
    } else if (shiftX != 0 || shiftY != 0) {
        // A shift by less than the window: every cell that stays in view moves to its new place, the rest go aside.
        MapCellGrid before = std::move(grid);
        grid = MapCellGrid();
        grid.Resize(before.Width(), before.Height(), false);
        before.ForEach([&](MapCell& cell, uint16_t dx, uint16_t dy) {
            const int nx = dx - shiftX, ny = dy - shiftY;
            if (nx >= 0 && ny >= 0 && nx < grid.Width() && ny < grid.Height()) {
                grid.At(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny)) = std::move(cell);
            } else {
                SaveCellToSide(cell, static_cast<uint16_t>(old.originX + dx), static_cast<uint16_t>(old.originY + dy),
                               old.z);
            }
        });
    }
    window.originX = x;
    window.originY = y;
    window.z = z;
}

void ClientWorld::MergeSideCellsIntoWindow() {
    for (size_t position = 0; position < side.Count(); ++position) {
        OffWindowCell& kept = side[position];
        if (!window.Contains(kept.x, kept.y, kept.z) || (!kept.HoldsContents() && !kept.animation)) continue;
        MapCell* cell = GetMapCell(kept.x, kept.y, kept.z);
        if (!cell) continue;
        if (kept.HoldsContents()) {
            cell->visContents = std::move(kept.visContents);
            cell->visReferences = std::exchange(kept.visReferences, 0);
            kept.visContents.clear();
        }
        // An animation that the window's tile already plays is the newer one.
        if (!cell->animation) cell->animation = std::move(kept.animation);
        kept.animation.reset();
        kept.cellFlags.Clear(CellFlag::kFromWindow);
    }
    side.Compact();
}

void ClientWorld::ClearView() {
    ClearSpatialIndex();
    StashWindow();
    viewChanged = true;
    window.originX = window.originY = 32767;
}

// The spatial index.

bool ClientWorld::CoveredTiles(const ClientMovable& movable, TileRange& range) const {
    if (!movable.OnMap() || mapWidth == 0 || mapHeight == 0 || movable.boundWidth < 1) return false;
    const int width = geometry.iconWidth, height = geometry.tileHeight;
    const int left = movable.x * width + movable.boundX + movable.stepX;
    const int bottom = movable.y * height + movable.boundY + movable.stepY;
    const int right = left + movable.boundWidth;
    const int top = bottom + std::max<int>(movable.boundHeight, 1);
    auto clampX = [&](int column) { return std::clamp(column, 0, mapWidth - 1); };
    auto clampY = [&](int row) { return std::clamp(row, 0, mapHeight - 1); };
    range = {clampX(FloorDivide(left, width)), clampX(FloorDivide(right - 1, width)),
             clampY(FloorDivide(bottom, height)), clampY(FloorDivide(top - 1, height))};
    return true;
}

void ClientWorld::CoverTiles(const ClientMovable& movable, CoveringEntry entry) {
    TileRange range{};
    if (!CoveredTiles(movable, range)) return;
    for (int column = range.firstX; column <= range.lastX; ++column) {
        for (int row = range.firstY; row <= range.lastY; ++row) {
            if (column == movable.x && row == movable.y) continue;
            MapCell* cell = GetMapCell(static_cast<uint16_t>(column), static_cast<uint16_t>(row), movable.z);
            if (cell) cell->covering.push_back(entry);
        }
    }
}

void ClientWorld::PlaceMovable(MovableKind kind, uint32_t index) {
    ClientMovable* movable = GetMovable(kind, index);
    if (!movable || movable->coveringSlot != kNotCovering) return;
    const CoveringEntry entry{kind, index};
    movable->coveringSlot = static_cast<uint32_t>(coveringIndex.size());
    coveringIndex.push_back(entry);
    CoverTiles(*movable, entry);
}

void ClientWorld::UnplaceMovable(MovableKind kind, uint32_t index) {
    ClientMovable* movable = GetMovable(kind, index);
    if (!movable || movable->coveringSlot == kNotCovering) return;
    const CoveringEntry entry{kind, index};
    TileRange range{};
    if (CoveredTiles(*movable, range)) {
        for (int column = range.firstX; column <= range.lastX; ++column) {
            for (int row = range.firstY; row <= range.lastY; ++row) {
                MapCell* cell = GetMapCell(static_cast<uint16_t>(column), static_cast<uint16_t>(row), movable->z);
                if (!cell) continue;
                auto found = std::ranges::find(cell->covering, entry);
                if (found != cell->covering.end()) cell->covering.erase(found);
            }
        }
    }
    // The last entry of the index takes the place of the one that leaves.
    const uint32_t slot = std::exchange(movable->coveringSlot, kNotCovering);
    const CoveringEntry last = coveringIndex.back();
    coveringIndex[slot] = last;
    coveringIndex.pop_back();
    if (slot < coveringIndex.size()) GetMovable(last.kind, last.index)->coveringSlot = slot;
}

void ClientWorld::ForgetCoveringIndex() {
    // Movables outlive the index when a session ends, so each lets go of its place in it.
    for (const CoveringEntry entry : coveringIndex) {
        if (ClientMovable* movable = GetMovable(entry.kind, entry.index)) movable->coveringSlot = kNotCovering;
    }
    coveringIndex.clear();
}

void ClientWorld::ClearSpatialIndex() {
    grid.ForEach([](MapCell& cell, uint16_t, uint16_t) { cell.covering.clear(); });
    for (size_t position = 0; position < side.Count(); ++position) side[position].covering.clear();
}

void ClientWorld::RebuildCoveringEntries() {
    if (mapWidth == 0 || mapHeight == 0) return;
    for (const CoveringEntry entry : coveringIndex) {
        if (const ClientMovable* movable = GetMovable(entry.kind, entry.index)) CoverTiles(*movable, entry);
    }
}

void ClientWorld::RebuildCellLists(MovableKind kind) {
    auto listOf = [kind](MapCell& cell) -> std::vector<uint32_t>& {
        return kind == MovableKind::kMob ? cell.mobs : cell.objs;
    };
    grid.ForEach([&](MapCell& cell, uint16_t, uint16_t) { listOf(cell).clear(); });
    for (size_t position = 0; position < side.Count(); ++position) listOf(side[position]).clear();
    IdTable<ClientMovable>& table = Movables(kind);
    table.ForEach([](ClientMovable& movable) { movable.backLink = kNoClientId; });
    table.ForEach([&](ClientMovable& movable) {
        if (movable.link == kNoClientId || movable.link == movable.index) return;
        if (ClientMovable* leader = table.Get(movable.link)) leader->backLink = movable.index;
    });
    // Side cells are held by pointer, so adding one leaves the others where they are.
    std::vector<MapCell*> touched;
    table.ForEach([&](ClientMovable& movable) {
        if (!movable.OnMap()) return;
        MapCell* cell = FindOrAddMapCell(movable.x, movable.y, movable.z);
        if (!cell) return;
        std::vector<uint32_t>& list = listOf(*cell);
        if (list.size() == 1) touched.push_back(cell);
        list.push_back(movable.index);
    });
    for (MapCell* cell : touched) OrderByLinks(listOf(*cell), table);
}

void ClientWorld::ReplaceVisContents(std::vector<ServerRef>& held, std::vector<ServerRef> list) {
    const auto count = [this](const ServerRef& entry, bool added) {
        if (entry.type != ServerRef::kTurf) return;
        MapCell* cell = CellAtMapIndex(entry.id);
        if (!cell) return;
        if (added) {
            ++cell->visReferences;
        } else if (cell->visReferences > 0) {
            --cell->visReferences;
        }
    };
    for (const ServerRef& old : held) count(old, false);
    held = std::move(list);
    for (const ServerRef& entry : held) count(entry, true);
}

}  // namespace orvak::client
