// Connections that never log in, which strangers open by the thousand to keep players out: they are capped in all
// and from each address, and a new player always gets in.

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/clocks.h"
#include "platform/io/descriptor.h"
#include "server/links/pending_logins.h"
#include "support/sockets.h"
#include "support/stream_peer.h"
#include "support/test_server.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

// Terminals may play it: it reads what they type. Its own login asks for a name.
constexpr char kWorld[] = R"(
/client/Command(line)
	src << "Done: [line]"
/mob/Login()
	name = input(src, "What is your name?") as text
	src << "You are in, [name]."
)";

constexpr char kNamePrompt[] = "What is your name?";

/// So that a quarter of them is soon reached.
constexpr rlim_t kDescriptors = 256;
constexpr size_t kMostInAll = kDescriptors / 4;

using Peers = std::vector<std::unique_ptr<test::WirePeer>>;

class PendingLoginLimits : public testing::Test {
protected:
    PendingLoginLimits() {
        getrlimit(RLIMIT_NOFILE, &before);
        rlimit lowered = before;
        lowered.rlim_cur = kDescriptors;
        setrlimit(RLIMIT_NOFILE, &lowered);
        server.Start(kWorld, {"-ip 127.0.0.1"}, "0");
        port = static_cast<uint16_t>(server.GetServerPort());
    }
    ~PendingLoginLimits() override {
        server.CloseServer();
        setrlimit(RLIMIT_NOFILE, &before);
    }

    bool AdmitsPlayer(const char* from = "127.0.0.1") const {
        test::TerminalPeer player(port, from);
        if (!player.Await(kNamePrompt)) return false;
        player.Type("Ann");
        return player.Await("You are in");
    }

    /// Connections that say nothing, each from the address that `from` gives for its number.
    template <typename From>
    void OpenSilent(Peers& peers, size_t count, From from) {
        for (size_t peer = 0; peer < count; ++peer) {
            peers.push_back(std::make_unique<test::WirePeer>(port, from(peer).c_str()));
            test::PumpUntilIdle();
        }
    }

    /// A new player waits for its greeting while `count` silent connections come, each from the address that `from`
    /// gives, each as soon as the one before it has been taken: far faster than terminals are greeted. It answers the
    /// greeting as soon as it sees it, and then the prompt for its name before more come. Whether it is let in.
    template <typename From>
    bool OutlastsWave(size_t count, From from) {
        test::WirePeer player(port, kPlayerAddress);
        test::PumpUntilIdle();
        Peers wave;
        std::string seen;
        bool hasAnswered = false;
        for (size_t peer = 0; peer < count && !player.HasEnded(); ++peer) {
            wave.push_back(std::make_unique<test::WirePeer>(port, from(peer).c_str()));
            test::PumpUntilIdle();
            // The ends of those the world closed go, as the server and the wave share this process's descriptors.
            std::erase_if(wave, [](const auto& closed) { return closed->HasEnded(); });
            seen += player.Receive(0);
            if (!hasAnswered && seen.find(kGreeting) != std::string::npos) {
                player.Send("\r\n");
                hasAnswered = true;
                seen += player.ReceiveUntil(kNamePrompt);
                if (seen.find(kNamePrompt) == std::string::npos) return false;
                player.Send("Ann\r\n");
            }
        }
        if (!hasAnswered) return false;
        constexpr std::string_view kWelcome = "You are in";
        if (seen.find(kWelcome) == std::string::npos) seen += player.ReceiveUntil(kWelcome);
        return seen.find(kWelcome) != std::string::npos;
    }

    static constexpr char kPlayerAddress[] = "127.0.0.2";
    static constexpr char kGreeting[] = "(Hit enter to continue.)";

    rlimit before{};
    test::TestServer server;
    uint16_t port = 0;
};

std::string AddressOf(size_t number) {
    return StrFormat("127.0.%zu.%zu", 1 + number / 200, 1 + number % 200);
}

TEST_F(PendingLoginLimits, AreKeptToAQuarterOfTheDescriptorsAndTheOldestMakeRoom) {
    ASSERT_EQ(PendingLogins::MostInAll(), kMostInAll);
    Peers silent;
    OpenSilent(silent, kMostInAll + 20, AddressOf);
    ASSERT_TRUE(test::PumpUntil([] { return PendingLogins::Count() == kMostInAll; }));
    for (size_t peer = 0; peer < silent.size(); ++peer) {
        EXPECT_EQ(silent[peer]->HasEnded(), peer < 20) << "connection " << peer;
    }
    EXPECT_TRUE(AdmitsPlayer());
    EXPECT_TRUE(AdmitsPlayer("127.0.0.2"));
    EXPECT_EQ(PendingLogins::Count(), kMostInAll - 1) << "the players' logins are over";
}

TEST_F(PendingLoginLimits, AreKeptToTheirShareFromEachAddress) {
    Peers silent;
    OpenSilent(silent, 4, [](size_t) { return std::string("127.0.0.3"); });
    OpenSilent(silent, PendingLogins::kMostPerAddress + 4, [](size_t) { return std::string("127.0.0.2"); });
    ASSERT_TRUE(test::PumpUntil([] { return PendingLogins::Count() == PendingLogins::kMostPerAddress + 4; }));
    for (size_t peer = 0; peer < silent.size(); ++peer) {
        EXPECT_EQ(silent[peer]->HasEnded(), peer >= 4 && peer < 8) << "connection " << peer;
    }
    EXPECT_TRUE(AdmitsPlayer("127.0.0.2"));
}

TEST_F(PendingLoginLimits, ANewPlayerIsGreetedAndLetInWhileAWaveComesFasterThanTerminalsAreGreeted) {
    EXPECT_TRUE(OutlastsWave(3 * kMostInAll, AddressOf)) << "a wave from many addresses";
    EXPECT_TRUE(OutlastsWave(3 * PendingLogins::kMostPerAddress, [](size_t) { return std::string(kPlayerAddress); }))
        << "a wave from the player's own address";
    EXPECT_LE(PendingLogins::Count(), kMostInAll);
}

TEST_F(PendingLoginLimits, TerminalsAtTheWorldsNamePromptCountUntilTheyAreInAndTheOldestMakeRoom) {
    constexpr size_t kPushedOut = 10;
    Peers seated;
    for (size_t peer = 0; peer < kMostInAll + kPushedOut; ++peer) {
        seated.push_back(std::make_unique<test::WirePeer>(port, AddressOf(peer).c_str()));
        seated.back()->Send("\r\n");
        test::PumpUntilIdle();
    }
    for (size_t peer = kPushedOut; peer < seated.size(); ++peer) {
        ASSERT_THAT(seated[peer]->ReceiveUntil(kNamePrompt), testing::HasSubstr(kNamePrompt)) << "terminal " << peer;
    }
    EXPECT_EQ(PendingLogins::Count(), kMostInAll);
    for (size_t peer = 0; peer < seated.size(); ++peer) {
        EXPECT_EQ(seated[peer]->HasEnded(), peer < kPushedOut) << "terminal " << peer;
    }

    seated.back()->Send("Bo\r\n");
    EXPECT_THAT(seated.back()->ReceiveUntil("You are in"), testing::HasSubstr("You are in, Bo."));
    EXPECT_EQ(PendingLogins::Count(), kMostInAll - 1) << "its login is over";
    EXPECT_TRUE(AdmitsPlayer("127.0.0.2"));
}

TEST_F(PendingLoginLimits, TerminalsServedAtOnceMakeRoomBeforeANewPlayerWhoWaitsForItsGreeting) {
    test::WirePeer player(port, kPlayerAddress);
    test::PumpUntilIdle();
    // With the player, one more than these is closed.
    constexpr size_t kPushedOut = 10;
    Peers hurried;
    for (size_t peer = 0; peer < kMostInAll + kPushedOut; ++peer) {
        hurried.push_back(std::make_unique<test::WirePeer>(port, AddressOf(peer).c_str()));
        hurried.back()->Send("\r\n");
        test::PumpUntilIdle();
    }
    EXPECT_FALSE(player.HasEnded()) << "the player was closed before the terminals that had been served";
    for (size_t peer = 0; peer < hurried.size(); ++peer) {
        EXPECT_EQ(hurried[peer]->HasEnded(), peer <= kPushedOut) << "terminal " << peer;
    }

    ASSERT_THAT(player.ReceiveUntil(kGreeting), testing::HasSubstr(kGreeting));
    player.Send("\r\n");
    ASSERT_THAT(player.ReceiveUntil(kNamePrompt), testing::HasSubstr(kNamePrompt));
    player.Send("Ann\r\n");
    EXPECT_THAT(player.ReceiveUntil("You are in"), testing::HasSubstr("You are in, Ann."));
}

TEST_F(PendingLoginLimits, APlayerWhoAnswersAnEarlyGreetingOutlastsAWaveThatComesFasterThanTheWorldPrompts) {
    test::WirePeer player(port, kPlayerAddress);
    test::PumpUntilIdle();
    Peers wave;
    std::string seen;
    while (seen.find(kGreeting) == std::string::npos && wave.size() < kMostInAll) {
        wave.push_back(std::make_unique<test::WirePeer>(port, AddressOf(wave.size()).c_str()));
        test::PumpUntilIdle();
        seen += player.Receive(0);
    }
    ASSERT_THAT(seen, testing::HasSubstr(kGreeting)) << "greeted early, as the oldest of a crowd";
    player.Send("\r\n");
    test::PumpUntilIdle();
    // Those who were greeted after the player, and have yet to answer, are closed before it.
    for (size_t more = 0, next = wave.size(); more < 3 * kMostInAll / 4; ++more) {
        wave.push_back(std::make_unique<test::WirePeer>(port, AddressOf(next++).c_str()));
        test::PumpUntilIdle();
        // The ends of those the world closed go, as the server and the wave share this process's descriptors.
        std::erase_if(wave, [](const auto& closed) { return closed->HasEnded(); });
    }
    EXPECT_FALSE(player.HasEnded()) << "the player was closed while the world had yet to prompt it";
    const std::string prompted = player.ReceiveUntil(kNamePrompt);
    ASSERT_THAT(prompted, testing::HasSubstr(kNamePrompt));
    EXPECT_THAT(prompted, testing::Not(testing::HasSubstr(kGreeting))) << "greeted again once it had answered";
    player.Send("Ann\r\n");
    EXPECT_THAT(player.ReceiveUntil("You are in"), testing::HasSubstr("You are in, Ann."));
}

TEST_F(PendingLoginLimits, APlayerGreetedEarlyIsSparedForASecondWhileServedTerminalsCanGoAndThenGoesFirst) {
    // The player is greeted early as the oldest of a crowd, and its answer is slow to come; terminals that press
    // Enter keep coming and are served.
    const auto greetEarlyAndCrowd = [this](test::WirePeer& player, Peers& others, size_t first) {
        std::string seen;
        while (seen.find(kGreeting) == std::string::npos && others.size() < kMostInAll) {
            others.push_back(std::make_unique<test::WirePeer>(port, AddressOf(first + others.size()).c_str()));
            test::PumpUntilIdle();
            seen += player.Receive(0);
        }
        EXPECT_THAT(seen, testing::HasSubstr(kGreeting)) << "greeted early, as the oldest of a crowd";
    };
    const auto sendServedTerminals = [this](Peers& others, size_t first, size_t count) {
        for (size_t next = first; next < first + count; ++next) {
            others.push_back(std::make_unique<test::WirePeer>(port, AddressOf(next).c_str()));
            others.back()->Send("\r\n");
            test::PumpUntilIdle();
            std::erase_if(others, [](const auto& closed) { return closed->HasEnded(); });
        }
    };

    {
        test::WirePeer player(port, kPlayerAddress);
        test::PumpUntilIdle();
        Peers others;
        greetEarlyAndCrowd(player, others, 0);
        sendServedTerminals(others, 1000, kMostInAll);
        EXPECT_FALSE(player.HasEnded()) << "closed while terminals that had been served could go in its place";
        player.Send("\r\n");
        ASSERT_THAT(player.ReceiveUntil(kNamePrompt), testing::HasSubstr(kNamePrompt));
        player.Send("Ann\r\n");
        EXPECT_THAT(player.ReceiveUntil("You are in"), testing::HasSubstr("You are in, Ann."));
    }
    {
        test::WirePeer stranger(port, "127.0.0.3");
        test::PumpUntilIdle();
        Peers others;
        greetEarlyAndCrowd(stranger, others, 2000);
        EXPECT_TRUE(test::PumpUntil([start = platform::MonotonicNow()] {
            return platform::MonotonicNow() - start > std::chrono::milliseconds(1100);
        }));
        sendServedTerminals(others, 3000, kMostInAll);
        EXPECT_TRUE(stranger.HasEnded()) << "one greeted early that has not answered within its second goes first";
    }
}

TEST_F(PendingLoginLimits, APlayerGreetedAtTheEndOfItsWaitIsSparedWhileServedTerminalsCanGo) {
    test::WirePeer player(port, kPlayerAddress);
    ASSERT_THAT(player.ReceiveUntil(kGreeting), testing::HasSubstr(kGreeting));
    // A crowd comes as the player reads it, each pressing Enter at once, and is served.
    Peers served;
    for (size_t peer = 0; peer < kMostInAll + 10; ++peer) {
        served.push_back(std::make_unique<test::WirePeer>(port, AddressOf(peer).c_str()));
        served.back()->Send("\r\n");
        test::PumpUntilIdle();
        std::erase_if(served, [](const auto& closed) { return closed->HasEnded(); });
    }
    EXPECT_FALSE(player.HasEnded())
        << "closed as soon as it was greeted, while terminals that had been served could go";
    player.Send("\r\n");
    ASSERT_THAT(player.ReceiveUntil(kNamePrompt), testing::HasSubstr(kNamePrompt));
    player.Send("Ann\r\n");
    EXPECT_THAT(player.ReceiveUntil("You are in"), testing::HasSubstr("You are in, Ann."));
}

TEST_F(PendingLoginLimits, AtTheDescriptorLimitTheOldestMakesRoomForANewPlayer) {
    // A sanitized build checks each kind of object the first time that a call meets it through a base, and that check
    // needs descriptors of its own. So a player's login and the closing of a waiting link are each run once while
    // descriptors are to spare, and the process is out of them only for what the test is about.
    ASSERT_TRUE(AdmitsPlayer());
    Peers crowd;
    OpenSilent(crowd, PendingLogins::kMostPerAddress + 1, [](size_t) { return std::string("127.0.0.9"); });
    ASSERT_TRUE(test::PumpUntil([&crowd] { return crowd.front()->HasEnded(); }));
    crowd.clear();
    ASSERT_TRUE(test::PumpUntil([] { return PendingLogins::Count() == 0; }));

    Peers silent;
    OpenSilent(silent, 8, AddressOf);
    // Every other descriptor is taken, but the one that the player's own end of the connection needs.
    std::vector<platform::Descriptor> taken;
    for (;;) {
        platform::Descriptor file(open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!file.IsOpen()) break;
        taken.push_back(std::move(file));
    }
    ASSERT_FALSE(taken.empty());
    taken.pop_back();

    EXPECT_TRUE(AdmitsPlayer());
    EXPECT_TRUE(silent.front()->HasEnded());
    EXPECT_FALSE(silent.back()->HasEnded());
}

TEST(PendingLogins, APlayerWhoActsIsInThoughTheWorldsOwnLoginNeverEnds) {
    constexpr char kEndlessLogin[] = R"(
/client/Command(line)
	src << "Done: [line]"
/mob/Login()
	src << "Welcome."
	sleep(36000)
)";
    test::TestServer server;
    server.Start(kEndlessLogin, {"-ip 127.0.0.1"}, "0");
    test::TerminalPeer player(server.GetServerPort(), "127.0.0.2");
    ASSERT_TRUE(player.Await("Welcome."));
    EXPECT_EQ(PendingLogins::Count(), 1u);
    player.Type("look");
    ASSERT_TRUE(player.Await("Done: look"));
    EXPECT_EQ(PendingLogins::Count(), 0u);
    server.CloseServer();
}

}  // namespace
}  // namespace orvak::server
