/*
 * Works out which tiles of a window can be seen from an eye. SetParams rebuilds the grid and its
 * two sort orders when the window's size or the eye's place in it changes. For an ordinary viewer,
 * Compute then reads the tiles, traces sight outward, spreads light and hides what is dark, each
 * step resting on the marks the one before left in the cells. In those marks 0 means not reached,
 * and kWall a wall that sight reaches but does not pass. EnumerateVisible only reads the result,
 * so Compute comes first.
 */
#include "utils/geometry/map_view.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace orvak {
namespace {

int16_t AsDistance(int distance) {
    return static_cast<int16_t>(std::min<int>(distance, INT16_MAX));
}

}  // namespace

Visibilities MapView::VisibilityOf(const Cell& cell) {
    Visibilities visibility;
    if (cell.sight != 0) visibility.Set(Visibility::kSeen);
    if (cell.lineOfSight != 0) visibility.Set(Visibility::kInLineOfSight);
    if (cell.infrared != 0) visibility.Set(Visibility::kInfrared);
    return visibility;
}

template <typename Test>
bool MapView::AnyNeighbor(const Cell& cell, Test test) const {
    // A step of `stride` changes the column, a step of 1 the row. The cell must be an element of
    // `cells` within the window, not a copy, or the offsets miss the grid.
    const Cell* here = &cell;
    const Cell* west = here - stride;
    const Cell* east = here + stride;
    return test(west[0]) || test(east[0]) || test(here[-1]) || test(here[1]) || test(west[-1]) || test(west[1]) ||
           test(east[-1]) || test(east[1]);
}

template <typename Visit>
void MapView::ForEachCell(Visit visit) {
    for (int column = 1; column <= settings.width; ++column) {
        Cell* const first = &cells[IndexOf(column, 1)];
        std::for_each(first, first + settings.height, visit);
    }
}

void MapView::SetParams(const ViewSettings& wanted) {
    if (wanted == settings) return;
    const auto shape = [](const ViewSettings& view) {
        return std::tie(view.width, view.height, view.offsetX, view.offsetY);
    };
    // Asked before the old settings are overwritten. Moving the window in x, y or z is no change
    // of shape, so the grid and its orders are kept.
    const bool isReshaped = shape(wanted) != shape(settings);
    settings = wanted;
    hasChanged = true;
    if (isReshaped) ComputeDistances();
}

void MapView::ComputeDistances() {
    stride = settings.height + 2;
    // A window 3 wide and 5 high has a stride of 7 and 5 * 7 = 35 cells; its first cell is at 1 *
    // 7 + 1 = 8.
    cells.assign(IndexOf(settings.width + 2, 0), Cell());

    byRing.clear();
    for (int column = 1; column <= settings.width; ++column) {
        for (int row = 1; row <= settings.height; ++row) {
            const int across = std::abs(column - EyeColumn());
            const int up = std::abs(row - EyeRow());
            byRing.push_back({IndexOf(column, row), static_cast<int16_t>(column), static_cast<int16_t>(row),
                              AsDistance(std::max(across, up)), AsDistance(across + up)});
        }
    }
    bySteps = byRing;
    std::ranges::stable_sort(byRing, {}, &Place::ring);
    std::ranges::stable_sort(bySteps, {}, &Place::steps);
}

bool MapView::Compute() {
    const bool hadChanged = std::exchange(hasChanged, false);
    // Seeing all marks every tile seen, and keeps what the last view found of line of sight and infrared.
    if (settings.seesAll) {
        if (hadChanged) ForEachCell([](Cell& cell) { cell.sight = 1; });
        return hadChanged;
    }
    // An empty window ends here too, so the steps below can rely on a first place.
    if (settings.isBlind || byRing.empty()) {
        if (hadChanged) ForEachCell([](Cell& cell) { cell = Cell(); });
        return hadChanged;
    }

    const uint8_t brightest = ReadCells();
    TraceSight();
    SpreadLight(brightest);
    ApplyDarkness();
    if (settings.fillsCorners) FillCorners();
    return true;
}

void MapView::Blank() {
    ViewSettings blind = settings;
    blind.isBlind = true;
    SetParams(blind);
    Compute();
}

/// Gives the brightest light.
uint8_t MapView::ReadCells() {
    uint8_t brightest = 0;
    for (const Place& place : byRing) {
        Cell& cell = cells[place.index] = Cell{ReadCell(place.column, place.row)};
        if (place.ring == 0) cell.light = std::max(cell.light, settings.viewerLight);
        if (settings.seesThrough) cell.isTransparent = true;
        if (!settings.seesInfrared || cell.infrared <= place.ring) cell.infrared = 0;
        brightest = std::max(brightest, cell.light);
    }
    return brightest;
}

/// A tile is in sight when a chain of transparent tiles leads to it from the eye, each further out than the last by
/// both measures of distance.
void MapView::TraceSight() {
    // The eye still holds 0, which is what ring 1 looks for. A wall's -1 matches no ring, so sight
    // ends there.
    for (const Place& place : byRing) {
        Cell& cell = cells[place.index];
        if (place.ring > 0 && AnyNeighbor(cell, [&](const Cell& from) { return from.lineOfSight == place.ring - 1; })) {
            cell.lineOfSight = cell.isTransparent ? place.ring : kWall;
        }
    }
    // A diagonal move changes the sum by 0 or 2, so past the first step only the four direct
    // neighbors can match. A diagonal tile between two walls stays unseen.
    for (const Place& place : bySteps) {
        Cell& cell = cells[place.index];
        if (place.steps == 0 || (cell.isTransparent && cell.lineOfSight == 0)) continue;
        if (AnyNeighbor(cell, [&](const Cell& from) { return from.sight == place.steps - 1; })) {
            cell.sight = cell.isTransparent ? place.steps : kWall;
        }
    }
    // Marked last: a 1 in the eye's cell during the pass above would match the diagonal tiles at 2
    // steps and show them past two walls. An eye outside the window has no cell to mark.
    if (byRing.front().ring == 0) cells[byRing.front().index].sight = 1;
}

void MapView::SpreadLight(uint8_t brightest) {
    // Light shows nothing more where the areas are lit all over.
    if (std::ranges::all_of(byRing, [&](const Place& place) { return cells[place.index].isAreaLit; })) return;

    bool hasSpread = true;
    for (int sweep = 0; sweep < brightest && hasSpread; ++sweep) {
        hasSpread = false;
        ForEachCell([&](Cell& cell) { hasSpread |= Illuminate(cell); });
    }
}

/// Light fades by one level a tile. It shows the face of a wall, and goes no further.
bool MapView::Illuminate(Cell& cell) const {
    const uint8_t before = cell.light;
    if (cell.isTransparent) {
        AnyNeighbor(cell, [&](const Cell& from) {
            if (from.light > cell.light + 1) cell.light = static_cast<uint8_t>(from.light - 1);
            return false;
        });
    } else if (cell.light == 0) {
        // The lit neighbor must be in sight itself, so a lamp behind a wall does not light the
        // face that the viewer sees.
        cell.light = AnyNeighbor(cell, [](const Cell& from) { return from.light >= 2 && from.sight != 0; });
    }
    return cell.light != before;
}

void MapView::ApplyDarkness() {
    ForEachCell([](Cell& cell) {
        // Both lines come before dark cells lose their sight: infrared still shows an unlit tile,
        // and `lineOfSight` takes the stricter result of the second pass, lit or not.
        if (cell.sight == 0) cell.infrared = 0;
        cell.lineOfSight = cell.sight;
        if (cell.light == 0 && !cell.isAreaLit) cell.sight = 0;
    });
}

/// Finds them all before it reveals any.
template <typename Test>
void MapView::RevealWalls(Test isCorner) {
    corners.clear();
    ForEachCell([&](Cell& cell) {
        if (!cell.isTransparent && cell.sight == 0 && isCorner(&cell)) corners.push_back(&cell);
    });
    // Revealed during the search, one wall could uncover the next, and the result would hang on
    // the scan order.
    for (Cell* corner : corners) corner->sight = corner->lineOfSight = kWall;
}

void MapView::FillCorners() {
    RevealWalls([&](const Cell* wall) {
        return (wall[-1].sight != 0 && wall[1].sight != 0) || (wall[-stride].sight != 0 && wall[stride].sight != 0);
    });
    // A corner whose direct neighbors are walls is missed by the trace, as walls pass no sight on.
    // With floor seen at (3, 3) and walls at (2, 3) and (3, 2), the wall at (2, 2) is shown.
    RevealWalls([&](const Cell* wall) {
        const auto isSeen = [&](int offset, bool transparent) {
            return wall[offset].sight != 0 && wall[offset].isTransparent == transparent;
        };
        const auto closesRoom = [&](int across, int up) {
            return isSeen(across + up, true) && isSeen(across, false) && isSeen(up, false);
        };
        return closesRoom(-stride, -1) || closesRoom(-stride, 1) || closesRoom(stride, -1) || closesRoom(stride, 1);
    });
}

void MapView::EnumerateVisible() {
    for (const Place& place : byRing) {
        const Visibilities visibility = VisibilityOf(cells[place.index]);
        if (!visibility.IsEmpty()) OnVisibleCell(place.column, place.row, visibility);
    }
}

}  // namespace orvak
