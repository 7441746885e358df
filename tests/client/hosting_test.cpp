#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "api/zalk_client_server.h"
#include "net/hub/hub_settings.h"
#include "net/keys/child_world_secret.h"
#include "net/keys/key_file.h"
#include "net/links/frame_format.h"
#include "net/protocol/to_server.h"
#include "platform/processes/child_process.h"
#include "recording_client.h"
#include "support/fresh_user.h"
#include "support/hub_scores_world.h"
#include "support/project_paths.h"
#include "support/quiet_server.h"
#include "support/recording_link.h"
#include "support/shell.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/zip_archives.h"
#include "utils/addresses/query_params.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

// A client that runs a world itself: the example game started from its world file and played over the link within
// the process, the start that the front end delays, a missing file, the questions that a listed world asks and where
// the library's diagnostics go.

namespace orvak::test {
namespace {

using testing::HasSubstr;

/// A hosting front end that writes down what either part is told.
class HostingClient : public RecordingFrontEnd<QuietServer<ZalkClientServer>> {
public:
    bool AwaitOutput(std::string_view text) {
        return PumpUntil([&] {
            return std::ranges::any_of(output, [&](const std::string& line) { return line.find(text) != line.npos; });
        });
    }

    bool AwaitPrompt(std::string_view text) {
        return PumpUntil([&] { return PromptText().find(text) != std::string::npos; });
    }
    /// Every prompt and question shown, and the console's text.
    std::string PromptText() const {
        std::string all = ConsoleText();
        for (const std::string& prompt : prompts) all += prompt + "\n";
        return all;
    }

    std::string serverLog;
    bool delaysStart = false;
    std::function<void()> resumeStart;
    int startsRegistered = 0;
    int mayAdminister = -1;
    /// Worlds started as programs of their own are run; the last one's id.
    bool launchesWorlds = false;
    std::optional<uint32_t> launched;
    /// Worlds are said to be started, and nothing runs.
    bool pretendsToLaunch = false;
    std::vector<std::string> launchedArguments;
    std::vector<std::string> launchedWith;  ///< The entries added to the environment of the world it started.

protected:
    bool BeginDelay_CIO(uint8_t, std::string_view) override { return delaysStart; }
    void SetWorldByte1_CIO(uint8_t isAdmin) override { mayAdminister = isAdmin; }
    void StartupAfterDelay_SIO(std::function<void()> start) override {
        if (start) ++startsRegistered;
        resumeStart = std::move(start);
    }

    void PutsLog_SIO(std::string_view text) override { serverLog += text; }
    void PutsDebug_SIO(std::string_view text) override { serverLog += text; }
    std::optional<uint32_t> StartServerProcess_SIO(std::string_view world, std::string_view port,
                                                   std::span<const std::string> arguments,
                                                   std::span<const std::string> environment) override {
        launchedArguments.assign(arguments.begin(), arguments.end());
        launchedWith.assign(environment.begin(), environment.end());
        if (pretendsToLaunch) return 1;
        if (!launchesWorlds) return std::nullopt;
        std::vector<std::string> command{
            BuiltProgramPath("tolvane"), std::string(world), "-port", std::string(port), "-ip", "127.0.0.1"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        launched = platform::StartChild(command, environment);
        return launched;
    }
    LibraryAccess LibraryAccess_SIO() override { return LibraryAccess::kStopLoading; }
};

class Hosting : public testing::Test {
protected:
    Hosting() {
        front.InitClient();
        front.GuestLogin();
    }
    ~Hosting() override {
        front.CloseClient();
        front.ShutdownWorld();
        static_cast<void>(PumpUntil([&] { return front.GetWorldPath().empty(); }));
    }

    /// The example game, compiled by the real compiler into the user's folder.
    std::string CompileExampleGame() {
        const std::string game = user.Path("cellars");
        const ShellResult copied = RunShell("cp -r '" + SourcePath("examples/cellars") + "' '" + game + "' && cd '" +
                                            game + "' && '" + BuiltProgramPath("karnap") + "' cellars.qxe 2>&1");
        EXPECT_EQ(copied.exitCode, 0) << copied.output;
        return game + "/cellars.qxb";
    }

    FreshUser user;
    HostingClient front;
};

TEST_F(Hosting, TheExampleGameRunsFromItsWorldFileAndIsPlayedByItsHostWithoutAPort) {
    const std::string world = CompileExampleGame();
    front.HandleLink(world);
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    front.ParseUserCommand("Ada");
    ASSERT_TRUE(front.AwaitOutput("Welcome to the cellars, Ada.")) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(front.State(), client::PromptState::kPlaying);
    EXPECT_EQ(front.GetWorldPath(), world);
    EXPECT_EQ(front.GetServerPort(), 0U);
    EXPECT_EQ(front.mayAdminister, 1);
    EXPECT_EQ(front.startsRegistered, 1);
    EXPECT_FALSE(front.resumeStart);
}

TEST_F(Hosting, HostOpensThePortOfTheWorldThatTheClientRuns) {
    front.HandleLink(CompileExampleGame());
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    front.ParseUserCommand("Ada");
    ASSERT_TRUE(front.AwaitOutput("Welcome to the cellars, Ada.")) << front.ConsoleText() << front.serverLog;
    ASSERT_EQ(front.GetServerPort(), 0U);
    front.ParseUserCommand(".host invisible");
    ASSERT_TRUE(PumpUntil([&] { return front.GetServerPort() != 0; })) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(front.GetWorldVisibility(), WorldVisibilityEnum::kInvisible);
}

TEST_F(Hosting, TheDialogTextsOfAWorldHostedHereShowTheirAmpersandsDoubled) {
    // Each question is answered at once, so that the console goes back to where it was.
    const auto ask = [this](uint8_t flags) {
        front.Core()->console.AskUser("Fish & Chips", "Salt & vinegar?", {"Yes & more", "No"}, "", flags, nullptr);
        const client::InputPrompt* asked = front.Core()->console.HeadQuestion();
        const std::string shown =
            asked ? StrCat(asked->title, " | ", asked->message, " | ", asked->choices.front()) : "(no question)";
        front.ParseUserCommand("No");
        return shown;
    };
    const uint8_t alert = client::kAlertFlags;
    const auto plain = static_cast<uint8_t>(client::QuestionFlag::kEcho);
    EXPECT_EQ(ask(alert), "Fish & Chips | Salt & vinegar? | Yes & more") << "no world is hosted yet";

    front.HandleLink(CompileExampleGame());
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    front.ParseUserCommand("Ada");
    ASSERT_TRUE(front.AwaitOutput("Welcome to the cellars, Ada.")) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(ask(alert), "Fish && Chips | Salt && vinegar? | Yes && more");
    EXPECT_EQ(ask(plain), "Fish && Chips | Salt && vinegar? | Yes & more") << "only an alert's buttons";
}

TEST_F(Hosting, TheMouseTellsAWorldThatGivesNoVersionItsButtonsInTheFormOfTheWorldRunHere) {
    const std::string folder = user.Path("wheel");
    ASSERT_EQ(RunShell("mkdir -p '" + folder + "'").exitCode, 0);
    ASSERT_TRUE(
        WriteWholeFile(folder + "/wheel.qx",
                       "/world/maxx = 3\n/world/maxy = 3\n/turf\n"
                       "/mob/Login()\n\t..()\n\tloc = locate(2, 2, 1)\n\tsrc << \"In.\"\n"
                       "/mob/MouseWheel(dx, dy, location, control, params)\n\tusr << \"Wheel [dy]: [params].\"\n"));
    ASSERT_TRUE(WriteWholeFile(folder + "/wheel.qxe", "#include \"wheel.qx\"\n"));
    const ShellResult compiled = RunShell("cd '" + folder + "' && '" + BuiltProgramPath("karnap") + "' wheel.qxe 2>&1");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
    front.HandleLink(folder + "/wheel.qxb");
    ASSERT_TRUE(front.AwaitOutput("In.")) << front.ConsoleText() << front.serverLog;

    // As if the world had told no version of its own: the world that runs here gives the form.
    front.Core()->session.worldVersion = 0;
    MouseParams mouse;
    mouse.object = MakeMobCid(*front.Core()->connection.playerMob);
    mouse.buttons = mouse.button = MouseParams::kLeft;
    mouse.wheelY = 1;
    ASSERT_TRUE(front.GenMouseWheelCommand(mouse));
    EXPECT_TRUE(front.AwaitOutput("Wheel 1: left=1;button=left.")) << front.ConsoleText() << front.serverLog;
}

TEST_F(Hosting, TheGamesResourceFileAsAnAddressFillsTheCacheAndRunsTheWorldBesideIt) {
    const std::string world = CompileExampleGame();
    const std::string resources = world.substr(0, world.size() - 4) + ".rsc";
    ASSERT_TRUE(IsFile(resources));
    front.HandleLink(resources);
    EXPECT_THAT(front.status,
                testing::Contains(testing::MatchesRegex("Imported [1-9][0-9]* resources from " + resources + "\\.\n")));
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(front.GetWorldPath(), world);
}

TEST_F(Hosting, AStartThatTheFrontEndDelaysWaitsForItAndHappensOnce) {
    const std::string world = CompileExampleGame();
    front.delaysStart = true;
    front.HandleLink(world);
    PumpUntilIdle();
    ASSERT_TRUE(front.resumeStart);
    EXPECT_TRUE(front.GetWorldPath().empty());

    // The same answer would hold back the world's resources too.
    front.delaysStart = false;
    std::exchange(front.resumeStart, nullptr)();
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(front.startsRegistered, 1);
}

TEST_F(Hosting, AMissingWorldFileIsReportedAndLeavesTheAddressPrompt) {
    const std::string missing = user.Path("gone.qxb");
    front.Core()->hosting.StartWorld(missing, std::nullopt);
    ASSERT_TRUE(PumpUntil([&] { return front.ConsoleText().find("File not found") != std::string::npos; }));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("File not found: " + missing + "\n"));
    EXPECT_TRUE(front.GetShutdownServer());
    EXPECT_TRUE(front.GetWorldPath().empty());
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
}

TEST_F(Hosting, AListedWorldAsksForThePagerFirstAndOnlyYesTurnsItOn) {
    ASSERT_TRUE(SetUserConfig(pager_setting::kPager, "off", ConfigSetEnum::kPager));
    ASSERT_TRUE(SetUserConfig(pager_setting::kReportLocation, "off", ConfigSetEnum::kPager));

    front.ClientSetHostingVisibility(WorldVisibilityEnum::kPublic);
    EXPECT_THAT(front.PromptText(), HasSubstr("Activate Pager?"));
    EXPECT_THAT(front.PromptText(), testing::Not(HasSubstr("Locator")));
    front.ParseUserCommand("No");
    EXPECT_EQ(FindConfig(pager_setting::kPager, ConfigSetEnum::kPager), "off");

    front.ClientSetHostingVisibility(WorldVisibilityEnum::kPublic);
    front.ParseUserCommand("Yes");
    EXPECT_EQ(FindConfig(pager_setting::kPager, ConfigSetEnum::kPager), "private");
    EXPECT_EQ(FindConfig(pager_setting::kReportLocation, ConfigSetEnum::kPager), "on");

    // With both on, nothing is asked; an invisible world asks nothing either.
    front.console.clear();
    front.prompts.clear();
    front.ClientSetHostingVisibility(WorldVisibilityEnum::kPrivate);
    front.ClientSetHostingVisibility(WorldVisibilityEnum::kInvisible);
    EXPECT_THAT(front.PromptText(), testing::Not(HasSubstr("Activate")));
}

TEST_F(Hosting, TheLocatorIsAskedForWhenOnlyItIsOff) {
    ASSERT_TRUE(SetUserConfig(pager_setting::kReportLocation, "off", ConfigSetEnum::kPager));
    front.ClientSetHostingVisibility(WorldVisibilityEnum::kPublic);
    EXPECT_THAT(front.PromptText(), HasSubstr("Activate Locator?"));
}

TEST_F(Hosting, AWorldStartedAsAProgramOfItsOwnCallsBackWithItsPortAndKey) {
    const std::string world = CompileExampleGame();
    EXPECT_FALSE(front.StartupServer(world, 0)) << "the front end starts no program";

    front.launchesWorlds = true;
    std::vector<uint32_t> reported;
    ASSERT_TRUE(front.Core()->hosting.StartupServer(world, 0, [&](std::string_view, uint32_t port, uint32_t key) {
        reported = {port, key};
    }));
    ASSERT_TRUE(front.launched);
    const bool called = PumpUntil([&] { return !reported.empty(); });
    platform::StopChild(*front.launched);
    ASSERT_TRUE(called);
    EXPECT_NE(reported[0], 0u);
    const std::string prefix = StrCat(ChildWorldSecret::kVariable, "=");
    ASSERT_EQ(front.launchedWith.size(), 1u);
    ASSERT_TRUE(front.launchedWith[0].starts_with(prefix));
    const std::optional secret = ChildWorldSecret::FromText(front.launchedWith[0].substr(prefix.size()));
    ASSERT_TRUE(secret);
    EXPECT_EQ(reported[1], secret->ReportWord(reported[0])) << "the number that only the world could make";
}

TEST_F(Hosting, AnotherProgramThatCallsBackInTheWorldsPlaceIsNotHeard) {
    const std::string world = CompileExampleGame();
    front.pretendsToLaunch = true;
    // The number on the command line, and 0.
    for (const uint32_t guess : {1u, 0u}) {
        bool called = false;
        ASSERT_TRUE(front.Core()->hosting.StartupServer(world, 0, [&](auto...) { called = true; }));
        const std::vector<std::string>& arguments = front.launchedArguments;
        ASSERT_EQ(arguments.size(), 4u);
        EXPECT_EQ(arguments[3], "1");
        RecordingLink stranger;
        stranger.Connect("127.0.0.1", arguments[1]);
        ASSERT_TRUE(PumpUntil([&] { return stranger.IsConnected(); }));
        stranger.SendMsg(EncodeMessage(to_server::SlaveReport{.text = "", .port = 4000, .slaveKey = guess}));
        // The wait is over, and the listener with it.
        EXPECT_TRUE(PumpUntil([&] { return stranger.IsClosed(); }));
        EXPECT_FALSE(called);
        EXPECT_TRUE(stranger.messages.empty());
        RecordingLink late;
        late.Connect("127.0.0.1", arguments[1]);
        EXPECT_TRUE(PumpUntil([&] { return late.IsClosed(); }));
    }
}

TEST_F(Hosting, AnotherUsersProgramEndsNothingAndTheWorldIsStillHeard) {
    if (geteuid() != 0) GTEST_SKIP() << "only a process that may act as any user can make another user's socket";
    const std::string world = CompileExampleGame();
    front.pretendsToLaunch = true;
    std::vector<uint32_t> reported;
    ASSERT_TRUE(front.Core()->hosting.StartupServer(world, 0, [&](std::string_view, uint32_t port, uint32_t key) {
        reported = {port, key};
    }));
    const std::string prefix = StrCat(ChildWorldSecret::kVariable, "=");
    ASSERT_EQ(front.launchedWith.size(), 1u);
    const std::optional secret = ChildWorldSecret::FromText(front.launchedWith[0].substr(prefix.size()));
    ASSERT_TRUE(secret);
    const auto port = static_cast<uint16_t>(std::stoul(front.launchedArguments.at(1)));
    // Another user's program is closed unheard, whatever it sends, and the wait goes on.
    for (const uint32_t claimed : {0u, secret->ReportWord(4000)}) {
        const NetMsg report = EncodeMessage(to_server::SlaveReport{.text = "", .port = 4000, .slaveKey = claimed});
        ByteQueue framed;
        AppendFrame(framed, report.type, report.Body());
        test::WirePeer stranger = test::WirePeer::OfUser(port, 65534);
        stranger.Send(AsText(framed.Bytes()));
        EXPECT_EQ(stranger.ReceiveToEnd(), "");
    }
    EXPECT_TRUE(reported.empty());
    RecordingLink started;
    started.Connect("127.0.0.1", std::to_string(port));
    ASSERT_TRUE(PumpUntil([&] { return started.IsConnected(); }));
    started.SendMsg(
        EncodeMessage(to_server::SlaveReport{.text = "", .port = 4000, .slaveKey = secret->ReportWord(4000)}));
    ASSERT_TRUE(PumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported[0], 4000u);
}

TEST_F(Hosting, AParticleSetOfTheWorldStepsOnWorkersThatTheNextFrameUsesAgain) {
    const std::string folder = user.Path("sparks");
    const ShellResult compiled =
        RunShell("mkdir -p '" + folder + "' && cd '" + folder + "' && printf '%s' '" +
                 "/world/maxx = 5\n/world/maxy = 5\n/turf\n/mob/Login()\n\t..()\n\tloc = locate(2, 2, 1)\n"
                 "\tparticles = new /particles{width = 64; count = 20; spawning = 2; lifespan = 10}\n"
                 "\tsrc << \"Sparks fly.\"\n" +
                 "' > sparks.qx && printf '#include \"sparks.qx\"\n' > sparks.qxe && '" + BuiltProgramPath("karnap") +
                 "' sparks.qxe 2>&1");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
    front.HandleLink(folder + "/sparks.qxb");
    ASSERT_TRUE(front.AwaitOutput("Sparks fly.")) << front.ConsoleText() << front.serverLog;
    ASSERT_TRUE(PumpUntil([&] { return front.Core()->particles.Count() == 1; })) << front.serverLog;

    client::MapIconList* list = nullptr;
    front.GetMapIcons(nullptr, &list, 0, 1);
    const std::vector<std::thread::id> first = front.Core()->particles.Load().LastThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    front.Core()->world.time += 1;
    front.GetMapIcons(nullptr, &list, 0, 1);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(front.Core()->particles.Load().LastThreads(), first);
    const client::ParticleSet* set = front.Core()->particles.Find(MakeMobCid(*front.Core()->connection.playerMob));
    ASSERT_TRUE(set);
    EXPECT_GT(set->LiveCount(), 0);
}

/// The example game installed from the hub under a hub path, with the record that the settings keep of it.
class HubPaths : public Hosting {
protected:
    HubPaths() { hub.PointSettingsHere(); }

    void Install(std::string_view hubPath, std::string_view record) {
        const std::string world = CompileExampleGame();
        const std::string folder = GetMyHubFile("", "game", hubPath);
        const ShellResult moved = RunShell("mkdir -p '" + folder + "' && cp '" + world + "' '" + folder + "'");
        ASSERT_EQ(moved.exitCode, 0) << moved.output;
        ASSERT_TRUE(SetUserConfig(hubPath, record, ConfigSetEnum::kMyHub));
        hub.SetHubRecord(hubPath, StrCat("hubpath=", hubPath, "&title=Cellars&type=game"));
    }

    /// Puts the game's archive of these files at the hub, under the hub path.
    void Publish(std::string_view hubPath, const std::map<std::string, std::string>& files) {
        const std::string bytes = MakeZipArchive(user.Path("archives"), files);
        ASSERT_FALSE(bytes.empty());
        const uint32_t crc = Crc32Update(0, bytes);
        hub.SetHubRecord(hubPath, StrCat("hubpath=", hubPath, "&title=Cellars&type=game&id=9&version=3&zipcrc=",
                                         std::to_string(crc), "&ziplen=", std::to_string(bytes.size())));
        hub.AddArchive(crc, {"", StrCat("id=9;hubpath=", hubPath, ";type=game;version=3;rtime=100;mtime=200"), bytes});
    }

    StandInHub hub;
};

TEST_F(HubPaths, AGameNotYetInstalledIsDownloadedInstalledInTheFolderOfItsWordsAndRun) {
    Publish("Ada.Cellars", {{"cellars/cellars.qxb", ReadWholeFile(CompileExampleGame()).value_or("")}});
    front.HandleLink("orvak://Ada.Cellars?local");
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    const std::string installed = GetMyHubFile("cellars.qxb", "game", "Ada.Cellars");
    EXPECT_EQ(front.GetWorldPath(), installed);
    QueryParams record;
    record.ParseParamStr(GetConfig("Ada.Cellars", "", ConfigSetEnum::kMyHub));
    EXPECT_EQ(record.GetParam("file"), "cellars.qxb");
    EXPECT_EQ(record.GetParam("version"), "3");
    EXPECT_FALSE(record.FindParam("installing")) << "the install is complete";
}

TEST_F(HubPaths, AnArchiveWithAnEntryOutsideItsFolderInstallsNothingAndSaysWhy) {
    Publish("Ada.Cellars", {{"cellars/cellars.qxb", "world"}, {"cellars/../../escaped.qxb", "outside"}});
    front.HandleLink("orvak://Ada.Cellars?install");
    ASSERT_TRUE(PumpUntil([&] { return front.State() == client::PromptState::kAddress; })) << front.ConsoleText();
    ASSERT_TRUE(PumpUntil([&] { return front.ConsoleText().find("illegal path") != std::string::npos; }))
        << front.ConsoleText();
    EXPECT_FALSE(FindConfig("Ada.Cellars", ConfigSetEnum::kMyHub));
    EXPECT_TRUE(front.GetWorldPath().empty());
    const std::string folder = GetMyHubFile("", "game", "Ada.Cellars");
    for (const char* out : {"../escaped.qxb", "../../escaped.qxb", "../../../escaped.qxb"}) {
        EXPECT_FALSE(IsFile(folder + out)) << out;
    }
}

TEST_F(HubPaths, AHubPathRunsTheCopyInstalledInTheFolderOfItsWords) {
    Install("Ada.Cellars", "installing=0&file=cellars.qxb&type=game&version=3");
    front.HandleLink("orvak://Ada.Cellars");
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(front.GetWorldPath(), GetMyHubFile("cellars.qxb", "game", "Ada.Cellars"));
}

TEST_F(HubPaths, ACopyThatFailsToRunIsInstalledAgainFromTheHubAndRun) {
    Install("Ada.Cellars", "installing=0&file=cellars.qxb&type=game&version=3");
    const std::string installed = GetMyHubFile("cellars.qxb", "game", "Ada.Cellars");
    ASSERT_EQ(RunShell("echo damaged > '" + installed + "'").exitCode, 0);
    Publish("Ada.Cellars", {{"cellars/cellars.qxb", ReadWholeFile(CompileExampleGame()).value_or("")}});
    front.HandleLink("orvak://Ada.Cellars");
    ASSERT_TRUE(front.AwaitPrompt("Do you wish to replace cellars.qxb?")) << front.ConsoleText() << front.serverLog;
    EXPECT_TRUE(front.ParseUserCommand("Yes"));
    ASSERT_TRUE(front.AwaitPrompt("What is your name?")) << front.ConsoleText() << front.serverLog;
    EXPECT_EQ(front.GetWorldPath(), installed);
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubInfo), 2u) << "asked once to run the copy, once to install it";
}

TEST_F(HubPaths, TheQueryChoosesTheInstalledCopyAnInstallOrTheGamesPage) {
    enum class Outcome : uint8_t { kRun, kInstall, kPage };
    const struct {
        std::string_view hubPath;
        std::string_view query;
        bool archive;
        Outcome outcome;
    } cases[] = {
        {"Ada.Cellars", "?version=3", true, Outcome::kRun},
        {"Ada.Cellars", "?version=4", true, Outcome::kInstall},
        {"Ada.Cellars", "?local_update", false, Outcome::kRun},
        {"Ada.Cellars", "?local_update", true, Outcome::kInstall},
        {"Ada.Cellars", "?hub", true, Outcome::kPage},
        // A world that the hub only lists is never logged into, even when the hub names its address.
        {"ORVAK.world.Cellars", "", false, Outcome::kRun},
    };
    for (const auto& [hubPath, query, archive, outcome] : cases) {
        Install(hubPath, "installing=0&file=cellars.qxb&type=game&version=3");
        if (archive) Publish(hubPath, {{"cellars/cellars.qxb", "world"}});
        if (hubPath.starts_with("ORVAK.world.")) {
            hub.SetHubRecord(hubPath, StrCat("hubpath=", hubPath, "&type=game&login=orvak%3a%2f%2f127.0.0.1%3a1"));
        }
        const size_t installs = hub.CountRequests(HubMsg::kInstallArchive);
        front.events.clear();
        front.HandleLink(StrCat("orvak://", hubPath, query));
        const auto reached = [&] {
            switch (outcome) {
                case Outcome::kRun: return !front.GetWorldPath().empty();
                case Outcome::kInstall: return hub.CountRequests(HubMsg::kInstallArchive) > installs;
                case Outcome::kPage:
                    return std::ranges::any_of(front.events, [](const std::string& event) {
                        return event.starts_with("open") && event.find("/games/") != std::string::npos;
                    });
            }
            return false;
        };
        ASSERT_TRUE(PumpUntil(reached)) << hubPath << query << front.ConsoleText();
        if (outcome != Outcome::kRun) {
            EXPECT_TRUE(front.GetWorldPath().empty()) << hubPath << query;
        }
        front.CloseClient();
        front.ShutdownWorld();
        ASSERT_TRUE(PumpUntil([&] { return front.GetWorldPath().empty(); }));
        front.InitClient();
        front.GuestLogin();
    }
}

TEST_F(HubPaths, AStartFileOutsideItsFolderOrAHubPathOfOtherWordsIsNotRun) {
    const std::pair<std::string_view, std::string_view> refused[] = {
        {"Ada.Cellars", "installing=0&file=../cellars.qxb&type=game"},
        {"Ada.Cellars", "installing=0&file=%2ftmp%2fcellars.qxb&type=game"},
        {"Ada..Cellars", "installing=0&file=cellars.qxb&type=game"},
        {"Ada.Cellars", "installing=1&file=cellars.qxb&type=game"},
    };
    for (const auto& [hubPath, record] : refused) {
        Install(hubPath, record);
        front.events.clear();
        front.HandleLink(StrCat("orvak://", hubPath));
        // With no copy to run and no world to log into, the game's page is all there is.
        ASSERT_TRUE(PumpUntil([&] {
            return std::ranges::any_of(front.events,
                                       [](const std::string& event) { return event.starts_with("open"); });
        })) << record
            << front.ConsoleText();
        EXPECT_THAT(front.events, testing::Contains(HasSubstr("/games/" + std::string(hubPath)))) << record;
        EXPECT_TRUE(front.GetWorldPath().empty()) << record;
        RunShell("rm -rf '" + user.Path("cellars") + "'");
    }
}

TEST_F(HubPaths, ALoginAddressIsFollowedAndAChainThatNeverEndsStops) {
    hub.SetHubRecord("Ada.Loop", "hubpath=Ada.Loop&login=orvak%3a%2f%2fAda.Loop");
    front.HandleLink("orvak://Ada.Loop");
    ASSERT_TRUE(PumpUntil([&] { return front.ConsoleText().find("Maximum hop count exceeded.") != std::string::npos; }))
        << front.ConsoleText();
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubInfo), 129u) << "the first address and 128 more";
}

TEST_F(HubPaths, TheHostedWorldsScoresAndMedalsGoThroughTheClientsOwnLinkToTheHub) {
    HubAccount ada{.name = "Ada", .password = "lovelace", .userId = 7};
    ada.keyBlock = KeyBlockFor(ada);
    hub.AddAccount(ada);
    {
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kChange);
        ASSERT_TRUE(file && file->AddBlock(ada.keyBlock));
    }
    ASSERT_TRUE(front.GenKeyLoginCommand("Ada", "lovelace", PwordCryptLevel::kPlain));
    const std::string folder = user.Path("scores");
    ASSERT_EQ(RunShell("mkdir -p '" + folder + "'").exitCode, 0);
    ASSERT_TRUE(WriteWholeFile(folder + "/scores.qx", kScoresWorld));
    ASSERT_TRUE(WriteWholeFile(folder + "/scores.qxe", "#include \"scores.qx\"\n"));
    const ShellResult compiled =
        RunShell("cd '" + folder + "' && '" + BuiltProgramPath("karnap") + "' scores.qxe 2>&1");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.output;

    front.HandleLink(folder + "/scores.qxb");
    ASSERT_TRUE(PumpUntil([&] { return front.serverLog.find("done") != std::string::npos; })) << front.serverLog;
    EXPECT_THAT(front.serverLog, HasSubstr(kScoresLogged));
    EXPECT_THAT(front.serverLog, HasSubstr(kMedalsLogged));
    size_t asked = 0;
    for (const SeenRequest& request : hub.Requests()) {
        if (request.type != HubMsg::kHubInfoExchange && request.type != HubMsg::kMedalAction) continue;
        ++asked;
        EXPECT_EQ(request.userId, ada.userId) << "asked by the client's link, logged in with the player's key";
    }
    EXPECT_EQ(asked, kScoresExchanges + kScoresMedalActions);
}

TEST(HostingDiagnostics, GoToTheServerPartWhileTheHostingClientLives) {
    FreshUser user;
    {
        HostingClient front;
        InternalDebugPrinter("hosted line\n");
        EXPECT_EQ(front.serverLog, "hosted line\n");
        EXPECT_EQ(front.debug, "");
    }
    InternalDebugPrinter("dropped line\n");
}

TEST(HostingDiagnostics, APlainClientRefusesToRunAWorld) {
    FreshUser user;
    RecordingClient front;
    front.InitClient();
    front.GuestLogin();
    const std::string world = user.Path("game.qxb");
    ASSERT_EQ(RunShell("touch '" + world + "'").exitCode, 0);
    front.HandleLink(world);
    PumpUntilIdle();
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Worlds are run only by a client that can host them."));
    EXPECT_EQ(front.State(), client::PromptState::kAddress);
    EXPECT_FALSE(front.StartupServer(world, 0));
    front.CloseClient();
}

}  // namespace
}  // namespace orvak::test
