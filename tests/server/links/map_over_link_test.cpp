#include <gmock/gmock.h>

#include <set>

#include "net/protocol/appearance_message.h"
#include "net/protocol/map_messages.h"
#include "support/scripted_client.h"
#include "support/test_server.h"

// A guest over a real connection to a world on the loopback address is shown the map around it.

namespace orvak::test {
namespace {

using namespace testing;
using namespace to_client;

constexpr std::string_view kWorld = R"(
/world/maxx = 30
/world/maxy = 20
/turf/icon_state = "floor"
/obj/icon_state = "thing"
/mob/Login()
	..()
	loc = locate(10, 10, 1)
	new /obj(locate(11, 10, 1))
)";

constexpr PeerVersion kPeer{kProtocolVersion, kProtocolBuild};

/// What a client reads of a login's messages, and whether every appearance that they name was defined first.
struct SeenMap {
    std::set<uint32_t> defined;
    std::vector<uint32_t> undefined;
    std::vector<MessageType> types;
    std::vector<EyeAndMobs> eyes;
    std::vector<ObjBatch> objs;
    std::vector<uint32_t> windowTurfs;

    void Take(const Message& message) {
        types.push_back(message.type);
        const auto check = [&](uint32_t id) {
            if (id != kNoId && !defined.contains(id)) undefined.push_back(id);
        };
        switch (message.type) {
            case MessageType::kAppearanceDefinition:
                defined.insert(DecodeMessage(message.body, {}, AppearanceDefinition{.peer = kPeer}).value().id);
                break;
            case MessageType::kMapWindow: {
                // The login gave the geometry before the mob: an 11 by 11 view keeps 21 by 21 cells.
                const CellWindowShape shape{21, 21, 30, 20};
                windowTurfs = DecodeMessage(message.body, {}, MapWindow{.shape = shape}).value().turfs;
                for (const uint32_t id : windowTurfs) check(id);
                break;
            }
            case MessageType::kEyeAndMobs:
                eyes.push_back(DecodeMessage(message.body, {}, EyeAndMobs{.peer = kPeer}).value());
                for (const BatchAppearance& entry : eyes.back().mobs.looks) check(entry.appearance);
                break;
            case MessageType::kObjBatch:
                objs.push_back(DecodeMessage(message.body, {}, ObjBatch{.peer = kPeer}).value());
                for (const BatchAppearance& entry : objs.back().objs.looks) check(entry.appearance);
                break;
            default: break;
        }
    }

    bool Has(MessageType type) const { return std::ranges::count(types, type) > 0; }
};

TEST(MapOverLink, AGuestSeesTheWindowItsEyeAndTheObjsAndAStepMovesOnlyTheEye) {
    TestServer server;
    server.StartFile(CompileWorld(server.folder, kWorld), {"-ip 127.0.0.1", "-safe"}, "0");
    ScriptedClient guest(server.GetServerPort());
    ASSERT_TRUE(guest.LogIn());

    SeenMap seen;
    while (!(seen.Has(MessageType::kMapWindow) && seen.Has(MessageType::kCellAreas) && !seen.eyes.empty() &&
             !seen.objs.empty())) {
        const std::optional<Message> message = guest.NextMessage();
        ASSERT_TRUE(message);
        seen.Take(*message);
    }
    EXPECT_THAT(seen.undefined, IsEmpty());
    EXPECT_EQ(seen.windowTurfs.size(), 21u * 20u);
    EXPECT_EQ(std::tuple(seen.eyes[0].sightX, seen.eyes[0].sightY), std::tuple(9, 9));
    EXPECT_EQ(seen.objs[0].objs.moved.at(0).x, 10);

    guest.Send(to_server::Command{to_server::CommandKind::kMove, 4});
    SeenMap step;
    while (step.eyes.empty()) {
        const std::optional<Message> message = guest.NextMessage();
        ASSERT_TRUE(message);
        step.Take(*message);
    }
    EXPECT_EQ(step.eyes[0].sightX, 10);
    for (const MessageType window : {MessageType::kMapWindow, MessageType::kMapWindowMoved, MessageType::kMapLevel}) {
        EXPECT_FALSE(step.Has(window));
    }
    server.CloseServer();
}

}  // namespace
}  // namespace orvak::test
