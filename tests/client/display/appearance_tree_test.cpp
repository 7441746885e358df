#include <gtest/gtest.h>

#include <vector>

#include "client/display/expansion/atom_expansion.h"
#include "client/display/expansion/object_icons.h"
#include "client/display/expansion/render_state.h"
#include "client/display/icon_stand_in.h"
#include "support/pictures.h"
#include "utils/markup/col_rgba.h"
#include "world_format/values/direction.h"

// An atom's appearance tree as its expansion walks it: underlays, its own icon and overlays, what each folds into
// the state handed down, groups, images, visual contents and flicks.

namespace orvak::test {
namespace {

using client::AtomIcon;
using client::ClientAppearance;
using client::MovableKind;

constexpr uint64_t kOwnFlags = 21;  // where the appearance flags start in an appearance's flag word
constexpr uint64_t Flag(uint16_t appearanceFlag) {
    return uint64_t{appearanceFlag} << kOwnFlags;
}
constexpr int16_t kFloatPlane = -32767;

/// A world of mobs off the map, whose icons are loaded, icon n drawing the frame n.
class AppearanceTrees : public testing::Test {
protected:
    AppearanceTrees() : icons(world) {
        for (uint32_t icon = 1; icon <= 9; ++icon) {
            QXIcon drawn = DrawIcon("R");
            drawn.State(0).At(0, 0).block = static_cast<int>(icon);
            icons.Load(icon, drawn);
        }
    }
    ClientAppearance& Define(uint32_t id, uint32_t icon, float layer = -1) {
        ClientAppearance& look = *world.Appearances().Create(id, 0);
        look.states = {};
        look.icon = icon;
        look.layer = layer;
        return look;
    }
    void Mob(uint32_t index, uint32_t appearance) {
        world.SetMovableAppearance(MovableKind::kMob, index, 0, appearance);
    }
    std::vector<AtomIcon> Expand(Cid cid) {
        client::ExpansionScope scope{.world = world};
        std::vector<AtomIcon> out;
        ExpandAtomIcons(scope, cid, out, client::kExpandHidden, client::kSeeMobs);
        return out;
    }
    static std::vector<uint32_t> Frames(const std::vector<AtomIcon>& icons) {
        std::vector<uint32_t> frames;
        for (const AtomIcon& icon : icons) frames.push_back(icon.icon);
        return frames;
    }

    client::ClientWorld world;
    IconStandIn icons;
};

TEST_F(AppearanceTrees, UnderlaysComeFirstAndFloatingOverlaysTakeTheLayerOfTheirIcon) {
    Define(10, 1, 4).underlays = {11, 12};
    world.Appearances().Get(10)->overlays = {13};
    Define(11, 2, 3);
    Define(12, 3, 3.5f);
    Define(13, 4);  // FLOAT_LAYER
    Mob(1, 10);
    const std::vector<AtomIcon> out = Expand(MakeMobCid(1));
    EXPECT_EQ(Frames(out), (std::vector<uint32_t>{2, 3, 1, 4}));
    EXPECT_FLOAT_EQ(out[3].layer, 4);
    EXPECT_TRUE(out[3].Has(client::kOverlay));
    EXPECT_FALSE(out[2].Has(client::kOverlay));
}

TEST_F(AppearanceTrees, AGroupWithoutAnIconOfItsOwnStillHeadsItInItsColour) {
    ClientAppearance& parent = Define(10, client::kNoIcon);
    parent.flags = Flag(client::kKeepTogether);
    parent.color = ColorTou4c(ColRGBA{255, 0, 0, 255});
    parent.overlays = {11};
    Define(11, 2);
    Mob(1, 10);
    const std::vector<AtomIcon> out = Expand(MakeMobCid(1));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].icon, client::kNoIcon);
    EXPECT_EQ(out[0].color, ColorTou4c(ColRGBA{255, 0, 0, 255}));
    EXPECT_EQ(out[0].group_open, 1);
    EXPECT_EQ(out[1].color, client::kNoColor) << "the group's colour is the master's";
    EXPECT_EQ(out[1].group_close, 1);
}

TEST_F(AppearanceTrees, AGroupKeepsItsChildrenInItsColoursUnlessTheyLeaveForAnotherPlane) {
    ClientAppearance& parent = Define(10, 1);
    parent.flags = Flag(client::kKeepTogether);
    parent.color = ColorTou4c(ColRGBA{255, 0, 0, 255});
    parent.plane = 2;
    parent.overlays = {11, 12};
    ClientAppearance& together = Define(11, 2);  // on its parent's plane: only its own colour
    together.plane = kFloatPlane;
    together.color = ColorTou4c(ColRGBA{0, 0, 255, 255});
    ClientAppearance& apart = Define(12, 3);
    apart.plane = kFloatPlane + 3;  // plane 5: kept apart, and coloured by both
    apart.color = ColorTou4c(ColRGBA{255, 255, 0, 255});
    Mob(1, 10);
    const std::vector<AtomIcon> out = Expand(MakeMobCid(1));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].color, ColorTou4c(ColRGBA{0, 0, 255, 255}));
    EXPECT_EQ(out[1].plane, 2);
    EXPECT_EQ(out[2].plane, 5);
    EXPECT_TRUE(out[2].appearance_flags & client::kKeepApart);
    EXPECT_EQ(out[2].color, ColorTou4c(ColRGBA{255, 0, 0, 255}));
    // The parent's group spans all three; the child kept apart is a group of its own.
    EXPECT_EQ(out[0].group_open, 1);
    EXPECT_EQ(out[2].group_open, 1);
    EXPECT_EQ(out[2].group_close, 2);
}

TEST_F(AppearanceTrees, ResetFlagsRestoreAlphaOrColourAndKeepTheOther) {
    ClientAppearance& parent = Define(10, 1);
    parent.color = ColorTou4c(ColRGBA{0, 0, 255, 128});
    parent.overlays = {11, 12};
    Define(11, 2).flags = Flag(client::kResetAlpha);
    Define(12, 3).flags = Flag(client::kResetColor);
    Mob(1, 10);
    const std::vector<AtomIcon> out = Expand(MakeMobCid(1));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].color, ColorTou4c(ColRGBA{0, 0, 255, 255}));
    EXPECT_EQ(out[2].color, ColorTou4c(ColRGBA{255, 255, 255, 128}));
}

TEST_F(AppearanceTrees, VisualContentsThatDrawBeneathComeFirstAndACycleEnds) {
    Define(10, 1);
    ClientAppearance& under = Define(11, 2);
    under.visFlags = 64;  // VIS_UNDERLAY
    Mob(1, 10);
    Mob(2, 11);
    world.GetMob(1)->visContents = {{client::ServerRef::kMob, 2}};
    world.GetMob(2)->visContents = {{client::ServerRef::kMob, 1}};
    const std::vector<AtomIcon> out = Expand(MakeMobCid(1));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0].icon, 2u);
    EXPECT_EQ(out[1].icon, 1u);
    EXPECT_FALSE(out[0].Has(client::kVisUnderlay));
    EXPECT_LT(out.size(), 8u) << "the mob inside itself is cut at its second visit";
}

TEST_F(AppearanceTrees, AGroupSpansTheIconsOfItsImages) {
    world.server.version = 515;  // images change at once
    Define(10, 1).flags = Flag(client::kKeepTogether);
    Define(11, 2);
    Define(12, 3);
    Mob(1, 10);
    world.ShowImage(1, 11, MakeMobCid(1), true);
    world.ShowImage(2, 12, MakeMobCid(1), true);
    const std::vector<AtomIcon> out = Expand(MakeMobCid(1));
    ASSERT_EQ(Frames(out), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(out[0].group_open, 1);
    EXPECT_EQ(out[0].group_close + out[1].group_open + out[1].group_close, 0);
    EXPECT_EQ(out[2].group_close, 1);
}

TEST_F(AppearanceTrees, ADeepChainOfOverlaysEnds) {
    for (uint32_t id = 10; id < 60; ++id) Define(id, 1).overlays = {id + 1};
    Define(60, 1).overlays = {10};
    Mob(1, 10);
    EXPECT_EQ(Expand(MakeMobCid(1)).size(), size_t{client::kMaxAppearanceDepth});
}

/// Icon 20 has four directions, its frames 200 south, 201 north, 202 east and 203 west.
class FourWayIcons : public AppearanceTrees {
protected:
    FourWayIcons() {
        QXIcon fourWays = DrawIcon("R G B W", 4);
        for (int dir = 0; dir < 4; ++dir) fourWays.State(0).At(0, dir).block = 200 + dir;
        icons.Load(20, fourWays);
    }
    static constexpr uint32_t kSouthFrame = 200, kNorthFrame = 201, kEastFrame = 202, kWestFrame = 203;

    /// A look on the four-way icon with a dir of its own, and the cardinal side that its definition derived for it.
    void DefineFacing(uint32_t id, uint8_t dir, uint8_t derivedDir) {
        ClientAppearance& look = Define(id, 20);
        look.flags = client::kOwnDirBit;
        look.dir = dir;
        look.derivedDir = derivedDir;
    }
};

TEST_F(FourWayIcons, AMobOrMissileThatTurnsToADiagonalShowsTheSideItTurnsLeast) {
    Define(10, 20);
    const struct {
        uint8_t facing, turn;
        uint32_t frame;
    } kCases[] = {
        {kNorth, kNortheast, kNorthFrame},
        {kEast, kNorthwest, kNorthFrame},  // from east, a turn across to the west shows north or south
        {kWest, kSoutheast, kSouthFrame},
        {kSouth, kNortheast, kEastFrame},  // no side in common: east before west, then north
    };
    for (const auto& c : kCases) {
        Mob(1, 10);
        world.SetDir(*world.GetMob(1), c.facing);
        world.SetDir(*world.GetMob(1), c.turn);
        EXPECT_EQ(Frames(Expand(MakeMobCid(1))), (std::vector<uint32_t>{c.frame}))
            << "facing " << int{c.facing} << ", turned to " << int{c.turn};
    }

    // A missile faces the way it flies by the same rule.
    client::ClientMissile* arrow = world.CreateMissile(10, 4, 7, Cid::Null(), 9, 0);
    ASSERT_NE(arrow, nullptr);
    arrow->dir = kSoutheast;
    arrow->derivedDir = kSouth;  // as its first step, from the south that it starts with, leaves it
    client::ExpansionScope scope{.world = world};
    std::vector<AtomIcon> out;
    client::ExpandMissileIcons(scope, 4, 7, 0, out);
    EXPECT_EQ(Frames(out), (std::vector<uint32_t>{kSouthFrame}));
}

TEST_F(FourWayIcons, ALookWithADiagonalOfItsOwnShowsItsCardinalInOverlaysImagesAndAnimations) {
    world.server.version = 515;  // images change at once
    Define(10, 20).overlays = {11};
    // As a definition derives them, from the south that a look starts with.
    DefineFacing(11, kSoutheast, kSouth);  // an overlay
    DefineFacing(12, kSouthwest, kSouth);  // an image
    Mob(1, 10);
    world.SetDir(*world.GetMob(1), kWest);
    world.ShowImage(1, 12, MakeMobCid(1), true);
    EXPECT_EQ(Frames(Expand(MakeMobCid(1))), (std::vector<uint32_t>{kWestFrame, kSouthFrame, kSouthFrame}));

    // An animation towards a look that faces northeast, on a mob whose look has since turned back to face
    // southeast: the mob's own look gives both of its dir bytes, and the icon shows south.
    DefineFacing(13, kSoutheast, kSouth);  // the look turned back
    DefineFacing(14, kNortheast, kEast);   // the animation's end
    Mob(2, 13);
    client::AnimationChain step = client::NewAnimationStep(0);
    step->from = 13;
    step->to = 14;
    step->span = step->loopPeriod = 10;
    step->end = 10;
    world.GetMob(2)->animation = std::move(step);
    world.time = 5;
    EXPECT_EQ(Expand(MakeMobCid(2))[0].icon, kSouthFrame);
}

TEST_F(AppearanceTrees, AFlickIsDrawnInPlaceOfTheOwnIconUntilItEnds) {
    QXIcon waving = IconOf({DrawState("wave", "R G")});
    waving.State(0).At(0, 0).block = 51;
    waving.State(0).At(1, 0).block = 52;
    icons.Load(5, waving);
    Define(10, 1).overlays = {11};
    Define(11, 2);
    Mob(1, 10);
    world.flicks.StartFlick(world, client::FlickOwner::kMob, 1, {.icon = 5, .iconState = "wave"});
    EXPECT_EQ(Frames(Expand(MakeMobCid(1))), (std::vector<uint32_t>{51, 2}));
    for (int tick = 0; tick < 2; ++tick) {
        world.time += 1;
        world.StepIconAnimations(true);
    }
    EXPECT_EQ(Frames(Expand(MakeMobCid(1))), (std::vector<uint32_t>{52, 2}));
    world.time += 1;
    world.StepIconAnimations(true);
    EXPECT_EQ(Frames(Expand(MakeMobCid(1))), (std::vector<uint32_t>{1, 2}));
}

TEST_F(AppearanceTrees, AnAnimatedStateShowsTheFrameOfTheTime) {
    QXIcon walking = IconOf({DrawState("", "R G B")});
    for (int frame = 0; frame < 3; ++frame) walking.State(0).At(frame, 0).block = 71 + frame;
    icons.Load(7, walking);
    Define(10, 7);
    Mob(1, 10);
    std::vector<uint32_t> shown;
    for (int tick = 0; tick < 4; ++tick) {
        world.StepIconAnimations(true);
        shown.push_back(Expand(MakeMobCid(1))[0].icon);
        world.time += 1;
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{71, 72, 73, 71}));
}

TEST_F(AppearanceTrees, AnObjectsOwnIconAndItsPointerAreFoundByItsLook) {
    QXIcon walking = IconOf({DrawState("", "R G"), DrawState("run", "B", 1, StateFlag::kMovement)});
    walking.State(0).At(0, 0).block = 81;
    walking.State(0).At(1, 0).block = 82;
    walking.State(1).At(0, 0).block = 83;
    icons.Load(8, walking, 8, 16);
    Define(10, 8).iconState = "run";
    Define(11, 8);
    world.Appearances().Get(10)->pointerKinds[1] = 1;
    world.Appearances().Get(10)->pointerAppearances[1] = 11;
    Mob(1, 10);
    client::ExpansionScope scope{.world = world, .building = false};
    // A movement state of a mob that stands shows its first frame.
    const client::FrameResult own = GetCidIconSize(scope, MakeMobCid(1));
    EXPECT_EQ(own.icon, 83u);
    EXPECT_EQ(own.width, 8);
    EXPECT_EQ(own.height, 16);
    EXPECT_EQ(GetCidIconState(scope, MakeMobCid(1)), "run");
    EXPECT_TRUE(GetCidIconSize(scope, MakeMobCid(2)).pending) << "no such mob";

    uint32_t kind = 0, icon = 0;
    ASSERT_TRUE(ResolveCidPointer(scope, 10, client::kNoClientId, client::PointerMode::kDrag, kind, icon));
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(icon, 81u) << "the pointer's look drawn alone, in its unnamed state";
    EXPECT_FALSE(ResolveCidPointer(scope, 12, client::kNoClientId, client::PointerMode::kOver, kind, icon));
}

TEST_F(AppearanceTrees, AnAnimatedMoveCountsTheRecordsOffsetsOnce) {
    Define(10, 1);
    Define(11, 1).pixelX = 16;
    Mob(1, 11);
    world.GetMob(1)->pixelX = 16;  // the record holds the offsets of the look that the animation ends at
    client::AnimationChain step = client::NewAnimationStep(0);
    step->from = 10;
    step->to = 11;
    step->span = step->loopPeriod = 10;
    step->end = 10;
    world.GetMob(1)->animation = std::move(step);
    world.time = 5;
    EXPECT_EQ(Expand(MakeMobCid(1))[0].offsets.x, 8);
    world.time = 20;
    EXPECT_EQ(Expand(MakeMobCid(1))[0].offsets.x, 16);
}

}  // namespace
}  // namespace orvak::test
