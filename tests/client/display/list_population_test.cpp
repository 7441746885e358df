/*
 * Checks where a single icon lands in the display list, with two tables of cases. Each case makes
 * its own list, SetView writes the world's version and the view straight into it, and AddOne
 * passes one icon from Icon through client::AddAtomIconsToList and hands back the entry. The view
 * has to be set first, because the expected layer, subplane and position depend on it. No world or
 * icon resources are needed, as the sizes and layers are filled in by hand.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <vector>

#include "client/display/list/map_display.h"
#include "client/display/list/tile_math.h"

// How the icons of a pane tile become entries of the display list: the layer ranges that lift an icon into a
// subplane of its own, and where the view's direction puts a tile in the image.

namespace orvak::test {
namespace {

using client::AtomIcon;
using client::MapFormat;
using client::MapIcon;
using client::MapIconList;

void SetView(MapIconList& list, MapFormat format, uint8_t dir, int viewWidth, int viewHeight, uint32_t version) {
    list.world_version = version;
    client::MapIconContext& context = list.context;
    context.format = format;
    context.dir = dir;
    context.tile_width = context.tile_height = context.icon_width = 32;
    // The sizes come in as the map has them and are swapped for a sideways view: 3 by 2 facing
    // east gives an image of 2 by 3 tiles, 64 by 96 pixels.
    const bool turned = dir == client::kFacingEast || dir == client::kFacingWest;
    context.view_width = static_cast<int16_t>(turned ? viewHeight : viewWidth);
    context.view_height = static_cast<int16_t>(turned ? viewWidth : viewHeight);
    context.clip_width = context.tiles_x = static_cast<uint16_t>(context.view_width);
    context.clip_height = context.tiles_y = static_cast<uint16_t>(context.view_height);
    context.pixel_width = static_cast<uint16_t>(context.tiles_x * 32);
    context.pixel_height = static_cast<uint16_t>(context.tiles_y * 32);
}

// The list must be empty, since the count is expected to be 1 afterwards. The result refers into
// the list's own storage, so the list has to outlive it.
const MapIcon& AddOne(MapIconList& list, const AtomIcon& icon, PixelPoint tile = {0, 0}) {
    const std::vector<AtomIcon> icons{icon};
    EXPECT_TRUE(client::AddAtomIconsToList(list, icons, tile, PixelPoint(tile.x * 32, tile.y * 32), {}));
    EXPECT_EQ(list.count, 1u);
    return list.icons[0];
}

AtomIcon Icon(float layer, uint16_t size = 32) {
    AtomIcon icon;
    icon.icon = 1;
    icon.icon_width = icon.icon_height = icon.bound_width = icon.bound_height = size;
    icon.layer = layer;
    return icon;
}

TEST(ListPopulation, TheLayerRangesMoveAnIconToItsSubplaneInTheWorldsThatKnowThem) {
    struct Case {
        float layer;
        MapFormat format;
        uint32_t version;
        float wantLayer;
        int wantSubplane;
        bool wantTopDown;
    };
    // Each range takes its offset off the layer and adds its subplane, and two can apply in turn:
    // 25003 loses 20000 (subplane -64), then 5000 (+16), leaving layer 3 in subplane -48.
    // Neighbouring versions such as 464 and 465, or 459 and 460, pin where a range begins to
    // count.
    const Case cases[] = {
        {20003, MapFormat::kTopDown, 465, 3, -64, false},
        // Before the background range, such a layer is still past the effects range.
        {20003, MapFormat::kTopDown, 464, 15003, 16, false},
        {20003, MapFormat::kTopDown, 459, 20003, 0, false},
        {10004, MapFormat::kTopDown, 455, 10004, 0, false},
        {10004, MapFormat::kSide, 455, 4, 32, true},
        {10004, MapFormat::kIsometric, 454, 10004, 0, false},
        {5004, MapFormat::kTopDown, 460, 4, 16, false},
        {5004, MapFormat::kTopDown, 459, 5004, 0, false},
        {25003, MapFormat::kSide, 465, 3, -48, false},
        {4999, MapFormat::kSide, 465, 4999, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << " format " << static_cast<int>(c.format)
                                        << " version " << c.version);
        MapIconList list;
        SetView(list, c.format, client::kFacingNorth, 3, 3, c.version);
        const MapIcon& entry = AddOne(list, Icon(c.layer));
        EXPECT_EQ(entry.layer, c.wantLayer);
        EXPECT_EQ(entry.subplane, c.wantSubplane);
        EXPECT_EQ(entry.Has(client::kTopDown), c.wantTopDown);
    }
}

TEST(ListPopulation, TheViewsDirectionTurnsItsLowerLeftTileToItsCornerOfTheImageAndAnchorsLargeIcons) {
    // A view three tiles wide and two high; the image of an east or west view is two wide and three high.
    struct Case {
        uint8_t dir;
        uint16_t size;
        int wantX, wantY;
    };
    // A 64 pixel icon also covers the tiles north and east of its own on the map. Facing south
    // these lie below and to the left, so x falls from 64 to 32 and y stays 0; facing west they
    // lie below and to the right, so nothing moves.
    const Case cases[] = {
        {client::kFacingNorth, 32, 0, 32}, {client::kFacingSouth, 32, 64, 0}, {client::kFacingEast, 32, 32, 64},
        {client::kFacingWest, 32, 0, 0},   {client::kFacingNorth, 64, 0, 0},  {client::kFacingSouth, 64, 32, 0},
        {client::kFacingEast, 64, 0, 32},  {client::kFacingWest, 64, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << static_cast<int>(c.dir) << " size " << c.size);
        MapIconList list;
        SetView(list, MapFormat::kTopDown, c.dir, 3, 2, 516);
        const MapIcon& entry = AddOne(list, Icon(3, c.size));
        EXPECT_EQ(entry.x, c.wantX);
        EXPECT_EQ(entry.y, c.wantY);
    }
}

}  // namespace
}  // namespace orvak::test
