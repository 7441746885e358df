/*
 * Converts between a full picture and the group of states that stores it, and builds such groups.
 * Tile number `tile` is in the state `state + 1 + tile`, and the same cell number in all of them
 * makes up one frame. NewIconLayout makes the groups that SetBigFrame fills, and GetBigFrame needs
 * a group that IsWholeGroup accepts.
 */
#include "icons/model/big_icons.h"

#include <algorithm>
#include <utility>

#include "icons/model/pixel_scaling.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

/// The top-left corner of a tile in the full picture.
std::pair<int, int> TileCorner(const QXIcon& icon, int tile) {
    // Tiles count from the bottom left, pixels from the top. With 2 by 2 tiles of 32 pixels, tile
    // 0 is at 0,32 and tile 3 at 32,0.
    const int across = icon.widthInTiles();
    return {tile % across * icon.tileWidth(), (icon.heightInTiles() - 1 - tile / across) * icon.tileHeight()};
}

}  // namespace

std::string TileStateName(std::string_view name, int tile, int widthInTiles) {
    return StrCat(name, name.empty() ? "" : " ", StrFormat("%d,%d", tile % widthInTiles, tile / widthInTiles));
}

bool IsWholeGroup(const QXIcon& icon, int state) {
    const int tiles = icon.TileStateCount();
    if (tiles == 0) return true;
    // The last tile is at `state + tiles`, so a group of 4 tiles that starts at 0 needs 5 states.
    if (icon.State(state).IsTilePart() || state + tiles >= icon.StateCount()) return false;
    return std::ranges::all_of(
        icon.States().subspan(static_cast<size_t>(state) + 1, static_cast<size_t>(tiles)),
        [&](const QXGraphic& tile) { return tile.IsTilePart() && tile.CellCount() == icon.State(state).CellCount(); });
}

PixBits GetBigFrame(const QXIcon& icon, int state, size_t cell) {
    // The base state is the picture only when there are no tiles. Otherwise it is a thumbnail and
    // is left out below.
    if (icon.TileStateCount() == 0) return icon.State(state).Frames()[cell].Bits();
    PixBits picture(icon.fullWidth(), icon.fullHeight());
    for (int tile = 0; tile < icon.numTiles(); ++tile) {
        const auto [x, y] = TileCorner(icon, tile);
        picture.Paste(icon.State(state + 1 + tile).Frames()[cell].Bits(), x, y);
    }
    return picture;
}

void SetBigFrame(QXIcon& icon, int state, size_t cell, PixBits picture) {
    for (int tile = 0; tile < icon.TileStateCount(); ++tile) {
        const auto [x, y] = TileCorner(icon, tile);
        icon.State(state + 1 + tile).Frames()[cell].SetBits(picture.Cut(x, y, icon.tileWidth(), icon.tileHeight()));
    }
    // The tiles must be cut before this, as the thumbnail replaces the full picture.
    if (icon.TileStateCount() > 0) picture = scalePixels(picture, icon.tileWidth(), icon.tileHeight());
    icon.State(state).Frames()[cell].SetBits(std::move(picture));
}

bool NewIconLayout(QXIcon& icon, int width, int height) {
    if (!FitsInIcon(width, height)) return false;
    // An empty icon that only tells the tile size and count for the new size, while the real one
    // stays as it was until both checks have passed.
    QXIcon shape;
    shape.isNative = icon.isNative;
    shape.width = width;
    shape.height = height;
    // A state without frames still costs its place.
    int64_t frames = 0;
    for (const QXGraphic& state : icon.States()) frames += state.IsTilePart() ? 0 : std::max(state.CellCount(), 1);
    // Three frames in an icon of 4 tiles cost 3 * 5 = 15 tile pictures.
    if (!FitsInIcon(shape.tileWidth(), shape.tileHeight(), frames * (shape.TileStateCount() + 1))) return false;

    const PixBitsShared blank(shape.tileWidth(), shape.tileHeight());
    std::vector<QXGraphic> states;
    for (QXGraphic& base : icon.TakeStates()) {
        if (base.IsTilePart()) continue;
        // Blanked before the copies are made, so the tile states get blank frames too, along with
        // the delays and directions of the base.
        for (QXFrame& frame : base.Frames()) frame.SetBits(blank);
        states.push_back(base);
        for (int tile = 0; tile < shape.TileStateCount(); ++tile) {
            QXGraphic& part = states.emplace_back(base);
            part.flags.Set(StateFlag::kTilePart);
            part.name = TileStateName(base.name, tile, shape.widthInTiles());
        }
    }
    icon.width = width;
    icon.height = height;
    icon.SetStates(std::move(states));
    return true;
}

}  // namespace orvak
