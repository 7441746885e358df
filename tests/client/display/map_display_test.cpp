#include <gmock/gmock.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "client/display/expansion/atom_expansion.h"
#include "client/display/expansion/render_state.h"
#include "client/display/hand_filled_map.h"
#include "client/display/icon_stand_in.h"
#include "client/display/list/map_display.h"
#include "client/display/list/tile_math.h"
#include "client/display/particles/particle_set.h"
#include "client/icon_keeping_client.h"
#include "client/recording_client.h"
#include "client/zalk_client_core.h"
#include "icons/formats/png_file.h"
#include "net/protocol/wire_values.h"
#include "support/fresh_user.h"
#include "support/pictures.h"
#include "support/sockets.h"
#include "support/test_server.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/markup/col_rgba.h"
#include "utils/strings/text_functions.h"

// The display list of the main map: built from a client's copy of the world filled by hand, and from a real login.

namespace orvak::test {
namespace {

using client::MapIcon;
using client::MapIconList;

TEST_F(HandFilledMap, ThePlayersMobStandsAtTheViewsCentreAndEachTurfOnItsTile) {
    const MapIconList& list = Build();
    EXPECT_EQ(list.context.tiles_x, 7);
    EXPECT_EQ(list.context.pixel_width, 7 * 32);
    // The 7 by 7 tiles of the view, one turf and one area each, and the mob; the turfs of the margins lie outside the
    // image. The area has no icon, and still has its entry.
    EXPECT_EQ(list.count, 99u);
    const MapIcon* mob = Find(list, MakeMobCid(1));
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->x, 3 * 32);
    EXPECT_EQ(mob->y, 3 * 32);
    EXPECT_TRUE(mob->Has(client::kIconPending)) << "no icon is loaded";
    for (const MapIcon& entry : list.Entries()) {
        if (entry.cid.kind != CidKind::kTurf) continue;
        const int mapX = static_cast<int>(entry.cid.index & 0xFFFF), mapY = static_cast<int>(entry.cid.index >> 16);
        // Map x grows to the right and map y upward, from the centre tile (5, 5) at tile (3, 3) of the image.
        EXPECT_EQ(entry.x, (mapX - 5 + 3) * 32) << mapX << "," << mapY;
        EXPECT_EQ(entry.y, (3 - (mapY - 5)) * 32) << mapX << "," << mapY;
        EXPECT_EQ(entry.cell, entry.cid.index);
    }
    // Turfs are drawn first; the mob last.
    EXPECT_EQ(&list.Entries().back(), mob);
}

TEST_F(HandFilledMap, AViewFacingEastIsAsTallAsTheViewIsWideAndShowsItAllWithTheEastAtTheTop) {
    world.view.viewWidth = 7;
    world.view.viewHeight = 5;
    world.view.facing = client::kFacingEast;
    const MapIconList& list = Build();
    EXPECT_EQ(list.context.tiles_x, 5);
    EXPECT_EQ(list.context.tiles_y, 7);
    EXPECT_EQ(list.context.pixel_width, 5 * 32);
    EXPECT_EQ(list.context.pixel_height, 7 * 32);
    int turfs = 0;
    for (const MapIcon& entry : list.Entries()) {
        if (entry.cid.kind != CidKind::kTurf) continue;
        const int mapX = static_cast<int>(entry.cid.index & 0xFFFF), mapY = static_cast<int>(entry.cid.index >> 16);
        // Facing east, the tiles east of the centre rise to the top and those north of it go to the left.
        EXPECT_EQ(entry.x, (2 - (mapY - 5)) * 32) << mapX << "," << mapY;
        EXPECT_EQ(entry.y, (3 - (mapX - 5)) * 32) << mapX << "," << mapY;
        ++turfs;
    }
    EXPECT_EQ(turfs, 7 * 5) << "every tile of the view, and none past it";
    const MapIcon* mob = Find(list, MakeMobCid(1));
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->x, 2 * 32);
    EXPECT_EQ(mob->y, 3 * 32);
}

TEST_F(HandFilledMap, AnIsometricViewIsADiamondThatFillsTheWidthOfItsImageAndHalfItsHeight) {
    world.geometry.format = 1;
    world.geometry.tileHeight = world.geometry.iconWidth;
    const MapIconList& list = Build();
    // Seven tiles across the diagonal of 32 pixels each, and half that high with half a tile more for the tiles'
    // height: 224 by 128 pixels, in whole tiles.
    EXPECT_EQ(list.context.clip_width, 7);
    EXPECT_EQ(list.context.clip_height, 4);
    EXPECT_EQ(list.context.pixel_width, 224);
    EXPECT_EQ(list.context.pixel_height, 128);
    struct Case {
        Cid cid;
        int x, y;
    };
    const Case cases[] = {
        {MakeMobCid(1), 96, 48},       // the centre
        {MakeTurfCid(2, 2), 0, 48},    // the view's lower left corner, at the left
        {MakeTurfCid(8, 8), 192, 48},  // its upper right, at the right
        {MakeTurfCid(8, 2), 96, 96},   // its lower right, at the bottom
        {MakeTurfCid(2, 8), 96, 0},    // its upper left, at the top
    };
    for (const Case& c : cases) {
        const MapIcon* entry = Find(list, c.cid);
        ASSERT_NE(entry, nullptr) << c.cid.index;
        EXPECT_EQ(entry->x, c.x) << c.cid.index;
        EXPECT_EQ(entry->y, c.y) << c.cid.index;
    }
}

TEST_F(HandFilledMap, TheClientsAnimatedLookTintsTheMapAndShiftsItByTheOffsetsItMoves) {
    // The world animates the client's look from green and no offsets to its own blue with offsets (8, 4).
    constexpr uint32_t kOwnLook = 20, kAnimatedFrom = 21;
    const uint32_t green = ColorTou4c(ColRGBA{0, 255, 0, 255}), blue = ColorTou4c(ColRGBA{0, 0, 255, 255});
    client::ClientAppearance& own = Define(kOwnLook, client::kNoIcon, 0);
    own.color = blue;
    own.pixelX = 8;
    own.pixelY = 4;
    Define(kAnimatedFrom, client::kNoIcon, 0).color = green;
    world.verbOwner = kOwnLook;
    const auto mobAt = [this] {
        const MapIcon* mob = Find(Build(kAnyChange), MakeMobCid(1));
        return mob ? std::make_tuple(int{mob->x}, int{mob->y}, mob->color) : std::make_tuple(-1, -1, 0u);
    };
    const auto [x, y, color] = mobAt();
    EXPECT_EQ(color, blue) << "the client's own look tints the map";
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3 * 32, 3 * 32)) << "its offsets move nothing while still";

    // Halfway through, the look is between green and blue and its offsets are (4, 2): the map moves as the client's
    // own pixel offsets of that size would move it.
    world.viewAnimation = client::NewAnimationStep(0);
    world.viewAnimation->from = kAnimatedFrom;
    world.viewAnimation->to = kOwnLook;
    world.viewAnimation->span = world.viewAnimation->loopPeriod = world.viewAnimation->end = 10;
    world.time = 5;
    const auto [animatedX, animatedY, animatedColor] = mobAt();
    EXPECT_NE(animatedColor, blue);
    EXPECT_NE(animatedColor, green);
    world.viewAnimation.reset();
    world.view.viewShift[0] = 4;
    world.view.viewShift[1] = 2;
    const auto [shiftedX, shiftedY, shiftedColor] = mobAt();
    EXPECT_EQ(std::make_pair(animatedX, animatedY), std::make_pair(shiftedX, shiftedY));
    EXPECT_NE(std::make_pair(animatedX, animatedY), std::make_pair(x, y));
    EXPECT_EQ(shiftedColor, blue);
}

TEST_F(HandFilledMap, ATurfMeetsTheMouseAsItsLookSays) {
    const MapIcon* turf = Find(Build(), MakeTurfCid(5, 5));
    ASSERT_NE(turf, nullptr);
    const uint32_t opacity = client::MouseOpacityFlags(*world.Appearances().Get(kTurfLook));
    EXPECT_NE(opacity, 0u);
    EXPECT_EQ(turf->flags & client::kMouseOpacityMask, opacity);
}

TEST_F(HandFilledMap, WhileABatchOfTheMapGoesOnOrTheMapOfANewViewHasNotComeTheLastPictureStays) {
    const struct {
        bool updating;
        bool ready;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& [updating, ready] : cases) {
        PlaceMob(1, kMobLook, 5, 5);
        Build(kAnyChange);
        world.mapUpdating = updating;
        world.mapReady = ready;
        PlaceMob(1, kMobLook, 6, 5);
        EXPECT_EQ(Find(Build(), MakeMobCid(1))->x, 3 * 32) << "where the last complete picture had it, " << updating;
        world.mapUpdating = false;
        world.mapReady = true;
        EXPECT_EQ(Find(Build(), MakeMobCid(1))->x, 4 * 32);
    }
}

TEST_F(HandFilledMap, TheOrderIsTotalAndAnUnchangedBuildReportsNoChange) {
    const MapIconList& list = Build();
    std::set<uint32_t> serials;
    for (size_t i = 1; i < list.count; ++i) {
        EXPECT_LT(client::CompareDrawOrder(list.icons[i - 1], list.icons[i]), 0) << i;
        serials.insert(list.icons[i].serial);
    }
    EXPECT_EQ(serials.size(), list.count - 1);
    Build(0);
    world.GetMob(1)->pixelX = 4;
    EXPECT_EQ(Find(Build(1), MakeMobCid(1))->x, 3 * 32 + 4);
    // Without a word of change from the world or the tick the list is kept as it stands.
    const uint32_t count = list.count;
    world.GetMob(1)->pixelX = 8;
    EXPECT_EQ(Find(Build(0, false), MakeMobCid(1))->x, 3 * 32 + 4);
    EXPECT_EQ(list.count, count);
    ++world.displayChanges;
    EXPECT_EQ(Find(Build(1, false), MakeMobCid(1))->x, 3 * 32 + 8);
}

TEST_F(HandFilledMap, AnOverlayFollowsItsMobAndACycleOfOverlaysEnds) {
    world.Appearances().Get(kMobLook)->overlays = {kOverlayLook};
    client::ClientAppearance& cycle = Define(kCycleLook, 4, 5);
    cycle.overlays = {kCycleLook};
    cycle.underlays = {kCycleLook};
    PlaceMob(2, kCycleLook, 6, 5);
    const MapIconList& list = Build();
    const MapIcon* mob = Find(list, MakeMobCid(1));
    ASSERT_NE(mob, nullptr);
    const MapIcon& overlay = mob[1];
    EXPECT_EQ(overlay.cid, MakeMobCid(1));
    EXPECT_TRUE(overlay.Has(client::kOverlay));
    EXPECT_EQ(overlay.layer, mob->layer) << "a floating layer takes its parent's";
    size_t cycleIcons = 0;
    for (const MapIcon& entry : list.Entries()) cycleIcons += entry.cid == MakeMobCid(2);
    EXPECT_GT(cycleIcons, 2u);
    EXPECT_LT(cycleIcons, 1u << client::kMaxAppearanceDepth);
}

TEST_F(HandFilledMap, AWallHidesWhatLiesBeyondItUntilItOpens) {
    // A wall along x = 7, with another mob behind it at (8, 5).
    for (uint16_t y = 1; y <= 9; ++y) world.GetMapCell(7, y, 1)->turf = kWallLook;
    PlaceMob(2, kMobLook, 8, 5);
    const auto shows = [&](Cid cid) { return Find(Build(kAnyChange), cid) != nullptr; };
    EXPECT_FALSE(shows(MakeMobCid(2)));
    EXPECT_FALSE(shows(MakeTurfCid(8, 5)));
    EXPECT_TRUE(shows(MakeTurfCid(7, 5))) << "the wall itself is seen";
    EXPECT_TRUE(shows(MakeTurfCid(4, 4)));

    world.GetMapCell(7, 5, 1)->turf = kTurfLook;
    EXPECT_TRUE(shows(MakeMobCid(2)));
    EXPECT_FALSE(shows(MakeTurfCid(8, 2))) << "the rest of the wall still hides its side";

    // The sight flags show objects of unseen tiles, and SEE_SELF the player's mob even on one.
    world.GetMapCell(7, 5, 1)->turf = kWallLook;
    world.view.sightFlags = client::kSeeSelf | client::kSeeMobs;
    EXPECT_TRUE(shows(MakeMobCid(2)));
    EXPECT_FALSE(shows(MakeTurfCid(8, 5)));
    world.view.sightFlags = client::kSeeSelf;
    world.view.seeInDark = 0;
    world.Appearances().Get(kAreaLook)->luminosity = 0;
    EXPECT_TRUE(shows(MakeMobCid(1)));
    EXPECT_FALSE(shows(MakeTurfCid(4, 4))) << "unlit, and the player has no sight in the dark";
    world.view.seeInDark = 2;  // light enough for the tiles next to the eye
    EXPECT_TRUE(shows(MakeTurfCid(4, 4)));
    EXPECT_FALSE(shows(MakeTurfCid(3, 3)));
}

// The map's first column and row are tiles like any other, not the open space beyond the map: a wall there stops
// sight, so the wall beneath a room's corner is not seen from inside the room.
TEST_F(HandFilledMap, AWallOnTheMapsFirstColumnStopsSight) {
    world.MoveViewWindow(0, 0, 1);
    for (uint16_t x = 0; x <= 8; ++x) {
        for (uint16_t y = 0; y <= 8; ++y) {
            client::MapCell& cell = *world.GetMapCell(x, y, 1);
            cell.turf = x == 0 || y == 2 ? kWallLook : kTurfLook;
            cell.area = 0;
        }
    }
    world.view.viewWidth = world.view.viewHeight = 9;
    world.view.centreX = world.view.centreY = 4;  // The image: tiles (0, 0) to (8, 8).
    world.view.sightX = 3;
    world.view.sightY = 5;
    const MapIconList& list = Build(kAnyChange);
    EXPECT_NE(Find(list, MakeTurfCid(0, 4)), nullptr) << "the west wall of the room";
    EXPECT_NE(Find(list, MakeTurfCid(0, 2)), nullptr) << "the corner of the room";
    EXPECT_EQ(Find(list, MakeTurfCid(0, 1)), nullptr) << "beneath the corner";
    EXPECT_EQ(Find(list, MakeTurfCid(1, 1)), nullptr);
}

TEST_F(HandFilledMap, WithoutAViewCentreTheViewsCentreShowsTheMapsCorner) {
    world.view.centreX = world.view.centreY = 0xFFFF;
    world.view.sightFlags = client::kSeeTurfs;
    const MapIcon* turf = Find(Build(), MakeTurfCid(2, 2));
    ASSERT_NE(turf, nullptr) << "the player sees nothing, but turfs by his sight flags";
    // The centre of the seven tiles square view is its tile (3, 3) from the lower left, row 3 from the top.
    EXPECT_EQ(turf->tile_x, 3 + 2);
    EXPECT_EQ(turf->tile_y, 3 - 2);
    EXPECT_EQ(turf->cell, 2u | 2u << 16);
}

TEST_F(HandFilledMap, AnInfraredMobInTheDarkIsSeenWithinItsReachOfTheEyeThatTheWorldCountsFrom) {
    // The view's centre is (5, 5) and the perspective centre (8, 5); each mob's infrared reaches two tiles.
    constexpr uint32_t kWarmLook = 20;
    Define(kWarmLook, 2, 4).infraLuminosity = 2;
    world.view.viewerX = 8;
    world.view.viewerY = 5;
    const struct {
        uint16_t x;
        bool fromCentre, seen;
    } cases[] = {{7, false, true}, {6, false, false}, {7, true, false}, {6, true, true}};
    for (const auto& c : cases) {
        client::ClientMovable* mob = world.SetMovableAppearance(client::MovableKind::kMob, 2, 0, kWarmLook);
        world.MoveMovable(*mob, c.x, 5, 1);
        world.sightFromViewCentre = c.fromCentre;
        EXPECT_EQ(client::IsMobVisible(world, 2, client::kExpandUnlit, 0), c.seen)
            << "mob at x " << c.x << (c.fromCentre ? " counted from the view's centre" : " from the perspective");
    }
}

TEST_F(HandFilledMap, AGlidingLightLightsTheTileThatItIsStillDrawnOn) {
    constexpr uint32_t kLampLook = 18;
    world.Appearances().Get(kAreaLook)->luminosity = 0;
    world.view.seeInDark = 0;
    Define(kLampLook, 7, 3).luminosity = 1;
    client::ClientMovable* lamp = world.SetMovableAppearance(client::MovableKind::kObj, 1, 0, kLampLook);
    world.MoveMovable(*lamp, 7, 5, 1);
    world.RebuildCellLists(client::MovableKind::kObj);
    const auto shows = [&](Cid cid) { return Find(Build(kAnyChange), cid) != nullptr; };
    EXPECT_TRUE(shows(MakeTurfCid(7, 5)));
    EXPECT_FALSE(shows(MakeTurfCid(6, 5)));
    // It steps west and glides there from where it was: both tiles are lit while it is on its way.
    ASSERT_TRUE(world.StepGlide(*lamp, 6, 5, 1));
    world.RebuildCellLists(client::MovableKind::kObj);
    EXPECT_TRUE(shows(MakeTurfCid(6, 5)));
    EXPECT_TRUE(shows(MakeTurfCid(7, 5)));
    lamp->motion[0] = 0;  // the glide is over
    EXPECT_FALSE(shows(MakeTurfCid(7, 5)));
}

TEST_F(HandFilledMap, ALightThatItsAnimationTurnsOnLightsItsTileMeanwhile) {
    // The lamp is dark, as its animation from a bright look to its own leaves it at the end.
    constexpr uint32_t kLampLook = 18, kBrightLook = 19;
    world.Appearances().Get(kAreaLook)->luminosity = 0;
    world.view.seeInDark = 0;
    Define(kLampLook, 7, 3).luminosity = 0;
    Define(kBrightLook, 7, 3).luminosity = 4;
    client::ClientMovable* lamp = world.SetMovableAppearance(client::MovableKind::kObj, 1, 0, kLampLook);
    world.MoveMovable(*lamp, 7, 5, 1);
    world.RebuildCellLists(client::MovableKind::kObj);
    const auto lit = [&] { return Find(Build(kAnyChange), MakeTurfCid(7, 5)) != nullptr; };
    EXPECT_FALSE(lit());
    lamp->animation = client::NewAnimationStep(0);
    lamp->animation->from = kBrightLook;
    lamp->animation->to = kLampLook;
    lamp->animation->span = lamp->animation->loopPeriod = lamp->animation->end = 10;
    world.time = 5;
    EXPECT_TRUE(lit()) << "halfway, the lamp still gives light";
}

TEST_F(HandFilledMap, SeeBlacknessDarkensTheUnseenTilesInsideThePanesBorder) {
    for (uint16_t y = 1; y <= 9; ++y) world.GetMapCell(7, y, 1)->turf = kWallLook;
    world.view.sightFlags = client::kSeeSelf | client::kSeeBlackness;
    std::set<std::pair<int, int>> dark;
    const MapIconList& list = Build();
    for (const MapIcon& entry : list.Entries()) {
        if (!entry.Has(client::kUnlit)) continue;
        dark.emplace(entry.tile_x, entry.tile_y);
        EXPECT_TRUE(std::isinf(entry.layer));
        EXPECT_EQ(entry.width, 32);
        EXPECT_EQ(entry.icon, client::kNoIcon);
    }
    // The pane is the view with its margins, 9 by 9 tiles from (1, 1) of the map; the image shows the 7 by 7 tiles
    // of the view, (2, 2) to (8, 8). Column 8, beyond the wall, is the image's last and lies inside the pane's border.
    const auto column = [](int x) {
        std::set<std::pair<int, int>> tiles;
        for (int y = 0; y < 7; ++y) tiles.emplace(x, y);
        return tiles;
    };
    EXPECT_EQ(dark, column(6));
    for (uint16_t y = 1; y <= 9; ++y) world.GetMapCell(6, y, 1)->turf = kWallLook;
    dark.clear();
    const MapIconList& walled = Build();
    for (const MapIcon& entry : walled.Entries()) {
        if (entry.Has(client::kUnlit)) dark.emplace(entry.tile_x, entry.tile_y);
    }
    EXPECT_TRUE(walled.has_unlit);
    // Behind the new wall at 6 lies column 7 too; column 9 of the map is the pane's border and is never dark.
    std::set<std::pair<int, int>> expected = column(5);
    expected.merge(column(6));
    EXPECT_EQ(dark, expected);
}

TEST_F(HandFilledMap, ImagesDrawOverTheirObjectAndAnOverridingImageTakesItsPlace) {
    constexpr uint32_t kImageLook = 16, kStateLook = 17;
    world.server.version = 515;  // images change at once
    Define(kImageLook, 6, -1);
    Define(kStateLook, client::kNoIcon, -1).iconState = "hurt";
    world.ShowImage(1, kImageLook, MakeMobCid(1), true);
    world.ShowImage(2, kStateLook, MakeMobCid(1), true);
    const auto iconsOfMob = [&] {
        std::vector<std::pair<uint32_t, float>> found;
        for (const MapIcon& entry : Build(kAnyChange).Entries()) {
            if (entry.cid == MakeMobCid(1)) found.emplace_back(entry.icon, std::floor(entry.layer + 0.5f));
        }
        return found;
    };
    // The mob's own icon (2 of the resource table, unloaded), then the image's at FLY_LAYER, then an image that has
    // only a state, which shows the mob's icon.
    using Icons = std::vector<std::pair<uint32_t, float>>;
    const uint32_t pending = client::kNoIcon;
    EXPECT_EQ(iconsOfMob(), (Icons{{pending, 4}, {pending, 5}, {pending, 5}}));
    EXPECT_EQ(world.ImagesOn(world.GetMob(1)->imageHead), (std::vector<uint32_t>{1, 2}));
    // Each names the resource that it draws, found among the icon resources.
    IconStandIn icons(world);
    const auto askedBeyondTurfs = [&] {
        std::vector<uint32_t> asked;
        for (uint32_t resource : icons.asked) {
            if (resource != 1) asked.push_back(resource);  // the turfs' icon
        }
        icons.asked.clear();
        return asked;
    };
    iconsOfMob();
    EXPECT_EQ(askedBeyondTurfs(), (std::vector<uint32_t>{2, 6, 2}));

    world.Appearances().Get(kImageLook)->flags |= uint64_t{1} << 18;  // override
    EXPECT_EQ(iconsOfMob().size(), 2u) << "the mob's own icon gives way to the overriding image";
    EXPECT_EQ(askedBeyondTurfs(), (std::vector<uint32_t>{2, 6, 2}));
}

TEST_F(ScreenObjects, ScreenLocationsFindTheirCells) {
    world.view.viewWidth = world.view.viewHeight = 15;
    EXPECT_EQ(CellsOf(AddScreenObject(1, "EAST-1,NORTH")), (std::set<std::pair<int, int>>{{13, 14}}));
    EXPECT_EQ(CellsOf(AddScreenObject(2, "3,2 to 1,1")),
              (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}))
        << "corners given the wrong way round are swapped";
    const client::ScreenPos* pos = display.Screens().PositionOf(world, MakeObjCid(2));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(std::pair(pos->x1, pos->x2), std::pair(1, 3));
    EXPECT_EQ(CellsOf(AddScreenObject(3, "1,1 to 3,3")).size(), 9u);
    EXPECT_EQ(display.Screens().PositionOf(world, AddScreenObject(4, "not a place")), nullptr);
}

TEST_F(ScreenObjects, ACentredObjectOfAnEvenViewLiesHalfATileOn) {
    struct Case {
        uint16_t viewWidth;
        int column;
        uint16_t pixelX;
    };
    for (const Case& c : {Case{15, 7, 0}, Case{14, 6, 16}}) {
        world.view.viewWidth = world.view.viewHeight = c.viewWidth;
        world.lists.screen.clear();
        const Cid cid = AddScreenObject(1, "CENTER,1");
        EXPECT_EQ(CellsOf(cid), (std::set<std::pair<int, int>>{{c.column, 0}})) << c.viewWidth;
        std::vector<Cid> found;
        std::vector<uint16_t> xs;
        display.Screens().GetScreenObjectsAt({}, c.column, 0, found, &xs, nullptr);
        ASSERT_EQ(xs.size(), 1u);
        EXPECT_EQ(xs[0], c.pixelX) << c.viewWidth;
    }
}

TEST_F(ScreenObjects, AnObjectLeftOfTheViewGrowsTheGridAndShiftsTheOthers) {
    const Cid first = AddScreenObject(1, "1,1");
    EXPECT_EQ(CellsOf(first), (std::set<std::pair<int, int>>{{0, 0}}));
    const Cid left = AddScreenObject(2, "-1,1");
    EXPECT_EQ(CellsOf(left), (std::set<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(CellsOf(first), (std::set<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(display.Screens().MainGrid().originX, 2);

    // The image grows by the two columns on the left; the map stays where the view is.
    const MapIconList& list = Build();
    EXPECT_EQ(list.context.tiles_x, 9);
    EXPECT_EQ(list.context.clip_x, 2);
    const MapIcon* mob = Find(list, MakeMobCid(1));
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->x, (2 + 3) * 32);
    const MapIcon* screen = Find(list, first);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->x, 2 * 32);
    EXPECT_EQ(Find(list, left)->x, 0);
}

TEST_F(ScreenObjects, ABuildAfterTheScreensGridChangedReportsAChangeOnce) {
    AddScreenObject(1, "1,1");
    Build();
    Build(0, false);
    // The front end has the screens placed anew for a wider view, with nothing else changed in the world.
    world.view.viewWidth = 8;
    display.RefreshScreens();
    EXPECT_EQ(Build(1, false).context.tiles_x, 8);
    Build(0, false);
}

TEST_F(ScreenObjects, AScreenObjectIsDrawnOverTheMapAtItsPlace) {
    const Cid cid = AddScreenObject(1, "2:4,1:-3");
    world.server.worldVersion = 515;
    const MapIconList& list = Build();
    const MapIcon* screen = Find(list, cid);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->Has(client::kScreenObject));
    EXPECT_EQ(screen->x, 32 + 4);
    EXPECT_EQ(screen->y, 7 * 32 - 32 + 3) << "the bottom row, three pixels down";
    EXPECT_EQ(&list.Entries().back(), screen) << "above the map";
    EXPECT_EQ(screen->subplane, 1);
}

TEST_F(ScreenObjects, ALargeScreenObjectOfAnOlderWorldHidesTheDarknessUnderItWhicheverWayTheMapIsTurned) {
    IconStandIn icons(world);
    QXIcon icon;
    QXGraphic state(1, 1, {}, 0, PixBitsShared(PixBits(64, 64)));
    (void)icon.insert(std::move(state));
    icons.Load(8, icon, 64, 64);
    // Two tiles square, on the view's second column and row from its lower left corner.
    const Cid panel = AddScreenObject(1, "2,2");
    // Nothing is lit and the player cannot see in the dark: every tile of the view is unseen and drawn dark.
    world.Appearances().Get(kAreaLook)->luminosity = 0;
    world.view.seeInDark = 0;
    world.view.sightFlags = client::kSeeSelf | client::kSeeBlackness;
    const auto darkTiles = [&] {
        std::set<std::pair<int, int>> dark;
        const MapIconList& list = Build(kAnyChange);
        EXPECT_NE(Find(list, panel), nullptr);
        for (const MapIcon& entry : list.Entries()) {
            if (entry.Has(client::kUnlit)) dark.emplace(entry.tile_x, entry.tile_y);
        }
        return dark;
    };
    // Rows count from the image's top: the object's rows 1 and 2 from the bottom of seven are rows 5 and 4.
    const std::set<std::pair<int, int>> under = {{1, 4}, {2, 4}, {1, 5}, {2, 5}};
    for (const uint8_t facing : {client::kFacingNorth, client::kFacingSouth, client::kFacingEast}) {
        world.view.facing = facing;
        world.server.worldVersion = 510;
        const std::set<std::pair<int, int>> all = darkTiles();
        EXPECT_EQ(all.size(), 49u) << "facing " << int{facing};
        world.server.worldVersion = 509;
        std::set<std::pair<int, int>> uncovered = all;
        for (const auto& tile : under) uncovered.erase(tile);
        EXPECT_EQ(darkTiles(), uncovered) << "facing " << int{facing};
    }
}

TEST_F(ScreenObjects, AMapControlThatAScreenObjectNamesGetsItsOwnList) {
    const Cid cid = AddScreenObject(1, "inventory:2,1 to 3,2");
    MapIconList* list = nullptr;
    EXPECT_EQ(display.BuildMapIcons("nowhere", &list, false, true), 0);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(display.BuildMapIcons("Inventory", &list, false, true), 1) << "ids are found in any case";
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->context.tiles_x, 3);
    EXPECT_EQ(list->context.tiles_y, 2);
    EXPECT_EQ(std::string(list->context.name.View()), "inventory");
    EXPECT_EQ(list->count, 4u) << "the object in each of its four cells";
    for (const MapIcon& entry : list->Entries()) EXPECT_EQ(entry.cid, cid);
    EXPECT_EQ(Find(Build(), cid), nullptr) << "not on the main map";
    EXPECT_NE(display.WorkingListJson("inventory").find("\"tiles\""), std::string::npos);

    // Once nothing names it, its grid goes; the control stays with an empty box.
    world.lists.screen.clear();
    world.displayChanged = true;
    ASSERT_EQ(display.BuildMapIcons("inventory", &list, false, true), 1);
    EXPECT_EQ(list->count, 0u);
}

TEST_F(ScreenObjects, TheControlsCountAChangeOnlyWhenOneComesOrGoesOrItsBoxChanges) {
    AddScreenObject(1, "inventory:1,1");
    display.RefreshScreens();
    const client::MapControls& controls = display.Controls();
    const uint64_t made = controls.Changes();
    display.RefreshScreens();
    EXPECT_EQ(controls.Changes(), made) << "the same boxes placed again";
    AddScreenObject(2, "inventory:2,1");
    display.RefreshScreens();
    EXPECT_GT(controls.Changes(), made) << "a box one cell wider";
    EXPECT_EQ(controls.Find("INVENTORY")->right, 2);
}

TEST(MapControls, EachOfThousandsIsFoundByItsIdInAnyCaseTheNewestFirst) {
    client::MapControls controls;
    constexpr int kControls = 3000;
    for (int i = 1; i <= kControls; ++i) controls.Add("c" + std::to_string(i));
    ASSERT_EQ(controls.All().size(), size_t{kControls});
    EXPECT_EQ(controls.All().front()->id, "c3000");
    for (int i = 1; i <= kControls; ++i) {
        const client::MapControl* found = controls.Find("C" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->id, "c" + std::to_string(i));
    }
    EXPECT_EQ(controls.Find(""), nullptr);
    EXPECT_EQ(controls.Find("c0"), nullptr);

    const client::MapControl& newer = controls.Add("C7");
    EXPECT_EQ(controls.Find("c7"), &newer) << "of two in different cases, the newer";
    const uint64_t before = controls.Changes();
    controls.Remove("c7");
    EXPECT_EQ(controls.Find("C7"), nullptr) << "both go";
    EXPECT_EQ(controls.All().size(), size_t{kControls - 1});
    EXPECT_GT(controls.Changes(), before);
    controls.Clear();
    EXPECT_EQ(controls.Find("c1"), nullptr);
}

TEST_F(ScreenObjects, AMapControlsListKeepsTheParticleSetsOfTheObjectsItShows) {
    const Cid shown = AddScreenObject(1, "inventory:1,1");
    const Cid plain = AddScreenObject(2, "inventory:2,1");
    world.GetObj(1)->particleSet = world.GetObj(2)->particleSet = 3;
    const auto sparks = std::make_shared<client::ParticleSet>(3, 1, 0.0f);
    display.findParticles = [&](Cid object) {
        return object == shown ? sparks : std::shared_ptr<const client::ParticleSource>();
    };
    MapIconList* list = nullptr;
    ASSERT_EQ(display.BuildMapIcons("inventory", &list, false, true), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->has_particles);
    const MapIcon* withSet = Find(*list, shown);
    ASSERT_NE(withSet, nullptr);
    EXPECT_TRUE(withSet->Has(client::kParticles));
    EXPECT_EQ(withSet->particles, sparks.get());
    EXPECT_FALSE(Find(*list, plain)->Has(client::kParticles)) << "an object whose set is not found shows none";
    EXPECT_EQ(sparks.use_count(), 2) << "the list holds the set while it shows it";
    // A list that shows particles changes with every build.
    EXPECT_EQ(display.BuildMapIcons("inventory", &list, false, true), 1);
}

TEST_F(HandFilledMap, TheLinksOfUnchangedMapTextCarryOverToTheNextList) {
    world.Appearances().Get(kMobLook)->maptext = "<a href=?look>look</a>";
    MapIconList& first = Build();
    MapIcon* mob = const_cast<MapIcon*>(Find(first, MakeMobCid(1)));
    ASSERT_NE(mob, nullptr);
    // The front end lays the text out and registers its link with the list.
    client::MapTextLink* link = new client::MapTextLink;
    link->Add({0, 0, 20, 8});
    mob->maptext_link = link;
    first.AddMapTextLinks(link);
    link->DecRef();
    world.GetMob(1)->pixelX = 2;
    const MapIcon* moved = Find(Build(), MakeMobCid(1));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->maptext_link, link);
    EXPECT_EQ(link->RefCount(), 2u) << "both lists hold it";
    world.Appearances().Get(kMobLook)->maptext = "other";
    EXPECT_EQ(Find(Build(), MakeMobCid(1))->maptext_link, nullptr);
    EXPECT_EQ(link->RefCount(), 1u);
}

TEST_F(HandFilledMap, ALargeObjectBeyondThePaneReachesIntoTheView) {
    constexpr uint32_t kStatueLook = 19;
    IconStandIn icons(world);
    const auto loadStatue = [&](uint16_t width) {
        QXIcon icon;
        QXGraphic state(1, 1, {}, 0, PixBitsShared(PixBits(width, 32)));
        state.At(0, 0).block = width;
        (void)icon.insert(std::move(state));
        icons.Load(9, icon, width, 32);
    };
    loadStatue(96);
    Define(kStatueLook, 9, 3);
    // West of the window, so kept beside it; its tile lies a column beyond the pane's margin.
    client::ClientMovable* statue = world.SetMovableAppearance(client::MovableKind::kObj, 1, 0, kStatueLook);
    world.MoveMovable(*statue, 0, 5, 1);
    world.RebuildCellLists(client::MovableKind::kObj);
    ASSERT_NE(world.Side().Find(0, 5, 1), nullptr);
    const MapIcon* entry = Find(Build(), MakeObjCid(1));
    ASSERT_NE(entry, nullptr) << "three tiles wide, it reaches two tiles east into the pane";
    EXPECT_EQ(entry->x, -2 * 32);
    EXPECT_EQ(entry->width, 96);
    loadStatue(32);
    EXPECT_EQ(Find(Build(), MakeObjCid(1)), nullptr) << "one tile wide, it stays out of sight";
}

TEST_F(HandFilledMap, SideAndIsometricMapsDrawTilesBehindFirstWhateverTheirLayers) {
    PlaceMob(2, kMobLook, 5, 6);  // north of the player
    PlaceMob(3, kMobLook, 4, 5);  // west of the player
    const auto index = [](const MapIconList& list, Cid cid) {
        const auto entries = list.Entries();
        return std::ranges::find_if(entries, [cid](const MapIcon& entry) { return entry.cid == cid; }) -
               entries.begin();
    };
    struct Case {
        uint16_t format;
        Cid first, second;  ///< In the order that the format draws them.
    };
    for (const Case& c : {Case{1, MakeMobCid(3), MakeTurfCid(5, 5)}, Case{2, MakeMobCid(2), MakeTurfCid(5, 5)},
                          Case{0, MakeTurfCid(5, 5), MakeMobCid(2)}}) {
        world.geometry.format = c.format;
        world.geometry.tileHeight = world.geometry.iconWidth;
        const MapIconList& list = Build(kAnyChange);
        EXPECT_EQ(list.context.format, static_cast<client::MapFormat>(c.format));
        const auto first = index(list, c.first), second = index(list, c.second);
        ASSERT_LT(second, static_cast<ptrdiff_t>(list.count)) << c.format;
        EXPECT_LT(first, second) << "format " << c.format;
    }
}

TEST_F(HandFilledMap, NaNLayersGoLastAndOutOfViewEntriesArePurged) {
    Define(kCycleLook, 4, std::numeric_limits<float>::quiet_NaN());
    PlaceMob(2, kCycleLook, 4, 4);
    world.GetMob(1)->pixelX = 32 * 40;
    const MapIconList& list = Build();
    EXPECT_EQ(Find(list, MakeMobCid(1)), nullptr);
    EXPECT_TRUE(std::isnan(list.Entries().back().layer));
    EXPECT_EQ(list.Entries().back().cid, MakeMobCid(2));
}

TEST_F(HandFilledMap, FortyThousandEntriesFitInOneList) {
    world.Appearances().Get(kTurfLook)->overlays.assign(820, kOverlayLook);
    const MapIconList& list = Build();
    EXPECT_EQ(list.count, 49u * 821 + 49 + 1);
}

TEST_F(HandFilledMap, AnEntryNamesTheHandleOfTheFrameForItsStateAndDirection) {
    QXIcon icon;
    for (const char* name : {"", "walk"}) {
        QXGraphic state(4, 1, {}, 0, PixBitsShared(PixBits(24, 40)));
        state.name = name;
        for (int dir = 0; dir < 4; ++dir) state.At(0, dir).block = 100 * (name[0] != 0) + dir + 1;
        (void)icon.insert(std::move(state));
    }
    IconStandIn icons(world);
    icons.Load(2, icon, 24, 40);
    world.Appearances().Get(kMobLook)->iconState = "walk";
    world.SetDir(*world.GetMob(1), 4);  // East, the third direction of a state.
    const MapIcon* mob = Find(Build(), MakeMobCid(1));
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->icon, 103u);
    EXPECT_FALSE(mob->Has(client::kIconPending));
    EXPECT_EQ(mob->width, 24);
    EXPECT_EQ(mob->y, 3 * 32 + 32 - 40) << "a tall icon stands on its tile's lower edge";
    // A state that the icon lacks shows the unnamed one; a resource still on its way draws nothing for now.
    world.Appearances().Get(kMobLook)->iconState = "run";
    EXPECT_EQ(Find(Build(), MakeMobCid(1))->icon, 3u);
    world.Appearances().Get(kMobLook)->icon = 7;
    EXPECT_TRUE(Find(Build(), MakeMobCid(1))->Has(client::kIconPending));
}

TEST(MapIconListGrowth, FollowsItsStepsToTheMost) {
    MapIconList list;
    std::vector<uint32_t> steps;
    while (list.IncMapIcons()) steps.push_back(list.capacity);
    EXPECT_THAT(std::vector(steps.begin(), steps.begin() + 6),
                testing::ElementsAre(1024, 1280, 1792, 2304, 3072, 3840));
    EXPECT_EQ(steps[steps.size() - 2], 59392u);
    EXPECT_EQ(steps.back(), 65535u);
}

TEST(MapIconListMatrices, EqualMatricesShareOneCopy) {
    MapIconList list;
    ColorMatrix a;
    a.elements[0] = 0.5f;
    ColorMatrix b = a;
    EXPECT_EQ(list.AddColorMatrix(&a), list.AddColorMatrix(&b));
    EXPECT_EQ(list.misc.matrices.size(), 1u);
    EXPECT_EQ(list.AddColorMatrix(nullptr), nullptr);
}

constexpr const char* kWalkWorld = R"(
#include "map.qxm"
/turf
	maptext = "."
/mob
	maptext = "@"
/world
	view = 3
/mob/Login()
	loc = locate(6, 6, 1)
	src << "in"
)";

TEST(MapDisplayLogin, TheGuestsMobIsAtTheViewsCentreAndStaysThereAsItWalks) {
    FreshUser user;
    TestServer server;
    std::string map = "\"a\" = (/turf,/area)\n\n(1,1,1) = {\"\n";
    for (int row = 0; row < 12; ++row) map += std::string(12, 'a') + "\n";
    server.folder.Write("game/map.qxm", map + "\"}\n");
    server.Start(kWalkWorld, {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;
    RecordingClient front;
    client::ZalkClientCore& core = *front.Core();
    front.InitClient();
    front.GuestLogin();
    front.HandleLink("orvak://127.0.0.1:" + std::to_string(server.GetServerPort()));
    ASSERT_TRUE(PumpUntil([&] { return core.world.windowPlaced && core.world.GetMob(core.world.playerMob); }))
        << front.debug;
    for (int step = 0; step < 2; ++step) {
        client::MapIconList* list = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            front.GetMapIcons(nullptr, &list, 0, 1);
            const client::ClientMovable* mob = core.world.GetMob(core.world.playerMob);
            // Once its step has been glided, it is drawn at its tile.
            return mob && mob->x == 5 + step && core.world.GlidingAtoms().empty() && list && list->count > 0;
        })) << front.debug
            << " count " << (list ? list->count : 0) << " mob "
            << (core.world.GetMob(core.world.playerMob) ? core.world.GetMob(core.world.playerMob)->x : 0);
        list->Lock();
        const MapIcon* mob = nullptr;
        int turfs = 0;
        for (const MapIcon& entry : list->Entries()) {
            if (entry.cid == MakeMobCid(core.world.playerMob)) mob = &entry;
            turfs += entry.cid.kind == CidKind::kTurf;
        }
        ASSERT_NE(mob, nullptr);
        const auto& context = list->context;
        EXPECT_EQ(mob->x, (context.clip_x + context.view_width / 2) * context.tile_width);
        EXPECT_EQ(mob->y, (context.margin_y + context.view_height / 2) * context.tile_height);
        EXPECT_GT(turfs, 0);
        list->Unlock();
        if (step == 0) {
            ASSERT_TRUE(PumpUntil([&] { return front.GenMoveCommand(4); }));
        }
    }
    front.CloseClient();
}

/// A window's front end whose frames can be shown as letters.
class FrameShowingClient : public IconKeepingClient {
public:
    /// The pixels of the frame with that handle, shown as letters.
    std::string FrameShown(uint32_t handle) const {
        return handle == 0 || handle > frames.size() ? "none" : Show(*frames[handle - 1]);
    }
};

constexpr const char* kPaintedWorld = R"(#include "map.qxm"
/turf
	icon = 'floor.png'
/mob
	icon = 'player.png'
/world
	view = 2
/mob/Login()
	loc = locate(4, 4, 1)
	src << "in"
)";

std::string PngOf(std::string_view picture) {
    const IconFileBytes png = WritePngIcon(Draw(picture)).value();
    return std::string(png.begin(), png.end());
}

// The files of the world's icons come over the socket into the cache, load into the front end, and their frames are
// what the entries name.
TEST(MapDisplayLogin, AFrontEndThatShowsIconsGetsTheWorldsFilesAndTheirFramesAreDrawn) {
    FreshUser user;
    TestServer server;
    std::string map = "\"a\" = (/turf,/area)\n\n(1,1,1) = {\"\n";
    for (int row = 0; row < 8; ++row) map += std::string(8, 'a') + "\n";
    server.folder.Write("game/map.qxm", map + "\"}\n");
    const std::string floor(32, 'G'), player(32, 'R');
    std::string floorRows = floor, playerRows = player;
    for (int row = 1; row < 32; ++row) floorRows += "/" + floor, playerRows += "/" + player;
    server.folder.Write("game/floor.png", PngOf(floorRows));
    server.folder.Write("game/player.png", PngOf(playerRows));
    server.Start(kPaintedWorld, {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;

    FrameShowingClient front;
    client::ZalkClientCore& core = *front.Core();
    front.InitClient();
    // Left at the library's own effects, as a front end without a map is, the client would fetch no icon at all.
    front.TurnSupportedGlitzOn(static_cast<uint8_t>(EffectFlag::kGraphics));
    front.GuestLogin();
    front.HandleLink("orvak://127.0.0.1:" + std::to_string(server.GetServerPort()));
    client::MapIconList* list = nullptr;
    const auto drawn = [&](const MapIcon& entry) { return !entry.Has(client::kIconPending) && entry.icon != 0; };
    ASSERT_TRUE(PumpUntil([&] {
        front.GetMapIcons(nullptr, &list, 0, 1);
        if (!list || list->count == 0 || core.world.playerMob == client::kNoClientId) return false;
        return std::ranges::all_of(list->Entries(), drawn);
    })) << front.debug;
    list->Lock();
    int turfs = 0, mobs = 0;
    for (const MapIcon& entry : list->Entries()) {
        const bool isPlayer = entry.cid == MakeMobCid(core.world.playerMob);
        if (entry.cid.kind == CidKind::kArea) continue;
        mobs += isPlayer;
        turfs += entry.cid.kind == CidKind::kTurf;
        EXPECT_EQ(front.FrameShown(entry.icon), isPlayer ? playerRows : floorRows);
    }
    list->Unlock();
    EXPECT_EQ(mobs, 1);
    EXPECT_GT(turfs, 0);
    EXPECT_EQ(core.resources.MainCache().GetEntryCount(), 2u);
    front.CloseClient();
}

constexpr const char* kDoorWorld = R"(#include "map.qxm"
/turf
	icon = 'tile.png'
/mob
	icon = 'tile.png'
/turf/wall
	opacity = 1
/obj/door
	opacity = 1
/mob/other
/world
	view = 3
/mob/Login()
	loc = locate(3, 4, 1)
	src << "in"
/mob/verb/open()
	for(var/obj/door/door in world)
		door.opacity = 0
	src << "opened"
/mob/verb/look()
	var/seen = ""
	for(var/turf/T in view(src))
		seen += "[T.x],[T.y];"
	for(var/mob/other/M in view(src))
		seen += "other;"
	src << "sees [seen]"
)";

/// The client's picture of a room and the one beyond its door, against the world's own `view()`.
class DoorWorld : public testing::Test {
protected:
    void SetUp() override {
        // Two rooms with a wall between them and a closed door in it; another mob waits in the second room.
        server.folder.Write("game/map.qxm",
                            "\"w\" = (/turf/wall,/area)\n\".\" = (/turf,/area)\n"
                            "\"d\" = (/turf,/obj/door,/area)\n\"o\" = (/turf,/mob/other,/area)\n\n"
                            "(1,1,1) = {\"\nwwwwwwwww\nw...w...w\nw...w...w\nw...do..w\n"
                            "w...w...w\nw...w...w\nwwwwwwwww\n\"}\n");
        server.folder.Write("game/tile.png", PngOf("R"));
        server.Start(kDoorWorld, {}, "0");
        ASSERT_NE(server.GetServerPort(), 0u) << server.log;
        front.InitClient();
        front.GuestLogin();
        front.HandleLink("orvak://127.0.0.1:" + std::to_string(server.GetServerPort()));
        ASSERT_TRUE(PumpUntil([&] { return Said("in"); })) << front.debug;
    }

    bool Said(std::string_view text) const {
        return std::ranges::any_of(front.output, [&](const std::string& line) { return line.starts_with(text); });
    }

    /// What the world's view() names, as "x,y" of its turfs and "other" for the other mob.
    std::set<std::string> WorldView() {
        front.output.clear();
        EXPECT_TRUE(front.ParseUserCommand("look"));
        std::set<std::string> seen;
        EXPECT_TRUE(PumpUntil([&] { return Said("sees "); })) << front.debug;
        for (const std::string& line : front.output) {
            if (!line.starts_with("sees ")) continue;
            for (const std::string_view item : SplitText(std::string_view(line).substr(5), ';')) {
                const std::string_view trimmed = item.substr(0, item.find('\n'));
                if (!trimmed.empty()) seen.emplace(trimmed);
            }
        }
        return seen;
    }

    /// The same names for the entries of the client's list that lie within the world's view of the player.
    std::set<std::string> ClientView() {
        client::MapIconList* list = nullptr;
        // A few frames, so that whatever the last messages changed is in the list.
        for (int frame = 0; frame < 3; ++frame) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            EXPECT_TRUE(PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }));
            front.GetMapIcons(nullptr, &list, 0, 1);
        }
        std::set<std::string> seen;
        const client::ClientWorld& world = front.Core()->world;
        list->Lock();
        for (const MapIcon& entry : list->Entries()) {
            if (entry.cid.kind == CidKind::kTurf) {
                // The client counts tiles from 0, the world's script from 1.
                const int x = static_cast<int>(entry.cid.index & 0xFFFF) + 1,
                          y = static_cast<int>(entry.cid.index >> 16) + 1;
                if (std::abs(x - 3) <= 3 && std::abs(y - 4) <= 3)
                    seen.insert(std::to_string(x) + "," + std::to_string(y));
            } else if (entry.cid.kind == CidKind::kMob && entry.cid.index != world.playerMob) {
                seen.insert("other");
            }
        }
        list->Unlock();
        return seen;
    }

    /// Of the world's names, those on tiles that the client's image shows: the view itself, not its margins.
    std::set<std::string> InImage(const std::set<std::string>& names) {
        client::MapIconList* list = nullptr;
        front.GetMapIcons(nullptr, &list, 0, 0);
        // A turf's entry names its map tile and its tile in the image, whose rows count from the top.
        int firstX = 0, topY = 0;
        list->Lock();
        for (const MapIcon& entry : list->Entries()) {
            if (entry.cid.kind != CidKind::kTurf) continue;
            firstX = static_cast<int>(entry.cid.index & 0xFFFF) - entry.tile_x + 1;
            topY = static_cast<int>(entry.cid.index >> 16) + entry.tile_y + 1;
            break;
        }
        const int columns = list->context.tiles_x, rows = list->context.tiles_y;
        list->Unlock();
        std::set<std::string> shown;
        for (const std::string& name : names) {
            int x = 0, y = 0;
            const bool tile = std::sscanf(name.c_str(), "%d,%d", &x, &y) == 2;
            if (tile && (x < firstX || x >= firstX + columns || y > topY || y <= topY - rows)) continue;
            shown.insert(name);
        }
        return shown;
    }

    FreshUser user;
    TestServer server;
    RecordingClient front;
};

TEST_F(DoorWorld, AMobBeyondAClosedDoorIsHiddenAndShownOnceTheDoorOpensAsTheWorldsViewAgrees) {
    const std::set<std::string> closed = WorldView();
    EXPECT_FALSE(closed.contains("other"));
    EXPECT_TRUE(closed.contains("5,4")) << "the door's own tile is seen";
    const std::set<std::string> drawn = ClientView();
    EXPECT_EQ(drawn, InImage(closed));

    front.output.clear();
    ASSERT_TRUE(front.ParseUserCommand("open"));
    ASSERT_TRUE(PumpUntil([&] { return Said("opened"); })) << front.debug;
    const std::set<std::string> open = WorldView();
    EXPECT_TRUE(open.contains("other"));
    EXPECT_TRUE(open.contains("6,4"));
    const std::set<std::string> drawnOpen = ClientView();
    EXPECT_EQ(drawnOpen, InImage(open));

    // This world is not built for debugging, so its players get no dump of the list.
    ASSERT_TRUE(front.ParseUserCommand(".debug"));
    ASSERT_TRUE(front.ParseUserCommand("profile mapicons"));
    PumpUntilIdle();
    EXPECT_FALSE(IsFile(GetUserConfigFile("mapicons.json")));
    front.CloseClient();
}

}  // namespace
}  // namespace orvak::test
