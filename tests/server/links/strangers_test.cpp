// Strangers who send and never read: what all of them together may have the world hold for them, and how much of its
// turns they may take. Over real sockets on loopback, with terminals and a scripted browser.

#include <gmock/gmock.h>
#include <sys/socket.h>

#include <bit>
#include <chrono>
#include <future>
#include <list>
#include <regex>
#include <string>

#include "platform/io/event_loop.h"
#include "server/links/unfinished_input.h"
#include "support/cost_meter.h"
#include "support/project_paths.h"
#include "support/sockets.h"
#include "support/stream_peer.h"
#include "support/test_server.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using test::TerminalPeer;
using testing::HasSubstr;

constexpr char kWorld[] = R"qx(
/mob/Login()
	src << "Welcome"

/client/Command(line as command_text)
	src << "heard [line]"
)qx";

/// The number before the text in what a scenario said, or -1.
int NumberBefore(const std::string& said, const std::string& text) {
    std::smatch found;
    return std::regex_search(said, found, std::regex("(\\d+) " + text)) ? std::stoi(found[1]) : -1;
}

class Strangers : public testing::Test {
protected:
    Strangers() {
        server.Start(kWorld, {"-ip 127.0.0.1", "-webclient"}, "0");
        port = server.GetServerPort();
    }
    ~Strangers() override { server.CloseServer(); }

    std::string Browser(std::string_view scenario) const {
        return test::RunShellWhilePumping(StrFormat("python3 %s %u %.*s",
                                                    test::SourcePath("tests/support/scripts/browser_client.py").c_str(),
                                                    port, static_cast<int>(scenario.size()), scenario.data()))
            .output;
    }

    test::TestServer server;
    uint32_t port = 0;
};

TEST_F(Strangers, PongsToAStrangerWhoReadsNothingAreOutputThatItLeavesUnread) {
    // A link may leave 32 MB unread; the system's buffers hold a few more.
    const std::string said = Browser("ping_flood 30");
    EXPECT_THAT(said, HasSubstr("cut off after"));
    EXPECT_LT(NumberBefore(said, "MB"), 48) << said;
}

TEST_F(Strangers, ThoseWhoHoldMostOfWhatIsUnfinishedGiveWayFirst) {
    TerminalPeer small(port, "127.0.11.1");
    ASSERT_TRUE(small.Await("Welcome"));
    small.Write("the start of a line");
    // One that has typed a line and nothing since holds nothing, and is not cut off for a crowd.
    TerminalPeer idle(port, "127.0.11.2");
    ASSERT_TRUE(idle.Await("Welcome"));
    idle.Write("look\r\n");
    ASSERT_TRUE(idle.Await("heard look"));
    std::list<TerminalPeer> typists;
    const std::string line(1'000'000, 'x');
    for (int number = 0; number < 20; ++number) {
        TerminalPeer& typist = typists.emplace_back(port, StrFormat("127.0.12.%d", number + 1).c_str());
        ASSERT_TRUE(typist.Await("Welcome"));
        typist.Write(line);
    }
    EXPECT_LE(UnfinishedInputOfLinks().Counted(), UnfinishedInput::kMostInAll);

    // Browsers with unfinished messages share the bound with them.
    const std::string said = Browser("unfinished 30 1000000");
    EXPECT_THAT(said, HasSubstr("the small one open"));
    EXPECT_LE(UnfinishedInputOfLinks().Counted(), UnfinishedInput::kMostInAll);
    int typistsLeft = 0;
    for (TerminalPeer& typist : typists) {
        typist.Write("\r\n");
        typistsLeft += typist.Await("heard x");
    }
    // Twenty terminals and thirty browsers held about 50 MB; the bound keeps less than 48.
    EXPECT_GE(NumberBefore(said, "of 30 cut off") + (20 - typistsLeft), 10) << said << typistsLeft;
    small.Write(" and its end\r\n");
    EXPECT_TRUE(small.Await("heard the start of a line and its end"));
    idle.Write("look again\r\n");
    EXPECT_TRUE(idle.Await("heard look again"));
}

/// A world that asks each player's name before it lets them in.
constexpr char kWorldThatAsksNames[] = R"qx(
/mob/Login()
	name = input(src, "What is your name?") as text
	src << "Welcome, [name]"

/client/Command(line as command_text)
	src << "heard [length(line)] bytes"
)qx";

/// Where the strangers are, and what they do, when the player pastes.
enum class Crowd { kAtTheNamePrompt, kLoggedIn, kLoggedInAndTrickling };

/// A terminal that can also send a byte, or look at what has come, without turning the event loop.
class Terminal : public TerminalPeer {
public:
    using TerminalPeer::TerminalPeer;

    void Drip() { static_cast<void>(send(stream.Get(), "y", 1, MSG_DONTWAIT | MSG_NOSIGNAL)); }
    bool HasReceived(std::string_view text) {
        Receive();
        return received.find(text) != std::string::npos;
    }
};

/// Strangers at one of the world's prompts each leave 60 KB of a line unfinished, as many as the shared bound holds
/// but for a little, and a player then pastes a line of 300,000 bytes, well within a line's own bound, which a terminal
/// takes in over many turns. The paste passes the shared bound, and the strangers' input, which has stood still or
/// grows by a byte now and then, gives way before it.
void PasteBesideACrowd(Crowd crowd) {
    SCOPED_TRACE(static_cast<int>(crowd));
    test::TestServer server;
    server.Start(kWorldThatAsksNames, {"-ip 127.0.0.1"}, "0");
    const uint32_t port = server.GetServerPort();
    Terminal player(port, "127.0.29.1");
    ASSERT_TRUE(player.Await("What is your name?"));
    player.Type("Ada");
    ASSERT_TRUE(player.Await("Welcome, Ada"));

    constexpr size_t kPasteSize = 300'000;
    // A little short of what its link holds for it, so that a byte more takes no more memory.
    const std::string piece(60'000, 'x');
    const size_t held = std::bit_ceil(piece.size());
    std::list<Terminal> strangers;
    // They come in waves, each of as many as the room left takes, and are all at the prompt well within the time
    // that the world lets a stranger take over its login.
    for (size_t room; (room = UnfinishedInput::kMostInAll - UnfinishedInputOfLinks().Counted()) > kPasteSize;) {
        const size_t wave = std::max<size_t>(1, (room - kPasteSize) / held);
        std::list<Terminal> arrivals;
        for (size_t number = strangers.size(); arrivals.size() < wave; ++number) {
            arrivals.emplace_back(port, StrFormat("127.0.%zu.%zu", 30 + number / 250, 1 + number % 250).c_str());
        }
        for (Terminal& stranger : arrivals) ASSERT_TRUE(stranger.Await("What is your name?"));
        if (crowd != Crowd::kAtTheNamePrompt) {
            for (Terminal& stranger : arrivals) stranger.Type("Stranger");
            for (Terminal& stranger : arrivals) ASSERT_TRUE(stranger.Await("Welcome"));
        }
        const size_t before = UnfinishedInputOfLinks().Counted();
        for (Terminal& stranger : arrivals) stranger.Write(piece);
        // What their links held before, their empty lines, is a few bytes each.
        ASSERT_TRUE(
            test::RunLoopUntil([&] { return UnfinishedInputOfLinks().Counted() + 64 * wave >= before + wave * held; }));
        strangers.splice(strangers.end(), arrivals);
    }
    std::printf("strangers: %zu held %zu bytes before the paste\n", strangers.size(),
                UnfinishedInputOfLinks().Counted());
    // Their input has stood still for a while when the player pastes, or has grown by a byte a little while ago.
    const auto still = std::chrono::steady_clock::now() + 2 * UnfinishedInput::kFreshFor;
    static_cast<void>(test::RunLoopUntil([&] { return std::chrono::steady_clock::now() > still; }));

    const bool trickles = crowd == Crowd::kLoggedInAndTrickling;
    const auto drip = [&] {
        if (trickles) {
            for (Terminal& stranger : strangers) stranger.Drip();
        }
    };
    drip();
    player.Type(std::string(kPasteSize, 'p'));
    const std::string heard = StrFormat("heard %zu bytes", kPasteSize);
    auto nextDrip = std::chrono::steady_clock::now();
    const auto giveUp = nextDrip + std::chrono::seconds(20);
    static_cast<void>(test::RunLoopUntil([&] {
        if (std::chrono::steady_clock::now() > nextDrip) {
            drip();
            nextDrip += std::chrono::milliseconds(300);
        }
        return player.HasReceived(heard) || std::chrono::steady_clock::now() > giveUp;
    }));
    EXPECT_TRUE(player.HasReceived(heard));
    EXPECT_LE(UnfinishedInputOfLinks().Counted(), UnfinishedInput::kMostInAll);
    server.CloseServer();
}

TEST(StrangersBesideAPlayer, APasteStillArrivingOutlastsTheInputThatACrowdLeftStandingStill) {
    for (const Crowd crowd : {Crowd::kAtTheNamePrompt, Crowd::kLoggedIn, Crowd::kLoggedInAndTrickling}) {
        PasteBesideACrowd(crowd);
    }
}

TEST_F(Strangers, SmallMessagesWaitForTheirShareOfATurn) {
    // Keep-alives cost the world nothing but their reading, and are all the more of them: a turn that read all that
    // fifty such strangers had sent would keep a newcomer waiting for a quarter of a second and more.
    const std::string said = Browser("small_flood 50 4 194");
    EXPECT_LT(NumberBefore(said, "ms"), 200 * test::kBuildSlowdown) << said;
}

TEST_F(Strangers, ACrowdOfKeepAliveSendersCostsATurnTheShareOfAllLinksWhateverItsSize) {
    // Keep-alives are legal, and nobody is cut off for them: a turn that let each stranger begin as many as a link may
    // would handle fifty thousand of them, in 13 to 19 ms, and most turns of the flood would be so long.
    const std::string command = StrFormat("python3 %s %u small_flood 200 3 194",
                                          test::SourcePath("tests/support/scripts/browser_client.py").c_str(), port);
    std::future<test::ShellResult> said = std::async(std::launch::async, test::RunShell, command);
    const std::chrono::nanoseconds budget = test::TimeBudget(std::chrono::milliseconds(6));
    std::chrono::nanoseconds longest{};
    int overBudget = 0;
    while (said.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const std::chrono::nanoseconds began = test::ThreadTime();
        platform::EventLoop::Main().RunOnce(std::chrono::milliseconds(1));
        const std::chrono::nanoseconds took = test::ThreadTime() - began;
        longest = std::max(longest, took);
        overBudget += took > budget;
    }
    const std::string output = said.get().output;
    std::printf("strangers: the longest turn took %lld us, %d turns more than %lld us\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(longest).count()),
                overBudget,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(budget).count()));
    EXPECT_THAT(output, HasSubstr("slowest upgrade")) << output;
    // A busy machine may stretch a turn or two of any kind.
    EXPECT_LE(overBudget, 3);
}

TEST_F(Strangers, AStrangerWhoGoesOnSendingOnceDroppedIsReset) {
    const std::string said = Browser("after_drop 5");
    EXPECT_THAT(said, HasSubstr("cut off after"));
    // Most of it waited in the system's buffers; a link that read on would take gigabytes.
    EXPECT_LT(NumberBefore(said, "KB"), 16 * 1024) << said;
}

}  // namespace
}  // namespace orvak::server
