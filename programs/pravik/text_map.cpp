#include "text_map.h"

#include <cstdlib>
#include <vector>

#include "utils/strings/unicode/utf8.h"

namespace pravik {

using namespace orvak;
using client::MapIcon;
using client::MapIconContext;
using client::MapIconList;

namespace {

/// More than any terminal shows; a larger view is left unprinted.
constexpr int kMostColumns = 512;
constexpr int kMostRows = 512;

int FloorDivide(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

/// Whether a cell's character can be printed: a look without a character, or with code point 0, leaves the cell as
/// what lies beneath it shows.
bool IsPrintable(char32_t codePoint) {
    return codePoint != TmovieFrame::kEmpty && codePoint != 0;
}

/// Whether the list's map is drawn shifted by less than a cell, so that no row or column of it is pushed out.
bool ShiftedWithinACell(const MapIconContext& context) {
    const PixelOffsets shift = context.offsets;
    return std::abs(shift.w) < context.tile_width && std::abs(shift.z) < context.tile_height;
}

}  // namespace

std::string TextMapOf(const MapIconList& list) {
    const MapIconContext& context = list.context;
    if (context.tile_width == 0 || context.tile_height == 0) return {};
    const int columns = context.pixel_width / context.tile_width;
    const int rows = context.pixel_height / context.tile_height;
    if (columns <= 0 || rows <= 0 || columns > kMostColumns || rows > kMostRows) return {};

    std::vector<std::u32string> cells(static_cast<size_t>(rows), std::u32string(static_cast<size_t>(columns), U' '));
    // The last entry of a tile carries the cell that every look on it painted, and the darkness of an unseen tile
    // comes after them. A glide moves an entry's pixels, not its tile. A screen object's tile is counted by its lower
    // edge; it stands in the cell where it is drawn.
    for (const MapIcon& entry : list.Entries()) {
        const bool onScreen = entry.Has(client::kScreenObject);
        const int column = onScreen ? FloorDivide(entry.x, context.tile_width) : entry.tile_x;
        const int row = onScreen ? FloorDivide(entry.y, context.tile_height) : entry.tile_y;
        if (column < 0 || row < 0 || column >= columns || row >= rows) continue;
        char32_t& cell = cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
        // A tile that the player does not see is dark, whatever the client knows of it.
        if (entry.Has(client::kUnlit)) {
            cell = U' ';
        } else if (IsPrintable(entry.text_frame.codePoint)) {
            cell = entry.text_frame.codePoint;
        }
    }
    std::string text;
    for (const std::u32string& row : cells) {
        std::string line;
        for (const char32_t cell : row) AppendUtf8Char(line, cell);
        line.erase(line.find_last_not_of(' ') + 1);
        // Rows outside the map print nothing, above it or below it.
        if (!line.empty() || !text.empty()) text += line + "\n";
    }
    text.erase(text.find_last_not_of('\n') + 1);
    return text.empty() ? text : text + "\n";
}

std::string TextMapPrinter::Next(const MapIconList& list) {
    const PixelOffsets shift = list.context.offsets;
    const bool settled = ShiftedWithinACell(list.context) || lastShift == shift;
    lastShift = shift;
    if (!started && !settled) return {};
    std::string map = TextMapOf(list);
    if (map.empty() || map == shown) return {};
    started = true;
    shown = map;
    return map;
}

void TextMapPrinter::Restart() {
    // The picture printed last stays: a world that shows the same map again has nothing new to print.
    started = false;
    lastShift.reset();
}

}  // namespace pravik
