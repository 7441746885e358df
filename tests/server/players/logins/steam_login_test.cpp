#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "net/keys/key_data.h"
#include "net/links/net_msg.h"
#include "net/protocol/handshake.h"
#include "server/host/steam_data.h"
#include "server/host/world_tick.h"
#include "server/players/logins/login_certificates.h"
#include "support/stand_in_player.h"
#include "support/steam/steam_stand_in.h"
#include "support/test_server.h"
#include "utils/settings/settings.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::SizeIs;

const SteamStandIn& standIn = kSteamStandIn;

constexpr uint64_t kAnnSteamId = 76561197960287930;
constexpr char kAnnSteamKey[] = "76561197960287930@steam";
constexpr char kAnnTicket[] = "ticket of ann";

constexpr std::string_view kWorld = R"(
/client/Command(line)
	src << "[src.GetAPI("steam", "id")]"
)";

/// A host that has the preference "SteamLogins" as a test sets it.
class SteamHost final : public TestServer {
public:
    // Only this one preference is answered; for the others the caller's fallback stands.
    QXString ServerPrefs(std::string_view name, std::string_view fallback, std::string_view, int32_t) override {
        return QXString(name == "SteamLogins" ? steamLogins : fallback);
    }

    std::string steamLogins = "on";
};

/// How Steam stands on the server.
enum class SteamSetup {
    kLoginsOn,
    kLoginsOff,    ///< The host's preference.
    kNotRunning,   ///< The library does not start.
    kCannotCheck,  ///< It starts without the interface that checks tickets.
};

/// The identity of a key message from a program that logs in through Steam.
std::string SteamIdentity(std::string_view key) {
    std::string identity(1, static_cast<char>(KeyForm::kGuest));
    identity += key;
    identity += '\0';
    return identity;
}

/// The answer to the request for a certificate: the ticket where a certificate number would be.
void ShowTicket(StandInPlayer& player, std::string_view ticket, uint8_t hasCertificate = 0) {
    NetMsg body(MessageType::kCertificate);
    body.PutByte(hasCertificate);
    body.PutLong(static_cast<uint32_t>(ticket.size()));
    body.PutBytes(AsBytes(ticket));
    server::RouteClientMessage(body.View(), player.index);
}

GoodbyeReason ReasonOf(const StandInPlayer& player) {
    EXPECT_FALSE(player.IsConnected());
    return player.Last<to_client::Goodbye>().reason;
}

class SteamLogin : public testing::Test {
protected:
    void TearDown() override {
        // Closed before the log is read, so that a BUG line written while closing is caught too.
        host.CloseServer();
        EXPECT_THAT(host.log, Not(HasSubstr("BUG")));
        server::ServerSteam().Reset();
        standIn.Reset(false);
        SteamLibrary().Forget();
    }

    void Start(SteamSetup setup) {
        server::ResetLoginCertificates();
        server::ServerSteam().Reset();
        SteamLibrary().Forget();
        standIn.Reset(setup != SteamSetup::kNotRunning);
        standIn.WithholdUser(setup == SteamSetup::kCannotCheck);
        standIn.AcceptTicket(kAnnSteamId, kAnnTicket);
        host.steamLogins = setup == SteamSetup::kLoginsOff ? "off" : "on";
        host.Start(kWorld);
        // A library that cannot check tickets does start, so only kNotRunning expects false here.
        // A failure ends this helper but not the test that called it.
        ASSERT_EQ(SteamLibrary().Start(), setup != SteamSetup::kNotRunning);
    }

    static void Tick() { server::ServerTick(); }

    SteamHost host;
};

TEST_F(SteamLogin, AValidTicketLogsThePlayerInUnderItsSteamKey) {
    Start(SteamSetup::kLoginsOn);
    {
        StandInPlayer ann("10.0.0.1"), bob("10.0.0.2");
        ann.PresentIdentity(AsBytes(SteamIdentity(kAnnSteamKey)));
        bob.PresentKey("Bob");
        // Only a player that is not a Steam login may show a certificate of its own to a world without the hub.
        ASSERT_THAT(ann.Received<to_client::CertificateRequest>(), SizeIs(1));
        EXPECT_FALSE(ann.Last<to_client::CertificateRequest>().value);
        EXPECT_TRUE(bob.Last<to_client::CertificateRequest>().value);

        ShowTicket(ann, kAnnTicket);
        // The ticket has been handed in, but that alone does not open the world: the player waits
        // in this state for the verdict.
        EXPECT_EQ(ann.Client().loginState, server::LoginState::kCertified);
        EXPECT_FALSE(ann.Client().IsInWorld());
        Tick();  // The library's verdict.
        ASSERT_TRUE(ann.IsConnected());
        EXPECT_TRUE(ann.Client().IsInWorld());
        EXPECT_EQ(ann.Client().keyText, kAnnSteamKey);
        EXPECT_THAT(ann.Received<to_client::Certified>(), SizeIs(1));
        // Its program holds a ticket, not a certificate, and leaves the link's key alone; nor is a password kept.
        EXPECT_THAT(ann.mixedCertificates, SizeIs(0));
        EXPECT_THAT(EnumConfigOptions(ConfigSetEnum::kServerAuth), SizeIs(0));

        ann.Say(to_server::ResourcesReady{});
        ann.Type("id");
        EXPECT_EQ(ann.TakeText(), "76561197960287930\n");
        // The session stays open for as long as Ann plays, and the end of the block closes it.
        EXPECT_EQ(standIn.Sessions(), 1);
    }
    // The library hears that the user has gone.
    EXPECT_EQ(standIn.Sessions(), 0);
    EXPECT_EQ(standIn.Count("end"), 1);
}

TEST_F(SteamLogin, APlainKeyCannotNameTheKeyOfASteamLogin) {
    Start(SteamSetup::kLoginsOn);
    {
        StandInPlayer ann("10.0.0.1");
        ann.PresentIdentity(AsBytes(SteamIdentity(kAnnSteamKey)));
        ShowTicket(ann, kAnnTicket);
        Tick();
        ASSERT_TRUE(ann.Client().IsInWorld());
        // Lets the newcomer be the later one. Ann keeps her key all the same, because it may not
        // be named by a plain key at all.
        Tick();
        StandInPlayer named("10.0.0.2");
        named.PresentKey(kAnnSteamKey);
        EXPECT_EQ(ReasonOf(named), GoodbyeReason::kDuplicateKey);
        EXPECT_TRUE(ann.Client().IsInWorld());
    }
    StandInPlayer named("10.0.0.2");
    named.PresentKey(kAnnSteamKey);
    // With Ann gone there is no duplicate left to report, so the key is refused for its form.
    EXPECT_EQ(ReasonOf(named), GoodbyeReason::kCorruptKey);
}

TEST_F(SteamLogin, ABadKeyOrTicketIsTurnedAway) {
    const std::string longTicket(9000, 'T');
    struct Refusal {
        const char* what;
        SteamSetup setup;
        std::string key;
        // Without a value the key itself must be refused, before any request; an empty text is a
        // ticket of no length that is shown and fails.
        std::optional<std::string> ticket;  ///< Shown when the certificate is asked for.
        GoodbyeReason reason;
        uint8_t hasCertificate = 0;
    };
    // The id 18446744073709551616 is two to the power of 64, one more than 64 bits can hold.
    // "12@Steam" fails because the ending must be in small letters. "@steam" passes as a key and
    // fails only once the ticket is checked.
    const Refusal refusals[] = {
        {"forged ticket", SteamSetup::kLoginsOn, kAnnSteamKey, "forged", GoodbyeReason::kNoCertificate},
        {"no ticket", SteamSetup::kLoginsOn, kAnnSteamKey, "", GoodbyeReason::kNoCertificate},
        {"certificate in place of a ticket", SteamSetup::kLoginsOn, kAnnSteamKey, kAnnTicket,
         GoodbyeReason::kNoCertificate, /*hasCertificate=*/1},
        {"ticket too long to check", SteamSetup::kLoginsOn, "5@steam", longTicket, GoodbyeReason::kNoCertificate},
        {"no Steam id", SteamSetup::kLoginsOn, "@steam", kAnnTicket, GoodbyeReason::kNoCertificate},
        {"letter in the id", SteamSetup::kLoginsOn, "12a@steam", std::nullopt, GoodbyeReason::kCorruptKey},
        {"id beyond 64 bits", SteamSetup::kLoginsOn, "18446744073709551616@steam", std::nullopt,
         GoodbyeReason::kCorruptKey},
        {"not Steam", SteamSetup::kLoginsOn, "12@Steam", std::nullopt, GoodbyeReason::kCorruptKey},
        {"no key text", SteamSetup::kLoginsOn, "", std::nullopt, GoodbyeReason::kCorruptKey},
        {"library cannot check tickets", SteamSetup::kCannotCheck, kAnnSteamKey, std::nullopt,
         GoodbyeReason::kCorruptKey},
    };
    for (const Refusal& refusal : refusals) {
        Start(refusal.setup);
        standIn.AcceptTicket(5, longTicket.c_str());
        StandInPlayer player("10.0.0.1");
        player.PresentIdentity(AsBytes(SteamIdentity(refusal.key)));
        if (refusal.ticket) {
            ASSERT_THAT(player.Received<to_client::CertificateRequest>(), SizeIs(1)) << refusal.what;
            EXPECT_FALSE(player.Last<to_client::CertificateRequest>().value) << refusal.what;
            ShowTicket(player, *refusal.ticket, refusal.hasCertificate);
            // A forged ticket is refused by the library's verdict, which needs a tick to arrive.
            Tick();
        }
        EXPECT_EQ(ReasonOf(player), refusal.reason) << refusal.what;
        // A refused player must not leave a session open in the library.
        EXPECT_EQ(standIn.Sessions(), 0) << refusal.what;
        host.CloseServer();
    }
    EXPECT_THAT(host.log, HasSubstr("failed to certify 76561197960287930@steam from ip 10.0.0.1"));
}

TEST_F(SteamLogin, WithoutSteamLoginsTheProgramLogsInAsAGuest) {
    for (const SteamSetup setup : {SteamSetup::kLoginsOff, SteamSetup::kNotRunning}) {
        Start(setup);
        StandInPlayer player("10.0.0.1");
        player.PresentIdentity(AsBytes(SteamIdentity(kAnnSteamKey)));
        // The Steam key in the identity is passed over, and the player gets a numbered guest key
        // and is logged in without being asked for a ticket.
        EXPECT_THAT(player.Client().keyText, MatchesRegex("Guest-[0-9]+"));
        EXPECT_FALSE(player.Client().steamLogin);
        EXPECT_TRUE(player.Client().IsLoggedIn());
        host.CloseServer();
    }
    // Where Steam logins are taken, a guest of the usual kind has no key that counts.
    Start(SteamSetup::kLoginsOn);
    StandInPlayer guest("10.0.0.1");
    guest.PresentIdentity(KeyData::Guest().GetBody());
    EXPECT_EQ(ReasonOf(guest), GoodbyeReason::kCorruptKey);
}

}  // namespace
}  // namespace orvak::test
