/*
 * Runs the icon operations on pictures a few pixels in size, written as letters, and compares the
 * text form of the result with the expected letters. In those strings a slash starts the next
 * pixel row and a blank separates the cells of a state. The helpers serve colours that no letter
 * stands for, by writing and reading one raw pixel. Operations change their icon in place and
 * return whether they did anything, so many checks look at the return value as well as the
 * picture. The geometry and state tests also use icons cut into tiles, for which a TiledWorld has
 * to exist first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "icons/formats/pixel_sheet.h"
#include "icons/model/icon_directions.h"
#include "icons/operations/color_operations.h"
#include "icons/operations/geometry_operations.h"
#include "icons/operations/state_operations.h"
#include "support/pictures.h"

namespace orvak::test {
namespace {

using enum IconBlendMode;

// These two indices must match the letters R and B in the drawings, because the swap test replaces
// the constants and then reads the letters back.
constexpr ColRGBA kRed = kLetterColors[1];
constexpr ColRGBA kBlue = kLetterColors[3];

// The letter drawn here merely gives a picture of one pixel; its colour is overwritten at once.
QXIcon OnePixel(ColRGBA color) {
    QXIcon icon = DrawIcon("R");
    icon.State(0).At(0, 0).EditBits().At(0, 0) = color;
    return icon;
}

ColRGBA PixelOf(const QXIcon& icon) {
    return icon.State(0).At(0, 0).Bits().At(0, 0);
}

// With alpha 128 on both sides, the modes that intersect give 128 * 128 / 255 = 64 and those that
// unite give 128 + 128 - 64 = 192. Channels are clamped: kAdd turns 200 + 100 into 255 and
// kSubtract turns 0 - 200 into 0. kMultiply rounds, so 100 * 50 / 255 = 19.6 becomes 20. Overlay
// and underlay agree here since both colours are half opaque.
TEST(IconBlend, ColoursAndIconsMixAlike) {
    const std::pair<IconBlendMode, ColRGBA> cases[] = {
        {kAdd, {255, 150, 200, 64}},      {kAnd, {255, 150, 200, 64}}, {kSubtract, {100, 50, 0, 64}},
        {kMultiply, {78, 20, 0, 64}},     {kOr, {255, 150, 200, 192}}, {kOverlay, {150, 75, 100, 192}},
        {kUnderlay, {150, 75, 100, 192}},
    };
    for (const auto& [mode, expected] : cases) {
        QXIcon byColor = OnePixel({200, 100, 0, 128});
        // The copy must be taken before the first blend, or the second would start from pixels
        // already mixed.
        QXIcon byIcon = byColor;
        BlendIconColor(byColor, {100, 50, 200, 128}, mode);
        BlendIcons(byIcon, OnePixel({100, 50, 200, 128}), mode);
        EXPECT_EQ(PixelOf(byColor), expected) << int{ToUnderlying(mode)};
        EXPECT_EQ(PixelOf(byIcon), expected) << int{ToUnderlying(mode)};
    }
}

// The four columns pair opaque with opaque, opaque with clear, clear with opaque and clear with
// clear. Add, subtract and multiply keep the first column alone; the other three modes keep every
// column in which either side is opaque.
TEST(IconBlend, TransparencyIntersectsOrUnites) {
    const std::pair<IconBlendMode, std::string_view> cases[] = {{kAdd, "W..."},      {kSubtract, "?..."},
                                                                {kMultiply, "B..."}, {kOr, "WWB."},
                                                                {kOverlay, "BWB."},  {kUnderlay, "WWB."}};
    for (const auto& [mode, expected] : cases) {
        QXIcon icon = DrawIcon("WW..");
        BlendIcons(icon, DrawIcon("B.B."), mode);
        EXPECT_EQ(Show(icon), expected);
    }
    QXIcon icon = DrawIcon("R");
    // Adding black, multiplying by white and overlaying a colour of alpha 0 change nothing and
    // must say so. As each call returns false, the chain runs through to the last one.
    EXPECT_FALSE(addIconCol(icon, kOpaqueBlack) || multIconCol(icon, kOpaqueWhite) ||
                 overlayIconCol(icon, {9, 9, 9, 0}));
    // Alpha is intersected when adding, so a colour of alpha 0 clears the pixel, and its red does
    // not survive either.
    EXPECT_TRUE(addIconCol(icon, {10, 0, 0, 0}));
    EXPECT_EQ(PixelOf(icon), kTransparentBlack);
}

// A state takes its partner by name and movement: walk meets G. The moving walk has no namesake
// that moves and gets the unnamed moving state, B. The still else finds neither and falls back on
// the first state, R. In spin the layout grows to two directions and three frames, with the third
// frame repeating the first.
TEST(IconBlend, StatesArePairedGrownAndPlaced) {
    const QXIcon other =
        IconOf({DrawState("first", "R"), DrawState("walk", "G"), DrawState("", "B", 1, StateFlag::kMovement),
                DrawState("spin", ". W . . K .", 2, StateFlag::kRewind)});
    QXIcon icon = IconOf({DrawState("walk", "S/S"), DrawState("walk", "S/S", 1, StateFlag::kMovement),
                          DrawState("else", "S/S"), DrawState("spin", "R/R G/G")});
    // Positions count from 1 at the bottom left, so 1, 2 lands on the upper of the two rows.
    BlendIcons(icon, other, kOverlay, 1, 2);
    EXPECT_EQ(Show(icon), "walk:G/S; walk>:B/S; else:R/S; spin:R/R W/R G/G G/G K/R R/R");
    EXPECT_FALSE(icon.State(3).flags.Has(StateFlag::kRewind));
    BlendIcons(icon, IconOf({QXGraphic(1, 0)}), kAdd);
    // Source and target are the same object here. Height 0 is one row below the bottom, so the
    // upper G falls on the lower pixel.
    BlendIcons(icon, icon, kOverlay, 1, 0);
    EXPECT_EQ(Show(icon.State(0).At(0, 0).Bits()), "G/G");
}

// The single S still grows to two directions and two frames, which is why the call reports a
// change although no pixel is mixed.
TEST(IconBlend, AModeOfNoBlendOnlyAlignsTheLayout) {
    const QXIcon other = IconOf({DrawState("", "R G . B", 2)});
    for (const auto mode : {IconBlendMode{5}, IconBlendMode{6}, IconBlendMode{200}}) {
        QXIcon icon = DrawIcon("S");
        EXPECT_TRUE(BlendIcons(icon, other, mode));
        EXPECT_EQ(Show(icon), "S S S S") << static_cast<int>(mode);
    }
}

TEST(IconColours, AreScaledMappedAndSwapped) {
    QXIcon icon = OnePixel({10, 100, 200, 50});
    // A first factor of -1 is refused and leaves the pixel as it was; the next call accepts -1 as
    // its third factor, and blue ends at 255.
    EXPECT_FALSE(multIcon(icon, -1, 2, 2));
    multIcon(icon, 2, 0.505f, -1);
    EXPECT_EQ(PixelOf(icon), (ColRGBA{20, 51, 255, 50}));
    // Twelve numbers are three rows for red, green and blue plus a row that is added. Red and
    // green trade places, and blue becomes -255 + 1 * 255 = 0. Alpha stays at 50.
    mapIconCol(icon, std::vector<float>{0, 1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 1});
    EXPECT_EQ(PixelOf(icon), (ColRGBA{51, 20, 0, 50}));
    // Twenty numbers include alpha: red 51 moves into alpha, alpha 50 doubled becomes red 100, and
    // the added 0.5 gives blue 128 after rounding. A NAN counts as 0.
    mapIconCol(icon, std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, NAN, 0.5f, 0});
    EXPECT_EQ(PixelOf(icon), (ColRGBA{100, 0, 128, 51}));

    icon = DrawIcon("Rh.");
    EXPECT_TRUE(substIconCol(icon, kRed, kBlue, true));
    EXPECT_FALSE(substIconCol(icon, kRed, kBlue, true));
    substIconCol(icon, kTransparentBlack, kOpaqueWhite, true);
    // With true as the last argument the h pixel was not taken for red; with false it is, and gets
    // cleared.
    substIconCol(icon, kRed, kTransparentBlack, false);
    EXPECT_EQ(Show(icon), "B.W");
}

// Turns are clockwise and go by the nearest quarter: -450 is one quarter back, and 89.5 acts as
// 90. A wrapped shift of -3 to the west is 3 to the east, which on two columns equals 1. Box
// corners may come in either order and reach outside the picture. Cropping counts from 0 at the
// top left and excludes the far edge, so -1, 1, 2, 3 gives three columns and two rows.
TEST(IconGeometry, IsTheSameWithAndWithoutTiles) {
    const auto dir = IconDirIndex;
    const std::pair<std::function<bool(QXIcon&)>, std::string_view> cases[] = {
        {[&](QXIcon& icon) { return flipIcon(icon, dir(kNorth)); }, "BW/RG"},
        {[&](QXIcon& icon) { return flipIcon(icon, dir(kWest)); }, "GR/WB"},
        {[&](QXIcon& icon) { return flipIcon(icon, dir(kSoutheast)); }, "WG/BR"},
        {[&](QXIcon& icon) { return flipIcon(icon, dir(kNortheast)); }, "RB/GW"},
        {[](QXIcon& icon) { return turnIcon(icon, 90); }, "BR/WG"},
        {[](QXIcon& icon) { return turnIcon(icon, -450); }, "GW/RB"},
        {[](QXIcon& icon) { return turnIcon(icon, 180); }, "WB/GR"},
        {[](QXIcon& icon) { return turnIcon(icon, 89.5f); }, "BR/WG"},
        {[](QXIcon& icon) { return turnIcon(icon, NAN); }, "../.."},
        {[&](QXIcon& icon) { return shiftIcon(icon, dir(kNortheast), 1, false); }, ".B/.."},
        {[&](QXIcon& icon) { return shiftIcon(icon, dir(kWest), -3, true); }, "GR/WB"},
        {[&](QXIcon& icon) { return shiftIcon(icon, dir(kWest), INT32_MIN, false); }, "../.."},
        {[](QXIcon& icon) { return drawBoxIcon(icon, kOpaqueBlack, 9, 1, 2, -5); }, "RG/BK"},
        {[](QXIcon& icon) { return cropIcon(icon, -1, 1, 2, 3); }, ".BW/..."},
        {[](QXIcon& icon) { return scaleIcon(icon, 4, 2); }, "RRGG/BBWW"},
    };
    for (const auto& [operation, expected] : cases) {
        QXIcon icon = DrawIcon("RG/BW");
        EXPECT_TRUE(operation(icon));
        EXPECT_EQ(Show(icon), expected);

        // Tiles of one pixel split the drawing into four, so the same operation now has to carry
        // pixels across tile borders.
        const TiledWorld world(1);
        QXIcon tiled;
        ASSERT_TRUE(pixelsToIcon(Draw("RG/BW"), tiled) && operation(tiled));
        EXPECT_EQ(Show(*iconToPixels(tiled, SheetLayout::kRow)), expected);
    }
}

TEST(IconGeometry, RefusesWhatCannotBeDoneAndPadsToWholeTiles) {
    QXIcon icon = DrawIcon("RG");
    // A picture of 2 by 1 cannot take a quarter turn, the box lies wholly to its right, and the
    // first crop would keep it as it is. The last crop spans more columns than a 32-bit int can
    // count.
    EXPECT_FALSE(turnIcon(icon, 90) || flipIcon(icon, 4) || flipIcon(icon, -1) || shiftIcon(icon, 8, 1, false) ||
                 drawBoxIcon(icon, kRed, 3, 1, 4, 1) || scaleIcon(icon, -1, 1) || scaleIcon(icon, 30000, 30000) ||
                 cropIcon(icon, 0, 0, 2, 1) || cropIcon(icon, INT32_MIN, 0, INT32_MAX, 1));
    EXPECT_EQ(Show(icon), "RG");

    const TiledWorld world(2);
    QXIcon tiled;
    // Three by one pixels do not fill tiles of 2 by 2, so the sheet becomes 4 by 2 with the
    // picture at the bottom left.
    ASSERT_TRUE(pixelsToIcon(Draw("RR/RR"), tiled) && scaleIcon(tiled, 3, 1));
    EXPECT_EQ(Show(*iconToPixels(tiled, SheetLayout::kRow)), "..../RRR.");
}

// Choosing by name takes the first still state and the moving one, drops the later duplicate S and
// removes the name. Without a name the names stay, and states lacking the wanted frame fall away.
// A name that is not found leaves the icon whole.
TEST(IconStates, AreExtracted) {
    const QXIcon source = IconOf({DrawState("a", "R G B W", 2), DrawState("a", "K", 1, StateFlag::kMovement),
                                  DrawState("a", "S"), DrawState("b", "h")});
    const std::pair<IconSelection, std::string_view> cases[] = {
        {{.state = "a"}, "R G B W; >K"},
        {{.state = "a", .dir = 1}, "G W"},
        {{.state = {}, .frame = 1}, "a:B W"},
        {{.state = {}, .moving = 1}, "a:K"},
        {{.state = "missing"}, "a:R G B W; a>:K; a:S; b:h"},
    };
    for (const auto& [selection, expected] : cases) {
        QXIcon icon = source;
        extractIcon(icon, selection);
        EXPECT_EQ(Show(icon), expected);
    }
}

TEST(IconStates, AreInserted) {
    QXIcon icon;
    // The negative delay sets the rewind flag, and its size, 2, becomes the delay of the frames.
    insertIcon(icon, DrawIcon("R G"), {"a", -1, -1, 0}, -2);
    EXPECT_TRUE(icon.State(0).flags.Has(StateFlag::kRewind));
    // Frame 3 of a state with two frames leaves an empty frame 2 between. A delay of 0 keeps the 2
    // already in use.
    insertIcon(icon, DrawIcon("B"), {"a", -1, 3, 0}, 0);
    EXPECT_EQ(icon.State(0).At(3, 0).delay, 2);
    EXPECT_FALSE(insertIcon(icon, DrawIcon("B"), {"a", -1, 20, 0}, 0));
    // Writing to direction 1 of a new state gives it four directions, the others empty.
    insertIcon(icon, DrawIcon("W"), {"b", 1, -1, 1}, 0);
    EXPECT_EQ(Show(icon), "a:R G . B; b>:. W . .");
    // The wider picture stretches the whole icon, so the pixels of state a are doubled too.
    insertIcon(icon, DrawIcon("KK SS", 2), {"b", -1, -1, 1}, 0);
    EXPECT_EQ(Show(icon), "a:RR GG .. BB; b>:KK SS .. ..");
}

// A picture larger than a tile is stored as a group: the plain name, then one state for each tile
// with its column and row appended. Inserting under a tile's full name replaces that tile alone,
// and extracting the group strips the shared prefix.
TEST(IconStates, OfBigIconsGoByGroupOrByTile) {
    const TiledWorld world(1);
    QXIcon picture;
    QXIcon tile;
    ASSERT_TRUE(pixelsToIcon(Draw("RR"), picture) && pixelsToIcon(Draw("G"), tile));
    QXIcon icon;
    for (const char* name : {"a", "b"}) insertIcon(icon, picture, {name, -1, -1, 0}, 0);
    insertIcon(icon, tile, {"b 1,0", -1, -1, 0}, 0);
    EXPECT_EQ(Show(icon), "a:R; a 0,0:R; a 1,0:R; b:R; b 0,0:R; b 1,0:G");
    extractIcon(icon, {.state = "b"});
    EXPECT_EQ(Show(icon), "R; 0,0:R; 1,0:G");
    extractIcon(icon, {.state = "1,0"});
    EXPECT_TRUE(icon == tile);
}

}  // namespace
}  // namespace orvak::test
