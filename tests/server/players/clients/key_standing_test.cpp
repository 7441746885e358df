// Every grant of what the host or the hub holds for a key, asked for by a link whose key the hub vouched for, by one
// that comes on the certificate that the hub gave the key on an earlier visit, which proves nothing, and by programs of
// the host's machine: the host's own, and another user's.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "net/hub/hub_process_state.h"
#include "net/pager_proxy/proxy_host.h"
#include "net/pager_proxy/proxy_messages.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "net/protocol/handshake.h"
#include "server/builtins/methods/hub_methods.h"
#include "server/host/hub/hub_listing.h"
#include "server/host/hub/server_hub_link.h"
#include "server/model/hosting/hosting_state.h"
#include "server/players/clients/client_table.h"
#include "server/players/hosted_world.h"
#include "server/players/players.h"
#include "server/procs/upward_calls.h"
#include "support/recording_link.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/bytes/checksums.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::test {
namespace {

using namespace std::chrono_literals;
using namespace testing;

constexpr std::string_view kGame = "Tester.Game";
constexpr uint32_t kNumber = 11;

constexpr std::string_view kHubWorld = R"(
/world
	hub = "Tester.Game"
	hub_password = "secret"
/client/Command(line)
	switch(line)
		if("medal") world.log << "medal=[world.GetMedal("First", mob)]"
		if("award") world.log << "award=[world.SetMedal("Second", src)]"
		if("clear") world.log << "clear=[world.ClearMedal("First", key)]"
		if("scores") world.log << "scores=[world.GetScores(key, "")]"
		if("score") world.log << "score=[world.SetScores(key, "points=1")]"
)";

/// How the link named Root stands: the hub vouches for its key, or it comes on the certificate that the world kept from
/// an earlier visit, from another machine or as a program of another user of the host's machine; or it is the host's
/// own program.
enum class Standing { kVouched, kRecalled, kOtherUsersProgram, kHostsProgram };
constexpr Standing kStandings[] = {Standing::kVouched, Standing::kRecalled, Standing::kOtherUsersProgram,
                                   Standing::kHostsProgram};

bool OnHostsMachine(Standing standing) {
    return standing == Standing::kOtherUsersProgram || standing == Standing::kHostsProgram;
}

bool HoldsRights(Standing standing) {
    return standing == Standing::kVouched || standing == Standing::kHostsProgram;
}

std::string_view NameOf(Standing standing) {
    constexpr std::string_view kNames[] = {"Vouched", "Recalled", "OtherUsersProgram", "HostsProgram"};
    return kNames[ToUnderlying(standing)];
}

class KeyStanding;

/// One way in which the world gives, tells or changes what is held for a key. `prepare` runs before the world starts;
/// `granted` says whether the link named Root had it. Routes that `playsFirst` find the link in the world with its mob.
struct Route {
    std::string_view name;
    bool playsFirst;
    void (*prepare)(KeyStanding&);
    bool (*granted)(KeyStanding&, StandInPlayer&);
};

class KeyStanding : public HostedWorld, public WithParamInterface<std::tuple<Route, Standing>> {
public:
    TestServer& Host() { return host; }

    /// The link named Root, as its standing has it.
    StandInPlayer Root() const {
        if (!OnHostsMachine(Given())) return StandInPlayer("10.0.0.7");
        const bool hosts = Given() == Standing::kHostsProgram;
        return StandInPlayer("127.0.0.1", hosts ? StandInPlayer::LocalUser::kHosts : StandInPlayer::LocalUser::kOther);
    }

    /// Has Root's client run a command, and gives what it logged.
    std::string Run(StandInPlayer& root, std::string_view command) {
        TakeLog();
        root.Type(command);
        const std::string start = StrCat(command, "=");
        if (!host.RunUntilLogHas(start)) return "(nothing)";
        const size_t at = host.log.find(start);
        return host.log.substr(at + start.size(), host.log.find('\n', at) - at - start.size());
    }

    /// A friends-only host whose pager the world asks.
    void UsePager() {
        pager.emplace();
        SetUserConfig(proxy_setting::kPort, std::to_string(pager->Port()), ConfigSetEnum::kPager);
    }

    /// Whether a link that is still logging in gets into the world, once the pager has given `answer` if asked.
    bool Enters(StandInPlayer& root, const std::function<void()>& answer) {
        const auto settled = [&] { return !root.IsConnected() || root.Client().IsInWorld() || AskedPager(); };
        EXPECT_TRUE(PumpUntil(settled));
        if (AskedPager() && root.IsConnected()) answer();
        return root.IsConnected() && root.Client().IsInWorld();
    }

    StandInHub hub;

protected:
    void TearDown() override {
        HostedWorld::TearDown();
        server::EndServerHubLink();
    }

    Standing Given() const { return std::get<Standing>(GetParam()); }

    /// The key's owner has a medal and scores at the hub, and had the same when it came before.
    void StartWorld() {
        hub.PointSettingsHere();
        hub.AwardMedal(kGame, "Root", "First");
        hub.SetScore(kGame, "Root", "points=99");
        hub.AddCertificate(std::to_string(kNumber), "secret;medals=tester.game%3dFirst");
        // The key came before, and the world keeps the certificate that the hub vouched for then.
        if (Given() != Standing::kVouched) {
            ASSERT_TRUE(SetUserConfig("root.0", "pwd=secret;medals=tester.game%3dFirst", ConfigSetEnum::kServerAuth));
        }
        std::get<Route>(GetParam()).prepare(*this);
        host.Start(kHubWorld);
        if (pager) {
            server::hosting.flags.Set(HostingFlag::kRestricted);
            server::ConnectServerToProxyPager();
            pagerLink = &pager->NextLink();
        }
        // Once the hub has taken the world's listing, it is asked about every certificate; until then, one that it
        // vouched for on an earlier visit names the key in its place.
        if (Given() == Standing::kVouched) server::Listing().ShortStatusAnswer(30, "");
    }

    /// Root comes from elsewhere; routes that `playsFirst` wait until it plays its mob.
    void Play(StandInPlayer& root) {
        root.PresentKey("Root");
        if (Given() == Standing::kVouched) {
            NetMsg answer(MessageType::kCertificate);
            answer.PutByte(0);
            answer.PutLong(kNumber);
            server::RouteClientMessage(answer.View(), root.index);
        }
        if (!std::get<Route>(GetParam()).playsFirst) return;
        ASSERT_TRUE(PumpUntil([&] { return root.IsConnected() && root.Client().IsInWorld(); }));
        root.Say(to_server::ResourcesReady{});
        ASSERT_TRUE(PumpUntil([&] { return root.Client().GetMobRecord() != nullptr; }));
    }

private:
    bool AskedPager() const {
        return pagerLink && std::ranges::any_of(pagerLink->messages, [](const auto& message) {
                   return message.first == static_cast<uint16_t>(ProxyMsg::kFriendCheck);
               });
    }

    std::optional<LinkPort<>> pager;
    RecordingLink* pagerLink = nullptr;
};

void Nothing(KeyStanding&) {}

const Route kRoutes[] = {
    {"Administration", true, [](KeyStanding&) { ASSERT_TRUE(SetUserConfig("root", "1", ConfigSetEnum::kAdmin)); },
     [](KeyStanding&, StandInPlayer& root) { return server::ClientIsAdmin(root.Client()); }},
    {"MedalsOfTheLogin", true, Nothing,
     [](KeyStanding&, StandInPlayer& root) {
         return server::ClientMedalState(root.Client(), kGame, "First", nullptr) == server::MedalState::kHas;
     }},
    {"HubData", true, Nothing,
     [](KeyStanding&, StandInPlayer& root) {
         root.Client().medalsText.clear();
         server::SetClientHubData("Root", "tester.game=Third");
         return server::ClientMedalState(root.Client(), kGame, "Third", nullptr) == server::MedalState::kHas;
     }},
    {"GetMedal", true, Nothing,
     [](KeyStanding& test, StandInPlayer& root) {
         root.Client().medalsText.clear();  // so that the hub is asked
         return test.Run(root, "medal") == "1";
     }},
    {"SetMedal", true, Nothing,
     [](KeyStanding& test, StandInPlayer& root) {
         test.Run(root, "award");
         return test.hub.HasMedal(kGame, "Root", "Second");
     }},
    {"ClearMedal", true, Nothing,
     [](KeyStanding& test, StandInPlayer& root) {
         root.Client().medalsText.clear();
         test.Run(root, "clear");
         return !test.hub.HasMedal(kGame, "Root", "First");
     }},
    {"GetScores", true, Nothing,
     [](KeyStanding& test, StandInPlayer& root) { return test.Run(root, "scores") == "points=99"; }},
    {"SetScores", true, Nothing,
     [](KeyStanding& test, StandInPlayer& root) {
         test.Run(root, "score");
         return test.hub.Score(kGame, "Root") == "points=1";
     }},
    {"FriendOfTheHost", false, [](KeyStanding& test) { test.UsePager(); },
     [](KeyStanding& test, StandInPlayer& root) {
         return test.Enters(root, [] { GetPagerProxyHost()->CompleteFriendCheck("Root", true); });
     }},
    {"Invitation", false,
     [](KeyStanding& test) {
         test.Host().SetFriendsInfo("team", "keys=Root");
         test.Host().SetFriendsInUse("team");
     },
     [](KeyStanding& test, StandInPlayer& root) { return test.Enters(root, [] {}); }},
    {"MessageFromHost", true, Nothing,
     [](KeyStanding& test, StandInPlayer& root) {
         test.Host().SendMessageFromHost("Root", "For your eyes");
         return std::ranges::any_of(root.Received<to_client::SessionText>(), [](const auto& text) {
             return text.value == "Message from host:\nFor your eyes\n\n";
         });
     }},
    {"BanExemption", false,
     [](KeyStanding& test) {
         // A program of this machine cannot be banned by its address, but by its computer.
         const uint32_t computer = Crc32Update(kCrc32Start, ComputerIdText(ComputerIdDigest{1}));
         test.Host().SetBanInfo("Eve", StrCat("type=Sticky&whitelist=Root&IP=10.0.0.7&computer_id=",
                                              std::to_string(computer), "&message=Not+from+there"));
     },
     [](KeyStanding& test, StandInPlayer& root) { return test.Enters(root, [] {}); }},
};

TEST_P(KeyStanding, OnlyALinkWhoseKeyIsProvenHasWhatIsHeldForIt) {
    StartWorld();
    StandInPlayer root = Root();
    Play(root);
    const bool granted = std::get<Route>(GetParam()).granted(*this, root);
    EXPECT_EQ(granted, HoldsRights(Given()));
    // What a stranger asks of the hub for the key never reaches it.
    if (!HoldsRights(Given())) {
        EXPECT_EQ(hub.CountRequests(HubMsg::kMedalAction) + hub.CountRequests(HubMsg::kHubInfoExchange), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, KeyStanding, Combine(ValuesIn(kRoutes), ValuesIn(kStandings)),
                         [](const TestParamInfo<std::tuple<Route, Standing>>& info) {
                             return StrCat(std::get<Route>(info.param).name, NameOf(std::get<Standing>(info.param)));
                         });

using HubGoingAway = HostedWorld;

/// The world's ban proc takes a tick, and the hub may go away meanwhile.
constexpr std::string_view kSlowBanWorld = R"(
/world
	hub = "Tester.Game"
	hub_password = "secret"
	IsBanned()
		sleep(1)
		return ..()
)";

TEST_F(HubGoingAway, AKeySparedABanOnlyForTheHubToProveItIsHeldToTheBanWhenItComesInUnproved) {
    StandInHub hub;
    hub.PointSettingsHere();
    host.SetBanInfo("Eve", "type=Sticky&whitelist=Root&IP=10.0.0.7&message=Not+from+there");
    host.Start(kSlowBanWorld);
    server::Listing().ShortStatusAnswer(30, "");
    StandInPlayer stranger("10.0.0.7");
    stranger.PresentKey("Root");
    HubProcess().longRetry = true;
    Tick(2);
    // With the hub gone, the program may show a certificate of its own, which proves nothing.
    ASSERT_TRUE(stranger.IsConnected());
    ASSERT_TRUE(stranger.Last<to_client::CertificateRequest>().value);
    NetMsg certificate(MessageType::kCertificate);
    certificate.PutByte(1);
    certificate.PutString("made-up");
    server::RouteClientMessage(certificate.View(), stranger.index);
    HubProcess().longRetry = false;
    ASSERT_FALSE(stranger.IsConnected());
    EXPECT_EQ(stranger.Last<to_client::SessionText>().value, "Banned by host:\nNot from there\n");
    server::EndServerHubLink();
}

/// As a program does when the world asks for its certificate: the number that the hub is to check.
void ShowCertificateNumber(StandInPlayer& player, uint32_t number) {
    NetMsg answer(MessageType::kCertificate);
    answer.PutByte(0);
    answer.PutLong(number);
    server::RouteClientMessage(answer.View(), player.index);
}

TEST_F(HubGoingAway, AfterARebootOnlyTheHostsKeyOnceProvedEndsTheWait) {
    StandInHub hub;
    hub.PointSettingsHere();
    hub.AddCertificate("12", "secret");
    host.Start(kHubWorld);
    server::Listing().ShortStatusAnswer(30, "");
    StandInPlayer root("10.0.0.7"), bob("10.0.0.8");
    root.PresentKey("Root");
    ShowCertificateNumber(root, 12);
    ASSERT_TRUE(PumpUntil([&] { return root.Client().IsInWorld(); }));

    server::PrepareClientsForReboot();
    bob.PresentKey("Bob");
    ASSERT_TRUE(bob.Client().waitsForHost);
    // Strangers who name the host's key and show a number that the hub refuses, from another address and as another
    // user's program on the host's machine, go on to show it, are turned away, and leave the others waiting.
    for (const bool onHostsMachine : {false, true}) {
        StandInPlayer stranger(onHostsMachine ? "127.0.0.1" : "127.0.0.2", StandInPlayer::LocalUser::kOther);
        stranger.PresentKey("Root");
        ASSERT_TRUE(stranger.IsConnected() && stranger.Client().loginState == server::LoginState::kAwaitingCertificate);
        ShowCertificateNumber(stranger, 13);
        ASSERT_TRUE(PumpUntil([&] { return !stranger.IsConnected(); })) << onHostsMachine;
    }
    const auto since = std::chrono::steady_clock::now();
    (void)RunLoopUntil([&] { return !bob.Client().waitsForHost || std::chrono::steady_clock::now() - since > 2s; });
    EXPECT_TRUE(bob.Client().waitsForHost) << "a refused claim took the host's head start";

    root.PresentKey("Root");
    ShowCertificateNumber(root, 12);
    ASSERT_TRUE(PumpUntil([&] { return root.Client().IsInWorld(); }));
    EXPECT_TRUE(bob.Client().waitsForHost) << "the host has a moment to itself";
    EXPECT_TRUE(RunLoopUntil([&] { return !bob.Client().waitsForHost; }));
    EXPECT_LT(std::chrono::steady_clock::now() - since, 20s) << "the others waited out the whole wait";
    EXPECT_EQ(bob.Client().loginState, server::LoginState::kAwaitingCertificate) << "Bob goes on to show his own";
    server::EndServerHubLink();
}

TEST_F(HubGoingAway, AfterARebootTheWorldWaitsOnlyForAKeyThatWasProvedAndOnlyItEndsTheWait) {
    StandInHub hub;
    hub.PointSettingsHere();
    hub.AddCertificate("12", "secret");
    ASSERT_TRUE(SetUserConfig("root.0", "pwd=secret", ConfigSetEnum::kServerAuth));
    host.Start(kHubWorld);
    // The first to play has come on a kept certificate, which proves nothing; the hub vouches for the second.
    StandInPlayer stranger("10.0.0.7"), ann("10.0.0.8");
    stranger.PresentKey("Root");
    ASSERT_TRUE(stranger.Client().IsInWorld());
    const auto vouch = [](StandInPlayer& player) { ShowCertificateNumber(player, 12); };
    ann.PresentKey("Ann");
    vouch(ann);
    ASSERT_TRUE(PumpUntil([&] { return ann.Client().IsInWorld(); }));

    server::PrepareClientsForReboot();
    stranger.PresentKey("Root");
    EXPECT_TRUE(stranger.Client().waitsForHost);
    // Nor does a stranger who names the awaited key end the wait.
    StandInPlayer named("10.0.0.9");
    ASSERT_TRUE(SetUserConfig("ann.0", "pwd=secret", ConfigSetEnum::kServerAuth));
    named.PresentKey("Ann");
    EXPECT_TRUE(named.Client().waitsForHost);
    ASSERT_TRUE(DelUserConfig("ann.0", ConfigSetEnum::kServerAuth));
    ann.PresentKey("Ann");
    EXPECT_FALSE(ann.Client().waitsForHost);
    // The hub is still to prove it, and until it has, the others wait.
    EXPECT_TRUE(stranger.Client().waitsForHost);
    vouch(ann);
    EXPECT_TRUE(RunLoopUntil([&] { return !stranger.Client().waitsForHost; }));
    server::EndServerHubLink();
}

}  // namespace
}  // namespace orvak::test
