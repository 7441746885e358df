/*
 * Lays an icon's frames out as one sheet, and reads such a sheet back into an icon. Writing counts
 * the cells first, picks a grid, then pastes frame after frame, left to right and top to bottom.
 * Reading settles the icon's size, works out where the cells lie, gives the icon blank states of
 * the right shape, and fills these in the same order. Both directions step from group to group, so
 * tile states never take a cell of their own.
 */
#include "icons/formats/pixel_sheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "icons/model/big_icons.h"
#include "icons/model/pixel_scaling.h"

namespace orvak {
namespace {

struct Grid {
    int columns;
    int rows;
};

/// The grid that makes the sheet most nearly square.
Grid SquareGrid(int cells, int cellWidth, int cellHeight) {
    // The exact sides multiply to the number of cells, but one rounded down and one up may hold
    // too few. Seven square cells give 2.6 each way, and 2 * 3 = 6 is too small, so both sides
    // become 3. Five give 2.2, and 3 * 2 is enough.
    double across = std::sqrt(static_cast<double>(cellHeight) * cells / cellWidth);
    double down = std::sqrt(static_cast<double>(cellWidth) * cells / cellHeight);
    if (cells > std::floor(across) * std::ceil(down)) across = std::ceil(across);
    if (cells > std::floor(down) * std::ceil(across)) down = std::ceil(down);
    const Grid wide{static_cast<int>(std::ceil(across)), static_cast<int>(std::floor(down))};
    const Grid tall{static_cast<int>(std::floor(across)), static_cast<int>(std::ceil(down))};
    return int64_t{tall.columns} * tall.rows < int64_t{wide.columns} * wide.rows ? tall : wide;
}

/// Where the frames lie in a sheet that is being read.
struct SheetCells {
    Grid grid;
    int width;
    int height;
    bool isPadded = false;  ///< A cell is smaller than its frame, and goes to the bottom left of it.
};

// An icon with a known number of frames may have a sheet whose cells are narrower than its width.
// Four frames of width 20 in one row of 60 pixels give cells of 60 / 4 = 15, which CutFrame then
// pads.
SheetCells FindCells(const PixBits& sheet, const QXIcon& icon) {
    const int rows = QXIcon::CeilDivide(sheet.Height(), icon.height);
    const SheetCells plain{{QXIcon::CeilDivide(sheet.Width(), icon.width), rows}, icon.width, icon.height};
    if (icon.isNative) return plain;

    // An icon that has no states yet counts 0 frames, and the divisions below need at least one
    // column.
    const int columns = std::max(QXIcon::CeilDivide(icon.BaseFrameCount(), rows), 1);
    const bool isWideEnough = sheet.Width() >= int64_t{columns} * icon.width;
    const bool hasWholeTiles = icon.width == icon.fullWidth() && icon.height == icon.fullHeight();
    if (hasWholeTiles && isWideEnough && sheet.Height() % icon.height == 0) return plain;
    return {{columns, rows}, isWideEnough ? icon.width : QXIcon::CeilDivide(sheet.Width(), columns), icon.height, true};
}

PixBits CutFrame(const PixBits& sheet, const SheetCells& cells, int number, const QXIcon& icon) {
    const int x = number % cells.grid.columns * cells.width;
    const int y = number / cells.grid.columns * cells.height;
    if (!cells.isPadded) return sheet.Cut(x, y, cells.width, cells.height);
    // The last row may be shorter than a cell. Cutting only what is there keeps its pixels at the
    // bottom of the frame.
    const PixBits cell = sheet.Cut(x, y, cells.width, std::min(cells.height, sheet.Height() - y));
    return AlignBottomLeft(cell, icon.fullWidth(), icon.fullHeight());
}

}  // namespace

std::optional<PixBits> iconToPixels(const QXIcon& icon, SheetLayout layout) {
    const int groupSize = icon.TileStateCount() + 1;
    int cells = 0;
    for (int state = 0; state < icon.StateCount(); state += groupSize) {
        if (icon.State(state).IsTilePart() || !IsWholeGroup(icon, state)) return std::nullopt;
        cells += icon.State(state).CellCount();
    }

    const int64_t width = icon.fullWidth();
    const int64_t height = icon.fullHeight();
    // SquareGrid divides by both sides, so an icon with a side of 0 gets a row.
    const bool isGrid = layout == SheetLayout::kGrid && cells > 1 && width > 0 && height > 0;
    const Grid grid = isGrid ? SquareGrid(cells, icon.fullWidth(), icon.fullHeight()) : Grid{std::max(cells, 1), 1};
    // Checked in 64 bits before the same products are formed as int below.
    if (!FitsInIcon(width * grid.columns, height * grid.rows)) return std::nullopt;

    PixBits sheet(icon.fullWidth() * grid.columns, icon.fullHeight() * grid.rows);
    int number = 0;
    for (int state = 0; state < icon.StateCount(); state += groupSize) {
        for (size_t cell = 0; cell < icon.State(state).Frames().size(); ++cell, ++number) {
            PixBits picture = GetBigFrame(icon, state, cell);
            if (picture.Width() > width || picture.Height() > height)
                picture.resize(icon.fullWidth(), icon.fullHeight());
            sheet.Paste(picture, number % grid.columns * width, number / grid.columns * height);
        }
    }
    return sheet;
}

void pixelsToSize(int sheetWidth, int sheetHeight, QXIcon& icon) {
    // A sheet 128 wide for 4 frames gives a width of 32. Without frames the whole sheet is one
    // cell.
    if (icon.width == 0 && sheetWidth != 0) {
        icon.width = QXIcon::CeilDivide(sheetWidth, std::max(icon.BaseFrameCount(), 1));
        if (icon.isNative) icon.height = sheetHeight;
    }
    if (icon.height == 0) icon.height = sheetHeight;
    if (icon.isNative) return;
    if (icon.width == 0) icon.width = icon.tileWidth();
    if (icon.height == 0) icon.height = icon.tileHeight();
}

bool pixelsToIcon(const PixBits& sheet, QXIcon& icon) {
    if (sheet.IsEmpty()) return true;
    pixelsToSize(sheet.Width(), sheet.Height(), icon);
    if (!FitsInIcon(icon.width, icon.height)) return false;
    // This must come before NewIconLayout, which raises the icon to its full size: the cells
    // follow from the size it had until then.
    const SheetCells cells = FindCells(sheet, icon);
    const int cellCount = cells.grid.columns * cells.grid.rows;
    if (icon.StateCount() == 0) {
        if (cellCount > kMaxIconFrames) return false;
        icon.SetStates(std::vector(static_cast<size_t>(cellCount), QXGraphic(1, 1)));
    }
    if (!NewIconLayout(icon, icon.fullWidth(), icon.fullHeight())) return false;

    int number = 0;
    for (int state = 0; state < icon.StateCount(); state += icon.TileStateCount() + 1) {
        // Frames beyond the last cell of the sheet stay blank, as NewIconLayout left them.
        for (size_t cell = 0; cell < icon.State(state).Frames().size() && number < cellCount; ++cell) {
            SetBigFrame(icon, state, cell, CutFrame(sheet, cells, number++, icon));
        }
    }
    return true;
}

PixBits FirstCell(PixBits sheet, const QXIcon& icon) {
    // A side of 0 in the icon sets no limit, and a sheet smaller than the cell is not enlarged.
    const auto limit = [](int size, int most) { return most > 0 ? std::min(size, most) : size; };
    sheet.resize(limit(sheet.Width(), icon.fullWidth()), limit(sheet.Height(), icon.fullHeight()));
    return sheet;
}

}  // namespace orvak
