/*
 * Runs logins from several addresses against a hub, and in some tests a pager, played by the test
 * itself, and checks who enters the world, who is turned away and with what words. A world that is
 * to use the hub is started after the settings point there. A player built with an address comes
 * from elsewhere, one built without is local. Messages from a player go straight into the world,
 * but answers from the hub and pager come over links, so a test pumps until a condition holds.
 * What the hub and pager were asked is read from the messages they recorded.
 */
#include "server/players/logins/hub_login.h"

#include "net/hub/hub_process_state.h"
#include "net/keys/key_coding.h"
#include "net/keys/key_data.h"
#include "net/pager_proxy/proxy_host.h"
#include "net/pager_proxy/proxy_messages.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "server/host/hub/hub_listing.h"
#include "server/host/hub/server_hub_link.h"
#include "server/model/hosting/hosting_state.h"
#include "server/players/hosted_world.h"
#include "server/players/logins/login.h"
#include "support/recording_link.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"

namespace orvak::test {
namespace {

using namespace testing;

// The hub name here is sent along with a guest check; the first test reads it back from the
// request as "Tester.Game".
constexpr std::string_view kListedWorld = R"(
/world
	hub = "Tester.Game"
	hub_password = "secret"
)";

class HubLogin : public HostedWorld {
protected:
    // The base closes the server and checks the log before the hub link ends. The long retry flag
    // is set by some tests and lives outside the fixture, so it is put back here or the next test
    // would start with the hub counted as down.
    void TearDown() override {
        HostedWorld::TearDown();
        server::EndServerHubLink();
        HubProcess().longRetry = false;
    }

    /// The guest checks that the hub has had, by the address that they give.
    std::vector<std::string> GuestChecks() const {
        // The address is the first string of a check, after one leading byte that has to be read
        // past. Requests of other types are skipped, and the order of arrival is kept.
        std::vector<std::string> addresses;
        for (const SeenRequest& request : hub.Requests()) {
            if (request.type != HubMsg::kGuestCheck) continue;
            NetMsgReader reader(request.message);
            reader.GetByte();
            addresses.emplace_back(reader.GetString());
        }
        return addresses;
    }

    // Hands the world a certificate message as if the player's program had sent it: a zero byte,
    // then the number. No link is involved, so the world has handled it when this returns, though
    // an answer from the hub may still be due.
    static void ShowNumber(const StandInPlayer& player, uint32_t number) {
        NetMsg answer(MessageType::kCertificate);
        answer.PutByte(0);
        answer.PutLong(number);
        server::RouteClientMessage(answer.View(), player.index);
    }

    /// A pager on a port of its own that the world has connected to, on a friends-only host.
    RecordingLink& ConnectPager(LinkPort<>& pager) {
        // The port setting must be in place before the world connects, as that is how it finds
        // this pager. The link returned is the pager's end: its messages are what the world asked,
        // and what is sent on it goes to the world.
        SetUserConfig(proxy_setting::kPort, std::to_string(pager.Port()), ConfigSetEnum::kPager);
        hub.PointSettingsHere();
        host.Start(kListedWorld);
        server::hosting.flags.Set(HostingFlag::kRestricted);
        server::ConnectServerToProxyPager();
        return pager.NextLink();
    }

    /// The keys that the pager was asked about, in order.
    static std::vector<std::string> FriendChecks(const RecordingLink& pager) {
        // A recorded message is a bare type number and a body, so the type is cast to compare and
        // the body is wrapped in a message again to be decoded.
        std::vector<std::string> keys;
        for (const auto& [type, body] : pager.messages) {
            if (type != static_cast<uint16_t>(ProxyMsg::kFriendCheck)) continue;
            keys.push_back(DecodeFriendCheckRequest(NetMsg(ProxyMsg::kFriendCheck, AsBytes(body))).key);
        }
        return keys;
    }

    // The expectation does not stop the test, so a player who is still connected is reported and
    // the last goodbye is looked up all the same.
    static GoodbyeReason ReasonOf(const StandInPlayer& player) {
        EXPECT_FALSE(player.IsConnected());
        return player.Last<to_client::Goodbye>().reason;
    }

    // Destroyed before the base's host, as members of a derived class go first; TearDown has
    // closed the server by then.
    StandInHub hub;
};

TEST_F(HubLogin, TheHubLetsAGuestFromElsewhereInOrTurnsItAway) {
    hub.PointSettingsHere();
    // The number that a guest presents reaches the hub as text, 1 as "01", so this refuses only
    // the guest who presents 2.
    hub.RefuseGuest("02", "Not from that machine.");
    host.Start(kListedWorld);
    StandInPlayer welcome("10.0.0.1"), refused("10.0.0.2"), local;

    welcome.PresentIdentity(KeyData::Guest().GetBody(), 1);
    refused.PresentIdentity(KeyData::Guest().GetBody(), 2);
    local.PresentIdentity(KeyData::Guest().GetBody(), 3);
    // Nothing has been pumped yet: the local guest is in without a question to the hub, while the
    // other waits for its answer.
    EXPECT_TRUE(local.Client().IsLoggedIn());
    EXPECT_FALSE(welcome.Client().IsLoggedIn());
    // The wait also ends if the welcome guest is dropped, so a wrong refusal shows at the next
    // line and not as a wait that ran out.
    ASSERT_TRUE(RunLoopUntil(
        [&] { return (!welcome.IsConnected() || welcome.Client().IsLoggedIn()) && !refused.IsConnected(); }));
    ASSERT_TRUE(welcome.IsConnected());

    EXPECT_TRUE(welcome.Client().certified);
    EXPECT_EQ(ReasonOf(refused), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(refused.Last<to_client::SessionText>().value, "Not from that machine.\n");
    EXPECT_THAT(GuestChecks(), ElementsAre("10.0.0.1", "10.0.0.2"));

    // Fields come out in the order they were written, so those that are not compared must still be
    // read to reach the next.
    NetMsgReader check(hub.Requests().front().message);
    check.GetByte();
    check.GetString();
    EXPECT_EQ(check.GetString(), "01");
    check.GetLong();
    EXPECT_EQ(check.GetString(), "Tester.Game");
    check.GetString();
    EXPECT_EQ(check.GetString(), "");
    EXPECT_TRUE(check.Ok());
}

TEST_F(HubLogin, AHostsBanThatTheHubReportsFollowsTheGuest) {
    hub.PointSettingsHere();
    hub.RefuseGuest("01", "Banned by host;Mallory");
    host.Start(kListedWorld);
    // The name after the semicolon in the hub's text picks this ban. The guest is shown its
    // message, decoded from "Go%20away" to "Go away", in place of the hub's text.
    host.SetBanInfo("Mallory", "type=Sticky&message=Go%20away");
    StandInPlayer guest("10.0.0.1");
    guest.PresentIdentity(KeyData::Guest().GetBody(), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return !guest.IsConnected(); }));
    EXPECT_EQ(ReasonOf(guest), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(guest.Last<to_client::SessionText>().value, "Go away\n");
    // The ban was stored without a computer id and has gained one from the refused guest.
    EXPECT_THAT(host.GetBanInfo("Mallory"), Optional(HasSubstr("computer_id=")));
    host.SetBanInfo("Mallory", std::nullopt);

    // With no ban of the host's to give a message, the hub's own text is shown.
    hub.RefuseGuest("02", "Banned by host;Nobody");
    StandInPlayer other("10.0.0.2");
    other.PresentIdentity(KeyData::Guest().GetBody(), 2);
    ASSERT_TRUE(RunLoopUntil([&] { return !other.IsConnected(); }));
    EXPECT_EQ(other.Last<to_client::SessionText>().value, "Banned by host;Nobody\n");
}

TEST_F(HubLogin, WithTheHubDownOrUnsetAGuestFromElsewhereComesStraightIn) {
    const auto guestGetsIn = [&] {
        host.Start(kListedWorld);
        StandInPlayer guest("10.0.0.1");
        guest.PresentIdentity(KeyData::Guest().GetBody(), 1);
        // Read without pumping, so a guest who had to wait for the hub would count as not let in.
        const bool loggedIn = guest.Client().IsLoggedIn();
        host.CloseServer();
        return loggedIn;
    };
    // Three ways to have no hub to ask: none set, one in long retry, and another hub named in the
    // settings. The empty list at the end shows that the guests got in unasked, not that the hub
    // said yes.
    EXPECT_TRUE(guestGetsIn());
    hub.PointSettingsHere();
    HubProcess().longRetry = true;
    EXPECT_TRUE(guestGetsIn());
    HubProcess().longRetry = false;
    ASSERT_TRUE(SetUserConfig("alternate-hub", "elsewhere", ConfigSetEnum::kOrvak));
    EXPECT_TRUE(guestGetsIn());
    EXPECT_THAT(GuestChecks(), IsEmpty());
}

TEST_F(HubLogin, AGuestWhoseCheckFailsAsTheHubGoesDownIsLetIn) {
    hub.PointSettingsHere();
    hub.Withhold(HubMsg::kGuestCheck);
    host.Start(kListedWorld);
    StandInPlayer guest("10.0.0.1");
    guest.PresentIdentity(KeyData::Guest().GetBody(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !GuestChecks().empty(); }));
    // Set before the links drop, so that the hub already counts as down when the pending check
    // fails.
    HubProcess().longRetry = true;
    hub.DropLinks();
    ASSERT_TRUE(PumpUntil([&] { return !guest.IsConnected() || guest.Client().IsLoggedIn(); }));
    ASSERT_TRUE(guest.IsConnected());
    // Let in, but not vouched for, unlike the guest whom the hub accepted in the first test.
    EXPECT_FALSE(guest.Client().certified);
}

TEST_F(HubLogin, WhileTheHubIsInUseAKeyMayNotShowItsOwnCertificateAndMustBeInDate) {
    const uint16_t today = static_cast<uint16_t>(CurrentDayNumber());
    const auto present = [](StandInPlayer& player, uint16_t issued, uint16_t expires) {
        player.PresentIdentity(EncodeKeyMessage({"Ann", issued, expires}, ""));
    };
    host.Start(kListedWorld);
    {
        StandInPlayer offHub("10.0.0.1");
        // With no hub in use, a key that ran out yesterday is still asked for its certificate, and
        // the request's value is true. Below, with the hub in use, a key in date gets false and
        // the same expired key is refused.
        present(offHub, today - 10, today - 1);
        EXPECT_TRUE(offHub.Last<to_client::CertificateRequest>().value);
    }
    host.CloseServer();

    hub.PointSettingsHere();
    host.Start(kListedWorld);
    StandInPlayer inDate("10.0.0.1"), expired("10.0.0.2"), early("10.0.0.3"), alsoEarly("10.0.0.4");
    present(inDate, today - 10, today + 10);
    EXPECT_FALSE(inDate.Last<to_client::CertificateRequest>().value);
    present(expired, today - 10, today - 1);
    EXPECT_EQ(ReasonOf(expired), GoodbyeReason::kExpiredKey);
    // Empties the log so that the comparison below sees only what the two early keys cause: one
    // warning, not one for each.
    TakeLog();
    present(early, today + 6, today + 10);
    present(alsoEarly, today + 6, today + 10);
    EXPECT_EQ(ReasonOf(early), GoodbyeReason::kExpiredKey);
    EXPECT_EQ(ReasonOf(alsoEarly), GoodbyeReason::kExpiredKey);
    EXPECT_EQ(TakeLog(), "Clock skew suspected.  Make sure your system clock is set to the correct date.\n");
}

TEST_F(HubLogin, AnArrivalFromElsewhereTellsTheHubThatTheWorldCanBeReached) {
    host.Start(kListedWorld);
    StandInPlayer local, remote("10.0.0.1");
    server::NameTelnetClient(local.index);
    // A local arrival says nothing about whether others can get through, so neither the flag nor
    // the listing changes.
    EXPECT_FALSE(server::hosting.reachable);
    EXPECT_FALSE(server::Listing().IsDebouncing());
    server::NameTelnetClient(remote.index);
    EXPECT_TRUE(server::hosting.reachable && server::hosting.reachabilityKnown);
    EXPECT_TRUE(server::Listing().IsDebouncing());
}

TEST_F(HubLogin, AFriendsOnlyHostHearsFromThePagerWhoIsAFriend) {
    host.Start(kListedWorld);
    server::hosting.flags.Set(HostingFlag::kRestricted);
    ASSERT_TRUE(SetUserConfig("ann.0", "pwd=secret", ConfigSetEnum::kServerAuth));
    ASSERT_TRUE(SetUserConfig("bob.0", "pwd=secret", ConfigSetEnum::kServerAuth));
    // No pager to ask: nobody from elsewhere counts as a friend.
    StandInPlayer ann("10.0.0.1");
    ann.PresentKey("Ann");
    EXPECT_EQ(ReasonOf(ann), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(ann.Last<to_client::SessionText>().value, "This server is restricted to friends.\n");

    // The restriction is lifted just long enough for Bob to enter, so that the pager's word
    // reaches a player already in the world. A yes leaves him there and a no removes him.
    server::hosting.flags.Clear(HostingFlag::kRestricted);
    StandInPlayer bob("10.0.0.2");
    bob.PresentKey("Bob");
    ASSERT_TRUE(bob.Client().IsInWorld());
    server::hosting.flags.Set(HostingFlag::kRestricted);
    ASSERT_NE(GetPagerProxyHost(), nullptr);
    GetPagerProxyHost()->CompleteFriendCheck("bob", true);
    EXPECT_TRUE(bob.IsConnected());
    GetPagerProxyHost()->CompleteFriendCheck("bob", false);
    EXPECT_EQ(ReasonOf(bob), GoodbyeReason::kAccessDenied);
}

TEST_F(HubLogin, AStrangerWaitsForThePagersWordOnWhetherTheyAreAFriend) {
    LinkPort<> pager;
    // On a host that takes more than its invited guests, a key on its lists is asked about too.
    host.SetFriendsInfo("team", "keys=Cid");
    RecordingLink& far = ConnectPager(pager);
    // The hub vouches for each key; a certificate kept from an earlier visit would prove nothing, and its key would
    // be refused without a word to the pager.
    StandInPlayer ann("10.0.0.1"), bob("10.0.0.2"), cid("10.0.0.3"), recalled("10.0.0.4");
    const std::tuple<StandInPlayer*, std::string, uint32_t> vouched[] = {
        {&ann, "Ann", 11}, {&bob, "Bob", 12}, {&cid, "Cid", 13}};
    for (const auto& [player, key, number] : vouched) {
        player->PresentKey(key);
        // The hub must know the number before the player shows it. Dan, below, shows none and has
        // only a kept entry.
        hub.AddCertificate(std::to_string(number), "secret");
        ShowNumber(*player, number);
    }
    ASSERT_TRUE(SetUserConfig("dan.0", "pwd=secret", ConfigSetEnum::kServerAuth));
    recalled.PresentKey("Dan");
    ASSERT_TRUE(PumpUntil([&] { return FriendChecks(far).size() == 3; }));
    EXPECT_THAT(FriendChecks(far), ElementsAre("Ann", "Bob", "Cid"));
    EXPECT_FALSE(ann.Client().IsInWorld());
    EXPECT_EQ(ReasonOf(recalled), GoodbyeReason::kAccessDenied);

    far.SendMsg(EncodeFriendCheckAnswer({"Ann", true}));
    far.SendMsg(EncodeFriendCheckAnswer({"Bob", false}));
    // Ann's answer was sent first on the same link, so once Bob is gone hers has been handled too.
    ASSERT_TRUE(PumpUntil([&] { return !bob.IsConnected(); }));
    ASSERT_TRUE(ann.IsConnected());
    EXPECT_TRUE(ann.Client().IsInWorld());
    EXPECT_EQ(ReasonOf(bob), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(bob.Last<to_client::SessionText>().value, "This server is restricted to friends.\n");
}

TEST_F(HubLogin, ThePagersWordOnAFriendLetsInOnlyALinkThatAskedOnceTheHubHasVouchedForIt) {
    LinkPort<> pager;
    RecordingLink& far = ConnectPager(pager);
    // The hub has taken the world's listing, so it is asked about every certificate.
    server::Listing().ShortStatusAnswer(30, "");
    hub.AddCertificate("11", "secret");
    hub.AddCertificate("12", "secret");
    // While the hub keeps its answers, the key's owner comes again from another machine with a number that the hub
    // will vouch for, and a stranger names the key with a number of its own.
    StandInPlayer owner("10.0.0.5"), stranger("10.0.0.9");
    {
        // Ann lives only in this block, so her link is gone before the hub answers for the other
        // two.
        StandInPlayer ann("10.0.0.1");
        ann.PresentKey("Ann");
        ShowNumber(ann, 11);
        ASSERT_TRUE(PumpUntil([&] { return FriendChecks(far).size() == 1; }));
        // Withheld only now: Ann's question to the pager shows that the hub has already vouched
        // for her.
        hub.Withhold(HubMsg::kUserCheck);
        for (const auto& [player, number] : {std::pair{&owner, 12u}, std::pair{&stranger, 99u}}) {
            player->PresentKey("Ann");
            ShowNumber(*player, number);
        }
        // The world asks the hub one thing at a time, and the stranger's number waits behind the owner's.
        ASSERT_TRUE(PumpUntil([&] { return hub.CountRequests(HubMsg::kUserCheck) == 2; }));

        // Three links name this key, but only Ann's has asked the pager, so only she gets in.
        far.SendMsg(EncodeFriendCheckAnswer({"Ann", true}));
        ASSERT_TRUE(PumpUntil([&] { return ann.Client().IsInWorld(); }));
        for (const StandInPlayer* waiting : {&owner, &stranger}) {
            ASSERT_TRUE(waiting->IsConnected());
            EXPECT_FALSE(waiting->Client().IsInWorld());
            EXPECT_FALSE(waiting->Client().keyProven);
        }
        // Nor does a word that nobody asked for.
        GetPagerProxyHost()->CompleteFriendCheck("ann", true);
        EXPECT_FALSE(owner.Client().IsInWorld() || stranger.Client().IsInWorld());
    }

    // The hub answers: the stranger leaves, and the owner asks the pager for itself.
    hub.Release(HubMsg::kUserCheck);
    // The second check is the owner's own; the yes given for Ann is not used again. The hub was
    // given no certificate 99, so the stranger is refused.
    ASSERT_TRUE(PumpUntil([&] { return !stranger.IsConnected() && FriendChecks(far).size() == 2; }));
    EXPECT_EQ(ReasonOf(stranger), GoodbyeReason::kNoCertificate);
    ASSERT_TRUE(owner.IsConnected());
    EXPECT_FALSE(owner.Client().IsInWorld());
    far.SendMsg(EncodeFriendCheckAnswer({"Ann", true}));
    ASSERT_TRUE(PumpUntil([&] { return owner.Client().IsInWorld(); }));
}

}  // namespace
}  // namespace orvak::test
