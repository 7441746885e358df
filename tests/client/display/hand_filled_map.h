#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "client/display/list/map_display.h"
#include "client/world/client_world.h"

// A client's copy of a small world, filled by hand, and the display that draws it.

namespace orvak::test {

using client::MapIcon;
using client::MapIconList;

inline constexpr uint32_t kTurfLook = 10, kMobLook = 11, kOverlayLook = 12, kCycleLook = 13, kAreaLook = 14,
                          kWallLook = 15;

/// A world of 9 by 9 tiles around the view's centre at (5, 5), with a turf on each in a lit area and the player's mob
/// at the centre, who sees from there.
class HandFilledMap : public testing::Test {
protected:
    HandFilledMap() {
        world.geometry.format = 0;
        world.view.viewWidth = world.view.viewHeight = 7;  // The image: tiles (2, 2) to (8, 8).
        for (uint16_t& margin : world.view.margins) margin = 1;
        world.view.centreX = world.view.centreY = 5;
        world.view.sightX = world.view.sightY = 5;
        world.view.sightFlags = client::kSeeSelf;
        world.window.originX = world.window.originY = 1;
        world.window.z = 1;
        world.ResizeWindowStorage(9, 9, false);
        Define(kTurfLook, 1, 2);
        Define(kMobLook, 2, 4);
        Define(kOverlayLook, 3, -1);
        Define(kAreaLook, client::kNoIcon, 1).luminosity = 1;
        Define(kWallLook, 5, 2).flags = kOpaque;
        world.SetAreaAppearance(0, kAreaLook);
        for (uint16_t x = 1; x <= 9; ++x) {
            for (uint16_t y = 1; y <= 9; ++y) {
                world.GetMapCell(x, y, 1)->turf = kTurfLook;
                world.GetMapCell(x, y, 1)->area = 0;
            }
        }
        world.playerMob = 1;
        PlaceMob(1, kMobLook, 5, 5);
        world.mapReady = true;  // As a whole update of the map would leave it.
    }

    client::ClientAppearance& Define(uint32_t id, uint32_t icon, float layer) {
        client::ClientAppearance& look = *world.Appearances().Create(id, 0);
        look.states = {};
        look.icon = icon;
        look.layer = layer;
        return look;
    }

    void PlaceMob(uint32_t index, uint32_t look, uint16_t x, uint16_t y) {
        client::ClientMovable* mob = world.SetMovableAppearance(client::MovableKind::kMob, index, 0, look);
        world.MoveMovable(*mob, x, y, 1);
        world.RebuildCellLists(client::MovableKind::kMob);
    }

    /// With `kAnyChange` the answer of the build is not checked.
    static constexpr int8_t kAnyChange = -1;
    MapIconList& Build(int8_t expectChanged = 1, bool worldChanged = true, bool textMode = false) {
        // The world here is changed by hand; the message handlers would say so. Without a change the flags stand as
        // a tick leaves them.
        world.displayChanged = worldChanged;
        if (!worldChanged) world.redraw = false;
        MapIconList* list = nullptr;
        const int8_t changed = display.BuildMapIcons("", &list, textMode, true);
        if (expectChanged != kAnyChange) {
            EXPECT_EQ(changed, expectChanged);
        }
        EXPECT_NE(list, nullptr);
        return *list;
    }

    static const MapIcon* Find(const MapIconList& list, Cid cid) {
        for (const MapIcon& entry : list.Entries()) {
            if (entry.cid == cid) return &entry;
        }
        return nullptr;
    }

    /// Bit 0 of an appearance's flag word.
    static constexpr uint64_t kOpaque = 1;

    client::ClientWorld world;
    client::MapDisplay display{world};
};

/// Screen objects: objs on the client's screen list, whose looks carry a screen_loc.
class ScreenObjects : public HandFilledMap {
protected:
    static constexpr uint32_t kFirstScreenLook = 40;

    /// An obj on the screen at that screen_loc.
    Cid AddScreenObject(uint32_t index, std::string screenLoc) {
        client::ClientAppearance& look = Define(kFirstScreenLook + index, 8, 20);
        look.screenLoc = std::move(screenLoc);
        display.Screens().ParseScreenPos(look.screenLoc, look.screenPos);  // as its arrival would
        world.SetMovableAppearance(client::MovableKind::kObj, index, 0, kFirstScreenLook + index);
        world.lists.screen.push_back(MakeObjCid(index));
        return MakeObjCid(index);
    }

    /// The cells of the main grid (or of a map control's) that hold the object.
    std::set<std::pair<int, int>> CellsOf(Cid cid, std::string_view map = {}) {
        display.RefreshScreens();
        const client::ScreenGrid& grid = display.Screens().MainGrid();
        std::set<std::pair<int, int>> cells;
        for (int x = -2; x < grid.usedWidth + 2; ++x) {
            for (int y = -2; y < grid.usedHeight + 2; ++y) {
                std::vector<Cid> found;
                display.Screens().GetScreenObjectsAt(map, x, y, found, nullptr, nullptr);
                if (std::ranges::find(found, cid) != found.end()) cells.emplace(x, y);
            }
        }
        return cells;
    }
};

}  // namespace orvak::test
