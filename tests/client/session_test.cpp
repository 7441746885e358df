#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recording_client.h"
#include "session_replay.h"
#include "support/fresh_user.h"
#include "support/project_paths.h"
#include "support/shell.h"
#include "support/sockets.h"
#include "support/test_server.h"
#include "utils/files/files.h"
#include "utils/files/system_services.h"

// A guest's whole way into a real world hosted in the same process: the login, the world's messages in the order
// that the dispatcher meets them, and the world's question answered at the console. A session recorded so is played
// back to another client as the session fuzz target plays its inputs; with ORVAK_SESSION_SEEDS naming a folder, the
// recordings are written there as seeds for that target.

namespace orvak::test {
namespace {

using testing::HasSubstr;

constexpr const char* kWorld = R"(
/mob/Login()
	..()
	var/answer = input(src, "What is your name?") as text
	src << "Welcome, [answer]."
)";

/// Whether `wanted` appears in `seen` in its order, with anything between.
bool InOrder(const std::vector<uint16_t>& seen, const std::vector<uint16_t>& wanted) {
    auto next = seen.begin();
    for (const uint16_t type : wanted) {
        next = std::find(next, seen.end(), type);
        if (next == seen.end()) return false;
        ++next;
    }
    return true;
}

/// The example game, compiled by the real compiler into the server's folder.
std::string CompileExampleGame(const TempFolder& folder) {
    const std::string game = folder.Path("cellars");
    const ShellResult copied = RunShell("cp -r '" + SourcePath("examples/cellars") + "' '" + game + "' && cd '" + game +
                                        "' && '" + BuiltProgramPath("karnap") + "' cellars.qxe 2>&1");
    EXPECT_EQ(copied.exitCode, 0) << copied.output;
    return game + "/cellars.qxb";
}

/// Logs a guest into the world on the port, and records the type of every message that reaches the dispatcher.
class GuestSession {
public:
    explicit GuestSession(uint32_t port) {
        front.Core()->dispatcher.SetObserver(
            [](void* context, const NetMsg& message) {
                static_cast<std::vector<uint16_t>*>(context)->push_back(message.type.number);
            },
            &seen);
        front.InitClient();
        front.GuestLogin();
        front.HandleLink("orvak://127.0.0.1:" + std::to_string(port));
    }
    ~GuestSession() { front.CloseClient(); }

    bool AwaitPrompt(std::string_view text) {
        return PumpUntil([&] {
            return std::ranges::any_of(front.prompts,
                                       [&](const std::string& prompt) { return prompt.find(text) != prompt.npos; });
        });
    }
    bool AwaitOutput(std::string_view text) {
        return PumpUntil([&] {
            return std::ranges::any_of(front.output,
                                       [&](const std::string& output) { return output.find(text) != output.npos; });
        });
    }

    RecordingClient front;
    std::vector<uint16_t> seen;
};

TEST(Session, AGuestOfTheExampleGameMeetsItsMessagesInOrderAndAnswersItsQuestion) {
    FreshUser user;
    TestServer server;
    server.StartFile(CompileExampleGame(server.folder), {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;

    GuestSession session(server.GetServerPort());
    ASSERT_TRUE(session.AwaitPrompt("What is your name?")) << testing::PrintToString(session.seen);
    testing::Test::RecordProperty("dispatched", testing::PrintToString(session.seen));
    EXPECT_TRUE(InOrder(session.seen, {59, 239, 14, 55, 200, 62, 141, 175, 114}))
        << testing::PrintToString(session.seen);
    session.front.ParseUserCommand("Ada");
    EXPECT_TRUE(session.AwaitOutput("Welcome to the cellars, Ada.")) << session.front.debug;
    EXPECT_THAT(session.front.debug, testing::Not(HasSubstr("Unknown message")));
}

TEST(Session, AGuestMeetsTheWorldsMessagesInOrderAndAnswersItsQuestion) {
    FreshUser user;
    TestServer server;
    server.Start(kWorld, {}, "0");
    ASSERT_NE(server.GetServerPort(), 0u) << server.log;

    RecordingClient front;
    std::vector<uint16_t> seen;
    front.Core()->dispatcher.SetObserver(
        [](void* context, const NetMsg& message) {
            static_cast<std::vector<uint16_t>*>(context)->push_back(message.type.number);
        },
        &seen);
    front.InitClient();
    front.GuestLogin();
    front.HandleLink("orvak://127.0.0.1:" + std::to_string(server.GetServerPort()));
    ASSERT_TRUE(PumpUntil([&] {
        return std::ranges::any_of(front.prompts, [](const std::string& prompt) {
            return prompt.find("What is your name?") != std::string::npos;
        });
    })) << testing::PrintToString(seen)
        << front.debug;
    EXPECT_TRUE(InOrder(seen, {59, 239, 14, 55, 200, 62, 141, 175, 114})) << testing::PrintToString(seen);
    EXPECT_EQ(front.State(), client::PromptState::kQuestion);

    front.ParseUserCommand("Ada");
    ASSERT_TRUE(PumpUntil([&] {
        return std::ranges::any_of(
            front.output, [](const std::string& text) { return text.find("Welcome, Ada.") != std::string::npos; });
    })) << front.debug;
    EXPECT_THAT(front.debug, testing::Not(HasSubstr("Unknown message")));
    front.CloseClient();
}

/// How a recorded world is played until its session has shown what it shows.
struct RecordedWorld {
    const char* name;
    std::function<void(TestServer&)> start;
    /// What the player answers to the world's first question, if it asks one.
    const char* answer;
    const char* lastOutput;
};

bool HasOutput(const RecordingClient& front, std::string_view text) {
    return std::ranges::any_of(front.output, [&](const std::string& line) { return line.find(text) != line.npos; });
}

TEST(Session, ARecordedSessionPlaysBackToAnotherClientAsItWent) {
    const RecordedWorld worlds[] = {
        {"cellars", [](TestServer& server) { server.StartFile(CompileExampleGame(server.folder), {}, "0"); }, "Ada",
         "Welcome to the cellars, Ada."},
        {"lamplight",
         [](TestServer& server) {
             server.Start(ReadWholeFile(SourcePath("tests/fuzz/seeds/session_world.qx")).value(), {}, "0");
         },
         nullptr, "The lamp goes out."},
    };
    for (const RecordedWorld& world : worlds) {
        SCOPED_TRACE(world.name);
        FreshUser user;
        TestServer server;
        world.start(server);
        ASSERT_NE(server.GetServerPort(), 0u) << server.log;

        RecordingClient live;
        live.InitClient();
        live.GuestLogin();
        SessionRecorder recorder;
        SetWorldAddress(*live.Core());
        live.Core()->connection.ConnectWithin("recorded.qxb", [&](ClientSocket& link) { recorder.Connect(link); });
        if (world.answer) {
            ASSERT_TRUE(PumpUntil([&] { return live.State() == client::PromptState::kQuestion; })) << live.debug;
            live.ParseUserCommand(world.answer);
        }
        ASSERT_TRUE(PumpUntil([&] { return HasOutput(live, world.lastOutput); })) << live.debug;
        live.CloseClient();
        PumpUntilIdle();

        ManualTimers manual;
        RecordingClient replayed{manual.timers};
        replayed.InitClient();
        replayed.GuestLogin();
        ReplaySession(replayed, manual, AsBytes(recorder.recording));
        EXPECT_THAT(replayed.states, testing::Contains(client::PromptState::kPlaying));
        EXPECT_EQ(replayed.output, live.output);
        EXPECT_EQ(replayed.State(), client::PromptState::kAddress);
        EXPECT_THAT(replayed.debug, testing::Not(HasSubstr("Unknown message")));
        replayed.CloseClient();

        if (const std::optional<std::string> seeds = GetEnv("ORVAK_SESSION_SEEDS")) {
            ASSERT_TRUE(WriteWholeFile(*seeds + "/" + world.name, recorder.recording));
        }
    }
}

}  // namespace
}  // namespace orvak::test
