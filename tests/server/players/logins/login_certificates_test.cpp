#include "server/players/logins/login_certificates.h"

#include <sys/stat.h>

#include <filesystem>

#include "net/keys/key_data.h"
#include "server/host/hub/server_hub_link.h"
#include "server/model/hosting/hub_calls.h"
#include "server/players/hosted_world.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/bytes/checksums.h"
#include "utils/settings/settings.h"
#include "utils/strings/key_forms.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;
using testing::SizeIs;
using testing::StartsWith;

class LoginCertificates : public HostedWorld {
protected:
    // Certificate state is kept outside the world, so it is cleared here; the test that counts
    // logged failures needs to begin at the first one.
    void SetUp() override { server::ResetLoginCertificates(); }
    // The base takes the world down first, and the link to the hub is ended after it, so that no
    // link carries over into the next test.
    void TearDown() override {
        HostedWorld::TearDown();
        server::EndServerHubLink();
    }

    /// A player's program from elsewhere, which is asked for its certificate.
    void Arrive(StandInPlayer& player, std::string key = "Ann") {
        player.PresentKey(std::move(key));
        // A failed assertion leaves only this helper, and the calling test goes on. The count is
        // over the whole link, so a player can arrive just once.
        ASSERT_THAT(player.Received<to_client::CertificateRequest>(), SizeIs(1));
    }

    // The leading 0 says that a number follows, which the world has to take to the hub.
    static void ShowNumber(StandInPlayer& player, uint32_t number) {
        NetMsg body(MessageType::kCertificate);
        body.PutByte(0);
        body.PutLong(number);
        server::RouteClientMessage(body.View(), player.index);
    }

    // The leading 1 says that the certificate itself follows as text, which a world without a hub
    // can settle before this call returns.
    static void ShowCertificate(StandInPlayer& player, std::string_view certificate) {
        NetMsg body(MessageType::kCertificate);
        body.PutByte(1);
        body.PutString(certificate);
        server::RouteClientMessage(body.View(), player.index);
    }

    // The hub's answer comes over a socket, so the link closes only while the loop is pumped.
    // False means that the wait ran out with the player still connected.
    static bool Leaves(const StandInPlayer& player) {
        return PumpUntil([&] { return !player.IsConnected(); });
    }

    // Reads the last goodbye without looking at the link, so it means something only once the
    // player has been seen to leave.
    GoodbyeReason ReasonOf(const StandInPlayer& player) { return player.Last<to_client::Goodbye>().reason; }

    // A browser's body is the bare certificate, with neither the leading byte nor a length. The
    // kind must be set before the message is routed, since it decides how the body is read.
    static void ShowInBrowser(StandInPlayer& player, std::string_view certificate) {
        player.Client().kindBits.Set(server::ConnectionKind::kWeb);
        server::RouteClientMessage(MessageView{MessageType::kCertificate, AsBytes(certificate)}, player.index);
    }

    // Each test has a hub, but the world knows of it only after PointSettingsHere; without that
    // call the test runs as if there were none.
    StandInHub hub;
};

TEST_F(LoginCertificates, TheHubVouchesForARightCertificateAndTheWorldKeepsItsWord) {
    hub.PointSettingsHere();
    // The reply is a list of fields parted by semicolons, the password first. The equals sign
    // within the medals is written %3d so that it does not split the field: tester.game%3dFirst is
    // read back as tester.game=First.
    hub.AddCertificate("77", "ann-password;medals=tester.game%3dFirst");
    ASSERT_TRUE(SetUserConfig("ann", "1", ConfigSetEnum::kAdmin));
    host.Start("");
    StandInPlayer ann("10.0.0.1");
    Arrive(ann);
    ShowNumber(ann, 77);
    ASSERT_TRUE(PumpUntil([&] { return ann.Client().IsInWorld(); }));
    EXPECT_THAT(ann.Received<to_client::Certified>(), SizeIs(1));
    EXPECT_TRUE(server::ClientIsAdmin(ann.Client()));
    EXPECT_EQ(ann.Client().medalsText, "tester.game=First");
    // The password is kept under the plain form of the key with .0 after it. Only the start is
    // compared, because the time that follows differs from run to run.
    EXPECT_THAT(GetConfig("ann.0", "", ConfigSetEnum::kServerAuth), StartsWith("pwd=ann-password;ctime="));

    // The stored certificate holds passwords, so only its owner may read it.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host.folder.Path())) {
        // Every file with the stem sauth is looked at, whatever its extension.
        if (entry.path().filename() != "sauth.txt" && entry.path().stem() != "sauth") continue;
        struct stat info {};
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        // The mask drops the bits for the file's type; 0600 leaves reading and writing to the
        // owner and nothing to the group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600) << entry.path();
        found = true;
    }
    // Without this the test would pass when no such file was written at all.
    EXPECT_TRUE(found);
}

TEST_F(LoginCertificates, AWrongCertificateOrNoHubEndsInGoodbyeNine) {
    hub.PointSettingsHere();
    hub.AddCertificate("77", "ann-password");
    host.Start("");
    StandInPlayer ann("10.0.0.1");
    Arrive(ann);
    // The hub knows 77 but not 78, so it answers and refuses.
    ShowNumber(ann, 78);
    ASSERT_TRUE(Leaves(ann));
    EXPECT_EQ(ReasonOf(ann), GoodbyeReason::kNoCertificate);
    EXPECT_THAT(host.log, HasSubstr("ORVAK Error: failed to certify Ann from ip 10.0.0.1"));
    // One request shows that the refusal was the hub's own answer and not a failure to reach it.
    EXPECT_EQ(hub.CountRequests(HubMsg::kUserCheck), 1u);
    EXPECT_EQ(FindConfig("ann.0", ConfigSetEnum::kServerAuth), std::nullopt);
}

TEST_F(LoginCertificates, OnlyTheFirstOfTenFailuresIsLogged) {
    host.Start("");
    // Eleven failures make one full round of ten and the start of the next: the first and the
    // eleventh are logged, the nine after the first are not, which gives two lines.
    for (int attempt = 0; attempt < 11; ++attempt) {
        StandInPlayer ann("10.0.0.1");
        Arrive(ann);
        ShowNumber(ann, 1);  // with the hub off
        ASSERT_TRUE(Leaves(ann));
        EXPECT_EQ(ReasonOf(ann), GoodbyeReason::kNoCertificate);
    }
    size_t lines = 0;
    for (size_t at = host.log.find("failed to certify"); at != std::string::npos;
         at = host.log.find("failed to certify", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u);
}

TEST_F(LoginCertificates, AReadyCertificateCountsOnlyWhereTheWorldAskedForOne) {
    host.Start("");
    StandInPlayer ann("10.0.0.1"), bob("10.0.0.2");
    Arrive(ann);
    ShowCertificate(ann, "ready");
    EXPECT_TRUE(ann.Client().IsInWorld());

    Arrive(bob, "Bob");
    // Taking the permission back after the request makes Bob's answer one that the world did not
    // ask for, so the very text that let Ann in is now refused.
    bob.Client().mayPresentPassword = false;
    ShowCertificate(bob, "ready");
    EXPECT_FALSE(bob.IsConnected());
    EXPECT_EQ(ReasonOf(bob), GoodbyeReason::kNoCertificate);
}

TEST_F(LoginCertificates, WithoutAHubAKeyThatOnlyItsProgramVouchesForGetsNoneOfItsRights) {
    ASSERT_TRUE(SetUserConfig("root", "1", ConfigSetEnum::kAdmin));
    host.SetFriendsInfo("team", "keys=Ann");
    // The fields are written as in a web form, with + for a space, so the player reads "Not from
    // there". The whitelist names both keys, which makes the refusals below depend on who vouches
    // for the key.
    host.SetBanInfo("$10.0.0.*", "message=Not+from+there&whitelist=Root,Ann");
    host.Start("");
    {
        // This address lies outside the banned 10.0.0.*, so only the certificate stands between
        // the key and the world.
        StandInPlayer root("10.0.1.1");
        Arrive(root, "Root");
        ShowCertificate(root, "anything");
        ASSERT_TRUE(root.Client().IsInWorld());
        EXPECT_FALSE(server::ClientIsAdmin(root.Client()));
        // A certificate that nobody but the program vouched for is not stored; otherwise it would
        // let the key in on the next visit.
        EXPECT_EQ(FindConfig("root.0", ConfigSetEnum::kServerAuth), std::nullopt);
    }
    {
        // The host's own machine is trusted with the keys it names.
        StandInPlayer root;
        root.LogIn("Root");
        EXPECT_TRUE(server::ClientIsAdmin(root.Client()));
    }
    StandInPlayer spared("10.0.0.7");
    // The whitelist would spare Ann, but her key is unproven at this point, so the ban applies and
    // the link closes before a certificate is asked for.
    spared.PresentKey("Ann");
    ASSERT_FALSE(spared.IsConnected());
    EXPECT_EQ(ReasonOf(spared), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(spared.Last<to_client::SessionText>().value, "Banned by host:\nNot from there\n");

    // The list was only defined above; from here on it restricts who may enter. The next address
    // is outside the ban, so the refusal can come only from the list.
    host.SetFriendsInUse("team");
    StandInPlayer invited("10.0.1.2");
    invited.PresentKey("Ann");
    ASSERT_FALSE(invited.IsConnected());
    EXPECT_EQ(invited.Last<to_client::SessionText>().value, "This server is restricted to invited guests.\n");
}

TEST_F(LoginCertificates, ACertificateKeptForAKeyLetsItInWithNoneOfItsRights) {
    // The hub has not taken the world's listing, so the certificate that it vouched for on an earlier visit is taken
    // in place of asking it.
    hub.PointSettingsHere();
    ASSERT_TRUE(SetUserConfig("root", "1", ConfigSetEnum::kAdmin));
    // Written by hand in the form that a login certified by the hub leaves behind, as if Root had
    // been here before.
    ASSERT_TRUE(
        SetUserConfig("root.0", "pwd=02a1b2c3d4e5f60718;medals=me.game%3dChampion", ConfigSetEnum::kServerAuth));
    host.SetBanInfo("$10.0.0.*", "message=Not+from+there&whitelist=Root");
    host.Start("");
    {
        StandInPlayer root("10.0.1.1");
        root.PresentKey("Root");
        ASSERT_TRUE(root.Client().IsInWorld());
        // The kept password is what the program is to mix into the link's key. At this point the
        // world has no proof that the program holds it, so admin rights and medals are held back.
        EXPECT_THAT(root.mixedCertificates, testing::ElementsAre("02a1b2c3d4e5f60718"));
        EXPECT_FALSE(server::ClientIsAdmin(root.Client()));
        EXPECT_EQ(root.Client().medalsText, "");
    }
    StandInPlayer spared("10.0.0.7");
    spared.PresentKey("Root");
    ASSERT_FALSE(spared.IsConnected());
    EXPECT_EQ(spared.Last<to_client::SessionText>().value, "Banned by host:\nNot from there\n");

    host.SetFriendsInfo("team", "keys=Root");
    host.SetFriendsInUse("team");
    StandInPlayer invited("10.0.1.2");
    invited.PresentKey("Root");
    ASSERT_FALSE(invited.IsConnected());
    EXPECT_EQ(invited.Last<to_client::SessionText>().value, "This server is restricted to invited guests.\n");
    // Three logins and not one question to the hub: all of them were settled from the stored
    // entry.
    EXPECT_EQ(hub.CountRequests(HubMsg::kUserCheck), 0u);
}

TEST_F(LoginCertificates, AKeyNotShownToBeItsOwnNeverDrivesOutOneThatIs) {
    ASSERT_TRUE(SetUserConfig("root", "1", ConfigSetEnum::kAdmin));
    host.Start("");
    StandInPlayer root;
    root.LogIn("Root");
    Tick();  // the strangers come later than Root was last active
    {
        // A certificate of its own making, and the one that the hub gave the key on an earlier visit, which this
        // program has yet to show that it holds.
        StandInPlayer madeUp("127.0.0.2"), recalled("127.0.0.2");
        Arrive(madeUp, "Root");
        ShowCertificate(madeUp, "x");
        // Stored only after the first stranger has arrived. Had it been there before, the world
        // would have taken it in place of asking, and Arrive would have found no request.
        ASSERT_TRUE(SetUserConfig("root.0", "pwd=02a1b2c3d4e5f60718", ConfigSetEnum::kServerAuth));
        recalled.PresentKey("Root");
        for (const StandInPlayer* stranger : {&madeUp, &recalled}) {
            ASSERT_FALSE(stranger->IsConnected());
            EXPECT_EQ(ReasonOf(*stranger), GoodbyeReason::kDuplicateKey);
        }
        // The kept certificate was accepted and mixed before the duplicate was noticed, so the
        // refusal comes from the key's holder and not from a bad certificate.
        EXPECT_THAT(recalled.mixedCertificates, testing::ElementsAre("02a1b2c3d4e5f60718"));
    }
    EXPECT_TRUE(root.IsConnected());
    EXPECT_TRUE(server::ClientIsAdmin(root.Client()));

    // Between two that nobody vouched for, the one last active holds; in the same tick, the one already there. The
    // stamps that their programs write decide nothing.
    {
        StandInPlayer squatter("127.0.0.2");
        // The squatter writes a stamp of 65534 and the owner one of 2. If stamps counted the
        // squatter would hold; the tick between them lets the owner win instead.
        squatter.PresentKey("Cid", UINT16_MAX - 1);
        ShowCertificate(squatter, "x");
        Tick();
        StandInPlayer owner("127.0.0.3");
        owner.PresentKey("Cid", 2);
        ShowCertificate(owner, "y");
        EXPECT_FALSE(squatter.IsConnected());
        ASSERT_TRUE(owner.IsConnected());
        EXPECT_TRUE(owner.Client().IsInWorld());
    }
    StandInPlayer bob("127.0.0.2"), sameTick("127.0.0.3");
    Arrive(bob, "Bob");
    ShowCertificate(bob, "x");
    // No tick has passed since Bob came, so neither was active later and the one already there
    // stays.
    Arrive(sameTick, "Bob");
    ShowCertificate(sameTick, "y");
    EXPECT_FALSE(sameTick.IsConnected());
    ASSERT_TRUE(bob.Client().IsInWorld());

    // This machine's own player drives out the stranger that came first, in the same tick too.
    StandInPlayer local;
    local.LogIn("Bob");
    EXPECT_FALSE(bob.IsConnected());
    EXPECT_EQ(ReasonOf(bob), GoodbyeReason::kDuplicateKey);
    EXPECT_TRUE(local.Client().IsInWorld());
}

TEST_F(LoginCertificates, ACertificateThatOnlyItsProgramVouchesForGivesNoMedals) {
    host.Start("");
    StandInPlayer ann("127.0.0.2");
    Arrive(ann);
    ShowCertificate(ann, "x;medals=me.game%3dChampion");
    ASSERT_TRUE(ann.Client().IsInWorld());
    EXPECT_EQ(ann.Client().medalsText, "");

    // Nor do those kept for a guest's name go to another that takes that name.
    std::string name;
    {
        StandInPlayer guest("10.0.0.1");
        guest.PresentIdentity(KeyData::Guest().GetBody());
        name = guest.Client().keyText;
    }
    ASSERT_TRUE(SetUserConfig(ToCkey(name) + ".0", "pwd=02a1b2c3d4e5f60718;medals=me.game%3dChampion",
                              ConfigSetEnum::kServerAuth));
    StandInPlayer another("10.0.0.2");
    another.PresentIdentity(KeyData::Guest().GetBody());
    // The test tells something only if the second guest really gets the first one's name, so this
    // is asserted.
    ASSERT_EQ(another.Client().keyText, name);
    EXPECT_EQ(another.Client().medalsText, "");
}

TEST_F(LoginCertificates, ACertificateOutOfTurnIsReportedAndIgnored) {
    host.Start("");
    StandInPlayer ann;
    ann.LogIn("Ann");
    ShowNumber(ann, 1);
    EXPECT_THAT(TakeLog(), HasSubstr("Unexpected certificate (2)"));
    EXPECT_TRUE(ann.Client().IsInWorld());
}

TEST_F(LoginCertificates, TheHubsBanIsShownBeforeGoodbyeTen) {
    hub.PointSettingsHere();
    // The part before the semicolon says whose ban it is and the part after it is the reason,
    // which is all that the player is shown.
    hub.SetReply(HubMsg::kUserCheck, hub_status::kRefused, "Banned by hub;cheating");
    host.Start("");
    StandInPlayer ann("10.0.0.1");
    Arrive(ann);
    ShowNumber(ann, 77);
    ASSERT_TRUE(Leaves(ann));
    EXPECT_EQ(ReasonOf(ann), GoodbyeReason::kAccessDenied);
    EXPECT_EQ(ann.Last<to_client::SessionText>().value, "The ORVAK hub reports: cheating\n");
}

TEST_F(LoginCertificates, AHostBanThatTheHostDoesNotConfirmIsCheckedOnceMore) {
    hub.PointSettingsHere();
    // The hub names a ban by the host, though this host has set none. The world does not take that
    // on trust but sends the player through its own access check again.
    hub.SetReply(HubMsg::kUserCheck, hub_status::kRefused, "Banned by host;someone");
    host.Start("");
    StandInPlayer ann("10.0.0.1");
    Arrive(ann);
    ShowNumber(ann, 77);
    // Back through the access check, which asks for the certificate again.
    ASSERT_TRUE(PumpUntil([&] { return ann.Received<to_client::CertificateRequest>().size() == 2; }));
    // The flag marks that the second look has been used up. The hub's next answer is the same, and
    // this time it ends in a goodbye instead of another round.
    EXPECT_TRUE(ann.Client().recheckedHostBan);
    ShowNumber(ann, 77);
    ASSERT_TRUE(Leaves(ann));
    EXPECT_EQ(ReasonOf(ann), GoodbyeReason::kAccessDenied);
}

TEST_F(LoginCertificates, ABrowserIsNamedByTheHubOrAsTheGuestOfItsAddress) {
    hub.PointSettingsHere();
    hub.AddCertificate("ADACERT", "Ada;gender=female;medals=tester.game%3dFirst");
    hub.AddCertificate("GUESTCERT", "Guest;gender=female");
    host.Start("");
    const auto showInBrowser = ShowInBrowser;
    StandInPlayer ada("10.0.0.9"), guest("10.0.0.9"), stranger("10.0.0.8");
    // The name given on arrival does not matter for a browser: Somebody becomes Ada because the
    // hub says so.
    Arrive(ada, "Somebody");
    showInBrowser(ada, "ADACERT");
    ASSERT_TRUE(PumpUntil([&] { return ada.Client().IsInWorld(); }));
    EXPECT_EQ(ada.Client().keyText, "Ada");
    EXPECT_EQ(ada.Client().gender, Gender::kFemale);
    EXPECT_EQ(ada.Client().medalsText, "tester.game=First");
    // For a browser the first field is the player's name, and the entry is filed under @web and
    // not .0, apart from the one for a certificate number.
    EXPECT_THAT(GetConfig("ada@web", "", ConfigSetEnum::kServerAuth), StartsWith("pwd=Ada;ctime="));

    Arrive(guest, "Other");
    showInBrowser(guest, "GUESTCERT");
    ASSERT_TRUE(PumpUntil([&] { return guest.Client().IsInWorld(); }));
    // The number is a checksum over "Guest-W" and then the address. The address has eight
    // characters, so a length of nine takes in the terminating zero as well; with eight the number
    // would differ.
    const uint32_t id = Crc32Update(Crc32Update(kCrc32Start, "Guest-W"), std::string_view("10.0.0.9", 9));
    EXPECT_EQ(guest.Client().keyText, "Guest-W" + std::to_string(id));
    // The certificate says female, but a guest does not take its gender from it.
    EXPECT_EQ(guest.Client().gender, Gender::kNeuter);

    Arrive(stranger, "Bob");
    showInBrowser(stranger, "FORGED");
    ASSERT_TRUE(Leaves(stranger));
    EXPECT_EQ(ReasonOf(stranger), GoodbyeReason::kNoCertificate);
}

TEST_F(LoginCertificates, APlayingBrowsersCertificateIsCheckedAgainUntilTheHubRefusesOrFallsSilent) {
    hub.PointSettingsHere();
    hub.AddCertificate("ADACERT", "Ada");
    host.Start("");
    StandInPlayer ada("10.0.0.9");
    Arrive(ada, "Somebody");
    ShowInBrowser(ada, "ADACERT");
    ASSERT_TRUE(PumpUntil([&] { return ada.Client().IsLoggedIn(); }));
    // The login itself asked the hub, so later checks are counted from here.
    const size_t firstChecks = hub.CountRequests(HubMsg::kLoginCertificate);

    // The clock is handed in and stands still between steps, so the times below can be compared
    // exactly.
    int64_t now = 100000;
    const auto clock = [&] { return now; };
    const auto checks = [&] { return hub.CountRequests(HubMsg::kLoginCertificate) - firstChecks; };
    // The question waits for other traffic, and after a while is sent on its own.
    server::RecheckBrowserCertificates(clock);
    EXPECT_EQ(ada.Client().recheckAskedAt, now);
    now += 150;
    server::RecheckBrowserCertificates(clock);
    ASSERT_TRUE(PumpUntil([&] { return ada.Client().recheckAnsweredAt == now; }));
    EXPECT_EQ(checks(), 1u);

    now += 300;  // too soon to ask again
    server::RecheckBrowserCertificates(clock);
    // The question went out at 100150 and it is now 100450, so the time of asking still reads
    // 100150. At 100600, 450 seconds after the answer, a new one is due.
    EXPECT_EQ(ada.Client().recheckAskedAt, now - 300);
    now += 150;
    // Set before the second question is asked at 100600 and sent at 100750, so only that one meets
    // the refusal.
    hub.SetReply(HubMsg::kLoginCertificate, hub_status::kRefused, "");
    server::RecheckBrowserCertificates(clock);
    EXPECT_EQ(ada.Client().recheckAskedAt, now);
    now += 150;
    server::RecheckBrowserCertificates(clock);
    ASSERT_TRUE(Leaves(ada));
    EXPECT_EQ(ReasonOf(ada), GoodbyeReason::kDied);
    EXPECT_EQ(checks(), 2u);
}

TEST_F(LoginCertificates, ABrowserWhoseRecheckTheHubLeavesUnansweredIsDroppedAfterAQuarterOfAnHour) {
    hub.PointSettingsHere();
    hub.AddCertificate("BEACERT", "Bea");
    host.Start("");
    StandInPlayer bea("10.0.0.8");
    Arrive(bea, "Somebody");
    ShowInBrowser(bea, "BEACERT");
    ASSERT_TRUE(PumpUntil([&] { return bea.Client().IsLoggedIn(); }));
    // Withheld only now, because the login needs an answer to the same kind of message.
    hub.Withhold(HubMsg::kLoginCertificate);

    int64_t now = 100000;
    const auto clock = [&] { return now; };
    server::RecheckBrowserCertificates(clock);
    // At 100899 Bea is still connected with the question to the hub open; one second later, 900
    // after the first call, she is dropped.
    now += 899;
    server::RecheckBrowserCertificates(clock);
    EXPECT_TRUE(bea.IsConnected());
    EXPECT_TRUE(server::IsHubBusy());
    now += 1;
    server::RecheckBrowserCertificates(clock);
    ASSERT_TRUE(Leaves(bea));
    EXPECT_EQ(ReasonOf(bea), GoodbyeReason::kTimedOut);
}

}  // namespace
}  // namespace orvak::test
