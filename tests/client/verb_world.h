#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "net/protocol/to_server.h"
#include "world_format/code/proc_record.h"
#include "world_format/values/input_type.h"

// A world of a few verbs that tests of the command road share.

namespace orvak::test {

using namespace std::chrono_literals;

constexpr uint32_t kSay = 1, kWho = 2, kGet = 3, kGive = 4, kDrop = 5, kPick = 6;
constexpr uint32_t kPlayer = 1, kSword = 7;
constexpr uint32_t kPlayerLook = 1, kSwordLook = 2, kFloor = 3, kDaylight = 4;

/// A player on a small map of floor, with a sword beside it, and the verbs of the example world.
class VerbWorld : public ClientTest {
protected:
    VerbWorld() {
        StartPlaying();
        client::ClientWorld& copy = Core().world;
        copy.mapWidth = 10;
        copy.mapHeight = 10;
        copy.ResizeWindowStorage(10, 10, false);
        copy.mapReady = true;  // As a whole update of the map would leave it.
        copy.MoveViewWindow(0, 0, 0);
        Look(kFloor, "floor", {});
        for (uint16_t y = 0; y < 10; ++y) {
            for (uint16_t x = 0; x < 10; ++x) copy.GetMapCell(x, y, 0)->turf = kFloor;
        }
        Verb(kSay, "say", {{ToUnderlying(InputType::kText)}});
        Verb(kWho, "who", {});
        Verb(kGet, "get", {}, SourceKind::kView, 1);
        Verb(kDrop, "drop", {}, SourceKind::kUsrContents);
        Verb(kGive, "give",
             {{ToUnderlying(InputType::kObj), 1, static_cast<uint8_t>(SourceKind::kView)},
              {ToUnderlying(InputType::kNum)}});
        Verb(kPick, "pick", {{ToUnderlying(InputType::kObj), 2, static_cast<uint8_t>(SourceKind::kList)}});
        Look(kPlayerLook, "Ada", {kSay, kWho, kGive, kPick});
        Look(kSwordLook, "sword", {kGet, kDrop});
        copy.playerMob = kPlayer;
        Place(client::MovableKind::kMob, kPlayer, kPlayerLook, 4, 4);
        Place(client::MovableKind::kObj, kSword, kSwordLook, 5, 5);
        copy.view.sightX = 4;
        copy.view.sightY = 4;
        // A lit area under the whole map, seen from the player's tile in a view of 9 by 9 about it.
        Look(kDaylight, "daylight", {});
        Core().world.Appearances().Get(kDaylight)->luminosity = 1;
        copy.SetAreaAppearance(0, kDaylight);
        for (uint16_t y = 0; y < 10; ++y) {
            for (uint16_t x = 0; x < 10; ++x) copy.GetMapCell(x, y, 0)->area = 0;
        }
        copy.view.centreX = copy.view.centreY = 4;
        copy.view.viewWidth = copy.view.viewHeight = 9;
        ShowMap();
    }

    /// The front end draws the map, which tells the client what the player sees.
    void ShowMap() {
        client::MapIconList* list = nullptr;
        Core().display.BuildMapIcons({}, &list, false, true);
    }

    void Look(uint32_t id, std::string name, std::vector<uint32_t> verbs) {
        client::ClientAppearance* look = Core().world.Appearances().Create(id, 0);
        look->name = std::move(name);
        look->verbs = std::move(verbs);
        look->states = {};
    }
    void Verb(uint32_t id, std::string name, std::vector<client::ClientVerbArgument> arguments,
              SourceKind source = SourceKind::kNone, uint8_t range = 0) {
        client::ClientVerb* verb = Core().world.GetOrCreateVerb(id);
        verb->name = std::move(name);
        verb->arguments = std::move(arguments);
        verb->sourceKind = static_cast<uint8_t>(source);
        verb->sourceRange = range;
        verb->category = std::string();
        verb->flags = {};
    }
    void Place(client::MovableKind kind, uint32_t id, uint32_t look, uint16_t x, uint16_t y) {
        client::ClientMovable* movable = Core().world.SetMovableAppearance(kind, id, 0, look);
        Core().world.MoveMovable(*movable, x, y, 0);
        Core().world.RebuildCellLists(kind);
    }
    void MoveSword(uint16_t x, uint16_t y) {
        Core().world.MoveMovable(*Core().world.GetObj(kSword), x, y, 0);
        Core().world.RebuildCellLists(client::MovableKind::kObj);
    }

    /// The verb commands that the world has received, in order. Their texts point into the messages kept here.
    std::vector<to_server::Command> Sent() {
        Advance(200ms);
        received = world.Received(MessageType::kCommand);
        std::vector<to_server::Command> commands;
        for (const NetMsg& message : received) {
            if (auto command = DecodeMessage<to_server::Command>(message.Body())) commands.push_back(*command);
        }
        return commands;
    }

    /// The first message of that type that the world has received, decoded. Its texts point into a copy kept here.
    template <typename Fields>
    std::optional<Fields> FirstReceived(MessageType type) {
        kept.push_back(world.Received(type));
        if (kept.back().empty()) return std::nullopt;
        return DecodeMessage<Fields>(kept.back().front().Body());
    }

    std::vector<NetMsg> received;
    std::vector<std::vector<NetMsg>> kept;
};

}  // namespace orvak::test
