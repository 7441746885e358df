#include <gmock/gmock.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "client/display/hand_filled_map.h"
#include "client/display/list/keep_apart.h"
#include "client/world/cid_queries.h"
#include "support/debug_recorder.h"

// What a tile of the map holds beyond its mobs, objs and turf: the missiles that fly over it, the client's own
// effects, and ids that name nothing.

namespace orvak::test {
namespace {

using MapContents = HandFilledMap;

TEST_F(MapContents, AMissileIsDrawnOnTheTileItLeftAndFoundOnTheOneItIsNearest) {
    constexpr uint32_t kArrowLook = 21;
    Define(kArrowLook, 9, -1);
    client::ClientMissile* arrow = world.CreateMissile(kArrowLook, 4, 7, Cid::Null(), 9, 9);
    ASSERT_NE(arrow, nullptr);
    arrow->x = 4.6f;
    arrow->y = 7.4f;
    EXPECT_EQ(client::FindMissileAt(world, 5, 7, 0), 0u);
    EXPECT_EQ(client::FindMissileAt(world, 4, 7, 0), client::kNoClientId);

    client::ExpansionScope scope{.world = world};
    std::vector<client::AtomIcon> icons;
    client::ExpandMissileIcons(scope, 4, 7, 0, icons);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].offsets.x, 19);
    EXPECT_EQ(icons[0].offsets.y, 13);
    EXPECT_EQ(icons[0].layer, 5) << "FLY_LAYER";
    icons.clear();
    client::ExpandMissileIcons(scope, 5, 7, 0, icons);
    EXPECT_TRUE(icons.empty());

    // In the list it stands over map (4, 7), image tile (2, 1), moved on by its pixels.
    const MapIcon* entry = Find(Build(), Cid::Null());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->x, 2 * 32 + 19);
    EXPECT_EQ(entry->y, 1 * 32 - 13);
    EXPECT_EQ(entry->icon, client::kNoIcon) << "its icon is not loaded";
    world.Appearances().Get(kArrowLook)->invisibility = 5;
    EXPECT_EQ(Find(Build(), Cid::Null()), nullptr) << "an unseen missile is not drawn";
}

TEST_F(MapContents, AnEffectOnACellIsDrawnWhereItsFractionsPlaceIt) {
    constexpr uint32_t kSparkLook = 22;
    Define(kSparkLook, 7, 6);
    client::ClientEffect spark(world.effects);
    ASSERT_EQ(spark.Index(), 0u);
    spark.x = 6.5f;
    spark.y = 5;
    spark.appearance = kSparkLook;
    world.GetMapCell(6, 5, 1)->effects = {spark.Index()};
    const MapIcon* entry = Find(Build(), {CidKind::kEffect, spark.Index()});
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Has(client::kEffect));
    EXPECT_EQ(entry->x, 4 * 32 + 16);
    {
        // A second effect takes the next slot; the first's is free again once it is gone.
        client::ClientEffect other(world.effects);
        EXPECT_EQ(other.Index(), 1u);
    }
    client::ClientEffect third(world.effects);
    EXPECT_EQ(third.Index(), 1u);
    EXPECT_EQ(world.effects.Count(), 2u);
}

TEST_F(MapContents, AnIdWithoutARecordIsSkippedAndToldOfOnce) {
    DebugRecorder recorder;
    client::MapCell& cell = *world.GetMapCell(6, 5, 1);
    cell.mobs = {99};
    cell.objs = {98};
    cell.effects = {97};
    const MapIconList& list = Build();
    EXPECT_EQ(Find(list, MakeTurfCid(6, 5))->cid, MakeTurfCid(6, 5)) << "the rest of the tile is drawn";
    Build(kAnyChange);
    EXPECT_EQ(recorder.Take(), "BUG: Invalid mob 99 (0) at 6,5,1\n");

    // Outside the window, mobs and objs are each told of once more.
    client::OffWindowCell& away = *world.Side().FindOrAdd(0, 5, 1);
    away.mobs = {77, 78};
    away.objs = {76};
    Build(kAnyChange);
    Build(kAnyChange);
    EXPECT_EQ(recorder.Take(),
              "BUG: Invalid mob 77 (0) at server coords 0,5,1\nBUG: Invalid obj 76 (0) at server coords 0,5,1\n");
}

TEST_F(MapContents, ATurfInVisualContentsShowsWhatStandsOnItsTileThoughTheTileLiesOutsideTheWindow) {
    // The window holds tiles (1, 1) to (9, 9) of level 1; the map is 20 by 20 tiles on each of two levels.
    constexpr uint32_t kFrameLook = 30, kStoneLook = 31, kLampLook = 32;
    world.mapWidth = world.mapHeight = 20;
    const auto turfIndex = [&](uint32_t x, uint32_t y, uint32_t z) { return (z * 20 + y) * 20 + x; };
    Define(kFrameLook, 20, 3);
    constexpr uint32_t kGrey = 0xFF808080;
    Define(kStoneLook, 21, 2).color = kGrey;
    Define(kLampLook, 22, 3);
    world.SetMovableAppearance(client::MovableKind::kMob, 3, 0, kMobLook);
    world.SetMovableAppearance(client::MovableKind::kObj, 4, 0, kLampLook);
    world.SetMovableAppearance(client::MovableKind::kObj, 5, 0, kLampLook);
    client::ClientMovable* frame = world.SetMovableAppearance(client::MovableKind::kObj, 2, 0, kFrameLook);
    world.MoveMovable(*frame, 5, 6, 1);
    world.RebuildCellLists(client::MovableKind::kObj);
    // Beside the window on the same level, and below the view's own tile on the level under it.
    client::OffWindowCell& beside = *world.Side().FindOrAdd(15, 5, 1);
    beside.turf = kStoneLook;
    beside.mobs = {3};
    beside.objs = {4};
    client::OffWindowCell& below = *world.Side().FindOrAdd(5, 5, 2);
    below.turf = kStoneLook;
    below.objs = {5, 97};

    DebugRecorder recorder;
    const auto shown = [&](std::vector<uint32_t> turfs) {
        frame->visContents.clear();
        for (uint32_t index : turfs) frame->visContents.push_back({client::ServerRef::kTurf, index});
        std::vector<std::pair<Cid, uint32_t>> drawn;
        for (const MapIcon& entry : Build(kAnyChange).Entries()) drawn.emplace_back(entry.cid, entry.color);
        return drawn;
    };
    using testing::Contains;
    using testing::Pair;
    const auto besideDrawn = shown({turfIndex(15, 5, 1)});
    EXPECT_THAT(besideDrawn, Contains(Pair(MakeMobCid(3), testing::_)));
    EXPECT_THAT(besideDrawn, Contains(Pair(MakeObjCid(4), testing::_)));
    EXPECT_THAT(besideDrawn, Contains(Pair(MakeTurfCid(15, 5), testing::_)));
    EXPECT_EQ(recorder.Take(), "");

    // The turf of the other level is drawn with its own look, not with the one of the view's level at (5, 5).
    const auto belowDrawn = shown({turfIndex(5, 5, 2)});
    EXPECT_THAT(belowDrawn, Contains(Pair(MakeObjCid(5), testing::_)));
    EXPECT_THAT(belowDrawn, Contains(Pair(MakeTurfCid(5, 5), kGrey)));
    EXPECT_EQ(recorder.Take(), "BUG: Invalid obj 97 (1) at server coords 5,5,2\n");
    shown({turfIndex(5, 5, 2)});
    EXPECT_EQ(recorder.Take(), "") << "told of once";
}

TEST_F(MapContents, ATurfsLookIsFoundByItsCellOrByItsViewPositionWhenTurfsAreAskedFor) {
    constexpr uint32_t kOldLook = 33;
    client::MapCell& cell = *world.GetMapCell(6, 5, 1);
    cell.turfFallback = kOldLook;
    Build();
    const auto view = display.MapToView(6, 5);
    const struct {
        bool all;
        uint32_t sight, turf, fallback, area;
    } cases[] = {
        {true, 0, kTurfLook, kOldLook, 0},
        {false, client::kSeeTurfs, kTurfLook, kOldLook, 0},
        {false, client::kSeeMobs | client::kSeeObjs, client::kNoClientId, client::kNoClientId, client::kNoClientId},
    };
    for (const auto& c : cases) {
        uint32_t fallback = 1, area = 1;
        EXPECT_EQ(client::GetCellTurfAppearance(&cell, &fallback, c.all, c.sight, &area), c.turf);
        EXPECT_EQ(fallback, c.fallback);
        EXPECT_EQ(area, c.area);
        fallback = area = 1;
        EXPECT_EQ(client::GetTurfAppearance(world, display.Mapping(), view.x, view.y, &fallback, c.all ? 1 : 0, c.sight,
                                            &area),
                  c.turf);
        EXPECT_EQ(fallback, c.fallback);
        EXPECT_EQ(area, c.area);
    }
    // Where the client knows no cell there is no turf, whatever is asked.
    EXPECT_EQ(client::GetCellTurfAppearance(nullptr, nullptr, true, 0), client::kNoClientId);
    const auto outside = display.MapToView(15, 5);
    uint32_t area = 1;
    EXPECT_EQ(client::GetTurfAppearance(world, display.Mapping(), outside.x, outside.y, nullptr, 1, 0, &area),
              client::kNoClientId);
    EXPECT_EQ(area, client::kNoClientId);
}

TEST_F(MapContents, AnAreaOutsideTheLitViewIsShownOnlyWhenTheSightFlagsShowTurfs) {
    // The area is expanded at tile (0, 0), five tiles from the eye, beyond its infrared reach of nothing.
    const auto drawn = [&](uint32_t sight) {
        client::ExpansionScope scope{.world = world};
        std::vector<client::AtomIcon> icons;
        client::ExpandAtomIcons(scope, {CidKind::kArea, 0}, icons, client::kExpandUnlit, sight);
        return icons.size();
    };
    EXPECT_EQ(drawn(0), 0u);
    EXPECT_EQ(drawn(client::kSeeTurfs), 1u) << "its entry stands though it has no icon";
}

/// Icons as letters: upper case keeps together, a trailing '!' keeps apart; '(' and ')' mark groups.
std::vector<client::AtomIcon> Icons(std::string_view layout) {
    std::vector<client::AtomIcon> icons;
    for (char c : layout) {
        if (c == '(') {
            icons.emplace_back().group_open = 1;  // placed on the next icon below
            icons.back().icon = 0;
        } else if (c == ')') {
            ++icons.back().group_close;
        } else if (c == '!') {
            icons.back().appearance_flags |= client::kKeepApart;
        } else {
            client::AtomIcon& icon = icons.emplace_back();
            icon.icon = static_cast<uint32_t>(std::tolower(c));
            if (std::isupper(c)) icon.appearance_flags |= client::kKeepTogether;
        }
    }
    // Fold each mark of an opening group into the icon that follows it.
    std::vector<client::AtomIcon> folded;
    uint8_t opens = 0;
    for (const client::AtomIcon& icon : icons) {
        if (icon.icon == 0) {
            ++opens;
            continue;
        }
        folded.push_back(icon);
        folded.back().group_open = opens;
        opens = 0;
    }
    return folded;
}

std::string Layout(const std::vector<client::AtomIcon>& icons) {
    std::string text;
    for (const client::AtomIcon& icon : icons) {
        text.append(icon.group_open, '(');
        const char c = static_cast<char>(icon.icon);
        text += (icon.appearance_flags & client::kKeepTogether) ? static_cast<char>(std::toupper(c)) : c;
        if (icon.appearance_flags & client::kKeepApart) text += '!';
        text.append(icon.group_close, ')');
    }
    return text;
}

TEST(SplitKeepApart, WhatKeepsApartLeavesItsGroup) {
    const struct {
        std::string_view before, after;
    } kCases[] = {
        {"(Abc)", "(Abc)"},          {"(Ab(c!))", "(Ab)c"},  // at the back: it leaves behind the group
        {"(A(c!)b)", "c(Ab)"},                               // elsewhere: ahead of it
        {"(A(c!)(d!)b)", "cd(Ab)"},                          // each in turn
        {"((c!)A)", "c(A)"},                                 // at the front
        {"(A!b)", "(Ab)"},                                   // a master that keeps apart as well keeps its own group
        {"(a!(Bc))", "a(Bc)"},        // one that keeps apart alone is no group, and its inside is settled
        {"(A(B(c!)d))", "(Ac(Bd))"},  // from a group inside a group, only as far as its own
        {"x(Ab(c!))y", "x(Ab)cy"},    // beside other icons of the tile
    };
    for (const auto& [before, after] : kCases) {
        std::vector<client::AtomIcon> icons = Icons(before);
        ASSERT_EQ(Layout(icons), before);
        client::SplitKeepApart(icons, false);
        EXPECT_EQ(Layout(icons), after) << before;
    }
}

}  // namespace
}  // namespace orvak::test
