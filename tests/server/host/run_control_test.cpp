/*
 * Checks how a server starts, reboots and ends a world, and how its options, settings files and
 * permission questions limit what the world may do. Most tests start a small world in a temporary
 * folder, run the loop until the log shows a certain text or the world has ended, and then compare
 * log and state. The option tests read the result from the server or from the global hosting
 * state, which each new start has to set afresh.
 */
#include <gmock/gmock.h>

#include "server/host/tick_load.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "support/test_server.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using test::TestServer;
using testing::ElementsAre;
using testing::HasSubstr;
using enum ServerSafetyLevel;

// The sleep in Del is what shows that the server waits: "slept" can be logged only if the world
// goes on running after Del has first given way.
constexpr char kChattyWorld[] = R"(
/world/New()
	world.log << "new"
/world/Del()
	world.log << "del"
	sleep(1)
	world.log << "slept"
	..()
/world/Topic(text)
	return "[text]!"
)";

TEST(RunControl, AShutdownWaitsForDel) {
    TestServer server;
    server.Start(kChattyWorld);
    EXPECT_EQ(server.GetSleepTicks(), -1);
    server.SendWorldTopicMsg("hi");
    server.ShutdownWorld();
    // A second request changes nothing: "del" stands in the log only once.
    server.ShutdownWorld();
    ASSERT_TRUE(server.RunToEnd());
    EXPECT_EQ(server.log, "new\nReturn value: hi!\ndel\nslept\n");
    EXPECT_THAT(server.statuses, ElementsAre(ServerStatus::kStarting, ServerStatus::kRunning, ServerStatus::kClosing,
                                             ServerStatus::kEnded));
    EXPECT_EQ(server.GetWorldPath(), "");
}

TEST(RunControl, ARebootKeepsFlagsAndChannel) {
    TestServer server;
    server.Start(kChattyWorld, {"-private", "-channel beta"});
    server.RebootWorldEvent(0);
    // The second "new" can come only from the world started after the reboot, so the checks below
    // look at that one.
    ASSERT_TRUE(server.RunUntilLogHas("new\ndel\nslept\nnew\n")) << server.log;
    EXPECT_FALSE(server.GetShutdownServer());
    EXPECT_EQ(server.GetWorldVisibility(), WorldVisibilityEnum::kPrivate);
    EXPECT_EQ(server.GetWorldChannel(), "beta");
}

// Once the world has been asked to end, a reboot, whoever asks for it, is the end; a request to end that comes while
// the world reboots ends it instead, once the reboot's Del has returned.
TEST(RunControl, ARequestToEndIsNotUndoneByAReboot) {
    // With the reboot parameter Del itself asks for a reboot, and a topic call lets a test ask for
    // one from a proc at a moment of its choice.
    constexpr char kRebootingWorld[] = R"(
/world/New()
	world.log << "new"
/world/Del()
	world.log << "del"
	if(world.params["reboot"]) world.Reboot()
	sleep(1)
	world.log << "slept"
	..()
/world/Topic(text)
	world.Reboot()
)";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // Brings the world to its end in the way that the case describes, before the loop is run
        // to the end.
        std::function<void(TestServer&)> end;
        const char* log;
    };
    const Case cases[] = {
        {"a Del that reboots", {"-params reboot=1"}, [](TestServer& server) { server.ShutdownWorld(); }, "new\ndel\n"},
        {"an end asked for while the reboot's Del runs",
         {},
         [](TestServer& server) {
             server.RebootWorld();
             // Once "del" is logged Del has begun and is held by its sleep, so the next request
             // arrives in the middle of it.
             ASSERT_TRUE(server.RunUntilLogHas("del\n"));
             server.ShutdownWorld();
         },
         "new\ndel\nslept\n"},
        {"a reboot asked for by a proc while the world's Del runs",
         {},
         [](TestServer& server) {
             server.ShutdownWorld();
             ASSERT_TRUE(server.RunUntilLogHas("del\n"));
             server.SendWorldTopicMsg("reboot");
         },
         "new\ndel\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestServer server;
        server.Start(kRebootingWorld, test.options);
        test.end(server);
        ASSERT_TRUE(server.RunToEnd()) << server.log;
        // Only part of the log is compared, so what may follow "del" is left open except where
        // "slept" is listed. There the reboot's Del has to finish before the world ends.
        EXPECT_THAT(server.log, HasSubstr(test.log));
        // The first and the last "new" are the same one, so no second world was started.
        EXPECT_EQ(server.log.find("new\n"), server.log.rfind("new\n")) << server.log;
        EXPECT_TRUE(server.GetShutdownServer());
        EXPECT_EQ(server.GetWorldPath(), "");
    }
}

TEST(RunControl, AWorldThatEndsClearsItsHostFlag) {
    TestServer server;
    server.Start("/world/New()\n\tworld.game_state = 1\n");
    // The world raised this flag itself by setting game_state, so it must not outlive the world.
    EXPECT_TRUE(server.GetHostingFlags().Has(HostingFlag::kWorldSetting));
    server.ShutdownWorld();
    ASSERT_TRUE(server.RunToEnd());
    EXPECT_FALSE(server.GetHostingFlags().Has(HostingFlag::kWorldSetting));
}

TEST(RunControl, OnlyTrustedOptionsWidenRights) {
    struct Case {
        std::vector<std::string> options;
        // How many options, counted from the front, may widen the world's rights; those after them
        // can only narrow.
        size_t trustedEnd;
        ServerSafetyLevel level;
    };
    // In the third case -trusted stands outside the count of 1 and is ignored. In the fourth both
    // options are inside, yet -safe still holds against the later -trusted. In the last,
    // -ultrasafe stands outside but narrows, so it applies.
    const Case cases[] = {
        {{}, 0, kSafe},  // The file is named after its folder.
        {{"-TRUSTED"}, 1, kTrusted},
        {{"-quiet", "-trusted"}, 1, kSafe},
        {{"-safe", "-trusted"}, 2, kSafe},
        {{"-trusted", "-ultrasafe"}, 1, kUltrasafe},
    };
    TestServer server;
    const std::string file = test::CompileWorld(server.folder, "");
    for (const auto& [options, trustedEnd, level] : cases) {
        // The same server is initialised for each case, so a level left from the one before would
        // show: kSafe is expected directly after kTrusted.
        server.InitServer({.worldFile = file, .options = options, .trustedEnd = trustedEnd});
        EXPECT_EQ(server.GetServerSafetyLevel(), level) << testing::PrintToString(options);
    }

    // The same bytes under a name that is not the folder's start one level lower, at ultrasafe.
    server.InitServer({.worldFile = server.folder.Write("other.qxb", server.folder.Read("game/game.qxb"))});
    EXPECT_THAT(server.log, HasSubstr("Auto-safety mode: ultrasafe (no file access)\n"));
    server.InitServer({.worldFile = file, .options = {"-cd", "/"}});
    EXPECT_TRUE(server.GetShutdownServer());
}

TEST(RunControl, TheWorldsFolderNeitherTrustsTheWorldNorOpensItToMore) {
    TestServer server;
    const std::string file = test::CompileWorld(server.folder, "");
    // Of these four lines only the last has its way; the level, the bind address and the web
    // client flag below stay as if the others were not there.
    server.folder.Write("game/cfg/tolvane.txt", "trusted-world /\nhost-address 0.0.0.0\nwebclient on\nverbose on\n");
    server.folder.Write("game/cfg/orvak.txt", "ports 5000-5001\n");
    server.folder.Write(".local/share/ORVAK/cfg/tolvane.txt", "host-address 127.0.0.1\n");
    server.InitServer({.worldFile = file});
    EXPECT_EQ(server.GetServerSafetyLevel(), kSafe);
    EXPECT_EQ(hosting.bindAddress, "127.0.0.1");
    EXPECT_FALSE(server.GetHostingFlags().Has(HostingFlag::kWebClient));
    // What can only narrow what the world may do, or shows no more than the world's own errors, it may say itself.
    EXPECT_EQ(hosting.allowedPorts.Print(), "5000-5001");
    EXPECT_TRUE(hosting.verbose);
}

TEST(RunControl, OptionsTakeValuesEitherWay) {
    TestServer server;
    server.Start(kChattyWorld,
                 {"-params a=1", "-params", "b=2", "-speed", "-3", "-ports 10-20", "-ports 15-30", "-logself"});
    // Repeated parameters are joined with & and do not replace each other.
    EXPECT_EQ(hosting.worldParams, "a=1&b=2");
    // The -3 is taken as the value of -speed in spite of its dash, and is then raised to 1.
    EXPECT_EQ(hosting.tickerSpeed, 1);
    // Repeated port ranges are intersected: 10-20 and 15-30 leave 15-20, so a later option can
    // only narrow the range.
    EXPECT_EQ(hosting.allowedPorts.Print(), "15-20");
    EXPECT_EQ(server.folder.Read("game/game.log"), "new\n");
}

TEST(RunControl, AMapThreadCountIsTheNumberThatTheOptionBeginsWith) {
    // Leading digits are used and the rest is ignored, so 3x gives 3 and none gives 0. A count of
    // 1 also becomes 0, and 999 is cut to 64. Without the option it is 4.
    const std::pair<std::vector<std::string>, uint32_t> cases[] = {
        {{}, 4},
        {{"-map-threads 8"}, 8},
        {{"-map-threads 1"}, 0},
        {{"-map-threads none"}, 0},
        {{"-map-threads 3x"}, 3},
        {{"-map-threads 999"}, 64},
    };
    for (const auto& [options, count] : cases) {
        TestServer server;
        server.Start(kChattyWorld, options);
        // The case without options has no first element, so it must be tested for before indexing.
        EXPECT_EQ(hosting.mapThreads, count) << (options.empty() ? "" : options[0]);
    }
}

TEST(RunControl, ABadOptionLoadsNothing) {
    TestServer server;
    server.Start(kChattyWorld, {"-once more"});
    EXPECT_TRUE(server.GetShutdownServer());
    // The whole log is compared, so the missing "new" shows that the world never ran.
    EXPECT_EQ(server.log, "Tolvane: invalid option '-once more'\n");
}

TEST(Safety, AGrantCoversNoMoreThanWasAsked) {
    TestServer server;
    server.Start("", {"-safe"});
    server.grantsPermission = true;
    // The backslashes and the .. are resolved before the check, and the result lies inside the
    // world's folder, so even deleting needs no question.
    EXPECT_EQ(CheckFileAccess("sub\\..\\saves/", FileUse::kDelete), server.folder.Path("game/saves/"));
    // Four uses lead to two questions: the second read is covered by the first grant, writing is
    // more and asks again, and deleting is covered by the grant to write.
    for (const FileUse use : {FileUse::kRead, FileUse::kRead, FileUse::kReadAndWrite, FileUse::kDelete}) {
        EXPECT_EQ(CheckFileAccess("../game2", use), server.folder.Path("game2"));
    }
    EXPECT_THAT(server.questions, ElementsAre("Allow access to '../game2' for reading?",
                                              "Allow access to '../game2' for reading and writing?"));

    // A path too long to show whole is asked about as what it is.
    server.questions.clear();
    // The run of slashes counts as one separator, so the two .. steps lead out of the world's
    // folder. The question shows the resolved path, and the grant for ../game2 does not spare this
    // file a question.
    const std::string padded = StrCat("saves", std::string(150, '/'), "../../game2/notes.txt");
    EXPECT_EQ(CheckFileAccess(padded, FileUse::kReadAndWrite), server.folder.Path("game2/notes.txt"));
    EXPECT_THAT(server.questions, ElementsAre(StrCat("Allow access to '", server.folder.Path("game2/notes.txt"),
                                                     "' for reading and writing?")));

    server.grantsPermission = false;
    EXPECT_EQ(CheckFileAccess("../game3", FileUse::kRead), std::nullopt);
    // When permission is refused, a caller that accepts any level falls back to kRelative, whereas
    // one that insists on kUser gets nothing.
    EXPECT_EQ(CheckConfigWrite(ConfigLevel::kAny, ConfigSetEnum::kAdmin, "admin", "key", "value"),
              ConfigLevel::kRelative);
    EXPECT_EQ(CheckConfigWrite(ConfigLevel::kUser, ConfigSetEnum::kAdmin, "admin", "key", "value"), std::nullopt);
}

TEST(TickLoad, MapsAreSkippedOnlyUnderOverload) {
    const auto skipsAfter = [](float beforeMaps, float total) {
        TickLoad load;
        for (int tick = 0; tick < 16; ++tick) load.RecordSendingTick(beforeMaps, total, 100);
        // TakeSkip uses up one skip per call, so counting until it fails gives the number granted.
        int skips = 0;
        while (load.TakeSkip()) ++skips;
        return skips;
    };
    // A total of 120 against 100 is still let through; 150 costs one skip, and 500 costs nine.
    EXPECT_EQ(skipsAfter(10, 120), 0);
    EXPECT_EQ(skipsAfter(100, 150), 1);
    EXPECT_EQ(skipsAfter(0, 500), 9);
}

}  // namespace
}  // namespace orvak::server
