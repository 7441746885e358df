/*
 * Checks the map when it is drawn as characters instead of icons: which cell a tile ends up with,
 * and which looks had a part in it. The fixture gives turf and mob a glyph text, BuildText builds
 * the list in text mode, and Cells folds that list into one cell per tile. Character and
 * background are painted separately, each with a layer of its own. The last test calls the
 * painting functions directly, on a cell that it clears between calls.
 */
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "client/display/expansion/text_cells.h"
#include "client/display/hand_filled_map.h"

// The map drawn in text mode: each tile one character cell that the looks on it paint.

namespace orvak::test {
namespace {

using Tile = std::pair<int, int>;

/// The cell that the front end draws on each tile: the last entry of a tile carries it.
std::map<Tile, TmovieFrame> Cells(const MapIconList& list) {
    std::map<Tile, TmovieFrame> shown;
    // Later entries overwrite earlier ones of the same tile, so the result depends on the list
    // keeping a tile's entries in painting order.
    for (const MapIcon& entry : list.Entries()) shown[{entry.tile_x, entry.tile_y}] = entry.text_frame;
    return shown;
}

std::map<Tile, char32_t> Characters(const MapIconList& list) {
    std::map<Tile, char32_t> shown;
    for (const auto& [tile, cell] : Cells(list)) shown[tile] = cell.codePoint;
    return shown;
}

/// The colour that a glyph text gives its background.
ColRGBA BackgroundOf(std::string_view glyphText) {
    return TextMovie(glyphText).Frames().at(0).background;
}

class TextMode : public ScreenObjects {
protected:
    TextMode() {
        world.Appearances().Get(kTurfLook)->glyphText = ".";
        world.Appearances().Get(kMobLook)->glyphText = "@";
    }
    // `expectChanged` is the result that the build must report: 1 for a changed list, 0 for an
    // unchanged one, kAnyChange where either will do.
    MapIconList& BuildText(int8_t expectChanged = kAnyChange) { return Build(expectChanged, true, true); }
};

TEST_F(TextMode, EachSeenTileShowsTheCharacterOfItsHighestLook) {
    // An overlay of the mob below it sets only the background of the mob's cell.
    constexpr uint32_t kShadowLook = 20;
    // Layer 1 lies below the mob's 4, so '#' loses to '@', while the red background stays because
    // the mob's glyph brings none.
    Define(kShadowLook, client::kNoIcon, 1).glyphText = "<font bgcolor=red>#";
    world.Appearances().Get(kMobLook)->overlays = {kShadowLook};
    const MapIconList& list = BuildText(1);
    EXPECT_EQ(list.context.tile_width, client::kTextCellSize);
    EXPECT_EQ(list.context.pixel_width, 7 * client::kTextCellSize);
    const std::map<Tile, char32_t> shown = Characters(list);
    ASSERT_EQ(shown.size(), 49u) << "every tile of the view, and nothing of its margins";
    EXPECT_EQ(shown.at({3, 3}), U'@');
    EXPECT_EQ(shown.at({0, 0}), U'.');
    const MapIcon* mob = Find(list, MakeMobCid(1));
    ASSERT_NE(mob, nullptr);
    EXPECT_EQ(mob->x, 3 * client::kTextCellSize);
    EXPECT_EQ(mob->icon, client::kNoIcon);
    EXPECT_EQ(mob->layer, 4);
    const TmovieFrame cell = Cells(list).at({3, 3});
    EXPECT_TRUE(cell.flags.Has(TmovieFlag::kHasBackground));
    EXPECT_EQ(cell.background, BackgroundOf("<font bgcolor=red>#"));
    EXPECT_EQ(cell.layer, 4) << "the character stays the mob's";

    // The same map drawn with icons again is a list of its own.
    EXPECT_EQ(Build(1, false).context.tile_width, 32);
}

TEST_F(TextMode, AnUnseenTileShowsOnlyWhatTheSightFlagsName) {
    // The wall fills column 7 over the whole height of the view, so there is no looking round its
    // ends at column 8.
    for (uint16_t y = 1; y <= 9; ++y) world.GetMapCell(7, y, 1)->turf = kWallLook;
    world.Appearances().Get(kWallLook)->glyphText = "#";
    PlaceMob(2, kMobLook, 8, 5);
    // Map (8, 5) is tile (6, 3) of the image.
    const auto cidsOn = [&](Tile tile) {
        std::vector<Cid> found;
        for (const MapIcon& entry : BuildText().Entries()) {
            if (Tile{entry.tile_x, entry.tile_y} == tile) found.push_back(entry.cid);
        }
        return found;
    };
    EXPECT_THAT(cidsOn({6, 3}), testing::IsEmpty());
    EXPECT_THAT(cidsOn({5, 3}), testing::ElementsAre(MakeAreaCid(0), MakeTurfCid(7, 5))) << "the wall itself is seen";
    world.view.sightFlags = client::kSeeSelf | client::kSeeMobs;
    EXPECT_THAT(cidsOn({6, 3}), testing::ElementsAre(MakeMobCid(2)));
    world.view.sightFlags = client::kSeeSelf | client::kSeeTurfs;
    EXPECT_THAT(cidsOn({6, 3}), testing::ElementsAre(MakeAreaCid(0), MakeTurfCid(8, 5)));
}

TEST_F(TextMode, AGlyphTextPlaysItsCharactersInTurn) {
    world.Appearances().Get(kTurfLook)->glyphText = "ab";
    EXPECT_EQ(Characters(BuildText(1)).at({0, 0}), U'a');
    EXPECT_EQ(Characters(BuildText(0)).at({0, 0}), U'a');
    // One step moves the movie on to 'b' and asks for a redraw; before it, a second build reported
    // no change.
    world.StepIconAnimations(true);
    EXPECT_TRUE(world.redraw);
    EXPECT_EQ(Characters(BuildText(1)).at({0, 0}), U'b');
}

TEST_F(TextMode, AMissileOverATileShowsAboveWhatStandsThere) {
    constexpr uint32_t kArrowLook = 21;
    Define(kArrowLook, 9, 5).glyphText = "*";
    client::ClientMissile* arrow = world.CreateMissile(kArrowLook, 4, 5, Cid::Null(), 9, 5);
    ASSERT_NE(arrow, nullptr);
    // 4.6 rounds to map column 5, which is tile 5 - 2 = 3. Column 4 is tile 2 and keeps its floor
    // character.
    arrow->x = 4.6f;  // nearest to the mob's tile
    const MapIconList& list = BuildText();
    EXPECT_EQ(Characters(list).at({3, 3}), U'*');
    EXPECT_EQ(Characters(list).at({2, 3}), U'.');
    const MapIcon* entry = Find(list, Cid::Null());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Tile(entry->tile_x, entry->tile_y), Tile(3, 3));
}

TEST_F(TextMode, ScreenObjectsPaintTheirOwnCellsOnTheMainMapAndOnAMapControl) {
    AddScreenObject(1, "1,1");
    AddScreenObject(2, "panel:1,1");
    world.Appearances().Get(kFirstScreenLook + 1)->glyphText = "X";
    world.Appearances().Get(kFirstScreenLook + 2)->glyphText = "Y";
    const MapIconList& list = BuildText();
    const MapIcon* onMap = Find(list, MakeObjCid(1));
    ASSERT_NE(onMap, nullptr);
    EXPECT_TRUE(onMap->Has(client::kScreenObject));
    EXPECT_EQ(onMap->text_frame.codePoint, U'X');

    MapIconList* panel = nullptr;
    // Object 2 names the control in its screen location, so the panel's list holds that object
    // alone, without the map's turfs or mobs.
    ASSERT_EQ(display.BuildMapIcons("panel", &panel, true, true), 1);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->count, 1u);
    EXPECT_EQ(panel->icons[0].cid, MakeObjCid(2));
    EXPECT_EQ(panel->icons[0].text_frame.codePoint, U'Y');
}

TEST_F(TextMode, LooksPaintUnderlaysFirstAndTheLaterOfEqualLayersWins) {
    constexpr uint32_t kBase = 30, kUnder = 31, kOverA = 32, kOverB = 33;
    Define(kBase, client::kNoIcon, 3).glyphText = "<font bgcolor=blue>b";
    Define(kUnder, client::kNoIcon, 9).glyphText = "u";
    Define(kOverA, client::kNoIcon, 5).glyphText = "<font bgcolor=green>x";
    Define(kOverB, client::kNoIcon, 5).glyphText = "y";
    client::ClientAppearance& base = *world.Appearances().Get(kBase);
    base.underlays = {kUnder};
    base.overlays = {kOverA, kOverB};
    // The cell gathers what is painted into it along with the layers, so it has to be emptied
    // before each new try, or an old high layer could win.
    TmovieFrame cell;
    EXPECT_EQ(client::OverlayAppearanceText(world, kBase, client::kNoClientId, cell), kBase);
    EXPECT_EQ(cell.codePoint, U'u') << "the underlay lies highest";
    // Now the layers run u (1), b on blue (3), x on green (5), y (5). Of the two at 5 the later y
    // takes the character and, having no background, leaves the green of x.
    world.Appearances().Get(kUnder)->layer = 1;
    cell = {};
    client::OverlayAppearanceText(world, kBase, client::kNoClientId, cell);
    EXPECT_EQ(cell.codePoint, U'y');
    EXPECT_TRUE(cell.flags.Has(TmovieFlag::kHasBackground)) << "a glyph without background keeps the one beneath";
    EXPECT_EQ(cell.background, BackgroundOf("<font bgcolor=green>x"));
    EXPECT_EQ(cell.backgroundLayer, 5);

    // A look that holds itself ends where nesting does.
    base.overlays.push_back(kBase);
    cell = {};
    EXPECT_EQ(client::OverlayAppearanceText(world, kBase, client::kNoClientId, cell), kBase);

    // A placeholder paints with its fallback; an unseen object paints nothing unless asked to.
    constexpr uint32_t kPending = 34;
    world.Appearances().Create(kPending, 0);
    cell = {};
    // kPending was created but never given a look of its own, so the fallback is painted and its
    // number returned.
    EXPECT_EQ(client::OverlayAppearanceText(world, kPending, kBase, cell), kBase);
    world.Appearances().Get(kMobLook)->invisibility = 5;
    // With the player's mob set to 2, mob 1 is no longer the player's own, and its invisibility of
    // 5 hides it.
    world.playerMob = 2;
    cell = {};
    EXPECT_EQ(client::GetCidTextCell(world, MakeMobCid(1), cell, 0), client::kNoClientId);
    EXPECT_EQ(cell.codePoint, TmovieFrame::kEmpty);
}

}  // namespace
}  // namespace orvak::test
