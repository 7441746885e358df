/*
 * Runs one scenario twice, against a world started through TestServer and against the built
 * console program as a child process, and holds both to the same expectations.
 * ExpectTheMapOverLink logs in, feeds what arrives to a SeenMap until the login's picture is
 * complete, checks it, then sends a move and gathers the answer in a second SeenMap. The child run
 * first picks a port and polls it, since the scenario can start only once something accepts
 * connections there.
 */
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <set>
#include <thread>

#include "net/protocol/appearance_message.h"
#include "net/protocol/map_messages.h"
#include "platform/io/descriptor.h"
#include "platform/processes/child_process.h"
#include "support/fresh_user.h"
#include "support/project_paths.h"
#include "support/scripted_client.h"
#include "support/test_server.h"

// A guest over a real connection to a world on the loopback address is shown the map around it.

namespace orvak::test {
namespace {

using namespace testing;
using namespace to_client;

// Positions here count from 1 and those in the messages from 0: the mob at locate(10, 10, 1) is
// expected as sight 9, 9, and the obj at x 11 as x 10.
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
    // Keeps arrival order and repeats. An id defined only after its first use stays here, which is
    // how a late definition shows.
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

/// A guest that logs in over the port is shown the window, its eye and the objs in view, each appearance after its
/// definition; a step east moves only the eye.
void ExpectTheMapOverLink(uint32_t port) {
    ScriptedClient guest(port);
    ASSERT_TRUE(guest.LogIn());

    SeenMap seen;
    // The four may come in any order, so the loop ends on their presence and not on a count of
    // messages. Other types are taken in and passed over.
    while (!(seen.Has(MessageType::kMapWindow) && seen.Has(MessageType::kCellAreas) && !seen.eyes.empty() &&
             !seen.objs.empty())) {
        const std::optional<Message> message = guest.NextMessage();
        ASSERT_TRUE(message);
        seen.Take(*message);
    }
    EXPECT_THAT(seen.undefined, IsEmpty());
    // The window's shape is 21 rows high but the map has only 20, so 21 by 20 = 420 turfs are
    // expected.
    EXPECT_EQ(seen.windowTurfs.size(), 21u * 20u);
    EXPECT_EQ(std::tuple(seen.eyes[0].sightX, seen.eyes[0].sightY), std::tuple(9, 9));
    EXPECT_EQ(seen.objs[0].objs.moved.at(0).x, 10);

    guest.Send(to_server::Command{to_server::CommandKind::kMove, 4});
    // Starts with no definitions, so an id that was defined during the login would land in
    // step.undefined; that list means nothing for this second SeenMap.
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
}

/// A port of loopback that nothing listens on now.
uint32_t FreeLoopbackPort() {
    const platform::Descriptor probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t length = sizeof address;
    if (bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return 0;
    // Binding to port 0 let the system choose; this call writes its choice into address, in
    // network byte order.
    getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool IsListening(uint32_t port) {
    const platform::Descriptor probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address{
        .sin_family = AF_INET, .sin_port = htons(static_cast<uint16_t>(port)), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    // Each attempt uses a new socket and sends nothing, so the server may meet such short
    // connections before the guest's own.
    return connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

TEST(MapOverLink, AGuestSeesTheWindowItsEyeAndTheObjsAndAStepMovesOnlyTheEye) {
    TestServer server;
    server.StartFile(CompileWorld(server.folder, kWorld), {"-ip 127.0.0.1", "-safe"}, "0");
    ExpectTheMapOverLink(server.GetServerPort());
    server.CloseServer();
}

TEST(MapOverLink, TheConsoleServerShowsAGuestTheSame) {
    FreshUser user;
    TempFolder folder;
    const std::string world = CompileWorld(folder, kWorld);
    const uint32_t port = FreeLoopbackPort();
    ASSERT_NE(port, 0u);
    const std::vector<std::string> command{
        BuiltProgramPath("tolvane"), world, std::to_string(port), "-ip", "127.0.0.1", "-safe", "-quiet"};
    const std::optional<uint32_t> child = platform::StartChild(command);
    ASSERT_TRUE(child);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool listening = false;
    // The probe runs before the clock is read, so at least one attempt is made, and listening
    // holds the last attempt's result whichever way the loop ends.
    while (!(listening = IsListening(port)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A failed ASSERT in the scenario returns from that function alone, so StopChild still runs.
    // An ASSERT placed here in the test body would leave the child running, so a port that never
    // opened is reported after the stop.
    if (listening) ExpectTheMapOverLink(port);
    platform::StopChild(*child);
    EXPECT_TRUE(listening) << "tolvane opened no port";
}

}  // namespace
}  // namespace orvak::test
