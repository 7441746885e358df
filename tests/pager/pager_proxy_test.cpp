#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "net/hub/messages/from_hub.h"
#include "net/hub/non_interactive_hub_client.h"
#include "net/keys/key_data.h"
#include "net/keys/key_file.h"
#include "net/links/frame_format.h"
#include "net/pager_proxy/proxy_host.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "pager/recording_pager.h"
#include "platform/processes/child_process.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string Frame(const NetMsg& message) {
    ByteQueue out;
    AppendFrame(out, message.type, message.Body());
    return std::string(AsText(out.Bytes()));
}

/// Tells the copy of this program that plays the second process where the pager listens.
constexpr char kPortVariable[] = "ORVAK_TEST_PAGER_PORT";
constexpr char kPeerTest[] = "PagerProxyPeer.AsksTheHubThroughThePager";
/// Who else there is on every machine.
constexpr uid_t kOtherUser = 65534;

class PeerLink : public NonInteractiveHubClient {
public:
    void UseProxyKey(std::string_view key, std::string_view, uint8_t) override { proxyKey = key; }
    std::string proxyKey;
};

class PeerHost : public PagerProxyHost {
public:
    void PagerStatusText(std::string_view) override {}
    bool AllowGuestLogin() override { return false; }
    void ShowSysDialog() override {}
    void CompleteFriendCheck(std::string_view, bool) override {}
    void UIAction(uint32_t, uint32_t, std::optional<std::string_view>) override {}
    void CompleteHubReplyWait(uint32_t id, int8_t status, std::optional<std::string_view>) override {
        answers.push_back(std::to_string(id) + " " + std::to_string(status));
    }
    void CompleteHubDataReplyWait(uint32_t, int8_t, std::optional<std::string_view>) override {}
    std::vector<std::string> answers;
};

// Runs only as the second process that the next test starts: it finds the pager, takes its key, and stores a score
// through it, without a hub session of its own.
TEST(PagerProxyPeer, AsksTheHubThroughThePager) {
    const char* port = std::getenv(kPortVariable);
    if (!port) GTEST_SKIP() << "the second process of PagerProxy.ASecondProcessReachesTheHubThroughThePager";
    SetUserConfig(proxy_setting::kPort, port, ConfigSetEnum::kPager);
    WriteConfig();
    PeerHost host;
    SetPagerProxyHost(&host);
    PeerLink link;
    link.ConnectToProxyPager(false);
    ASSERT_TRUE(test::PumpUntil([&] { return !link.proxyKey.empty(); }));
    EXPECT_EQ(link.proxyKey, "Ada");
    ASSERT_TRUE(link.HubInfoExchange(false, 7, "Ada.Game", "", 1, "Ada", "score 12"));
    ASSERT_TRUE(test::PumpUntil([&] { return !host.answers.empty(); }));
    EXPECT_THAT(host.answers, ElementsAre("7 1"));
    SetPagerProxyHost(nullptr);
}

TEST(PagerProxy, ASecondProcessReachesTheHubThroughThePager) {
    test::FreshUser user;
    test::StandInHub hub;
    hub.PointSettingsHere();
    hub.AddAccount(test::MakeAccount("Ada", "lovelace", 5));
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate)->AddBlock(hub.FindAccount("Ada")->keyBlock));
    test::RecordingPager pager;
    pager.Init();
    pager.Login("Ada", "lovelace", 0);
    const std::string port = GetConfig(proxy_setting::kPort, "", ConfigSetEnum::kPager);
    ASSERT_NE(ParseU32(port).value, 0u) << "the listener's port is published";

    setenv(kPortVariable, port.c_str(), 1);
    const std::string arguments[] = {"/proc/self/exe", std::string("--gtest_filter=") + kPeerTest};
    const std::optional<uint32_t> child = platform::StartChild(arguments);
    unsetenv(kPortVariable);
    ASSERT_TRUE(child);
    std::optional<platform::EndedChild> ended;
    ASSERT_TRUE(test::PumpUntil([&] { return (ended = platform::CollectChild()).has_value(); }));
    EXPECT_EQ(ended->exitCode, 0u);
    EXPECT_EQ(hub.Score("Ada.Game", "Ada"), "score 12");
    EXPECT_EQ(pager.connectionChanges, 0);
}

TEST(PagerProxy, AProgramThatConnectsLearnsThePasswordOnlyInItsTravelingForm) {
    test::FreshUser user;
    test::StandInHub hub;
    hub.PointSettingsHere();
    hub.AddAccount(test::MakeAccount("Ada", "lovelace", 5));
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate)->AddBlock(hub.FindAccount("Ada")->keyBlock));
    test::RecordingPager pager;
    pager.Init();
    pager.Login("Ada", "lovelace", 0);
    ASSERT_THAT(pager.logins, ElementsAre("1 "));
    const auto port = static_cast<uint16_t>(ParseU32(GetConfig(proxy_setting::kPort, "", ConfigSetEnum::kPager)).value);

    const std::string digest = PwordCrypt("lovelace", PwordCryptLevel::kPlain, PwordCryptLevel::kDigest).value();
    const std::string login = Frame(EncodePagerLogin({"Ada", digest, 2}));
    test::WirePeer stranger(port);
    stranger.Send(Frame(EncodeEmpty(ProxyMsg::kHandshake)));
    const std::string received = stranger.ReceiveUntil(login);
    EXPECT_THAT(received, testing::HasSubstr(login));
    EXPECT_THAT(received, testing::Not(testing::HasSubstr("lovelace")));

    // A key kept in the salted form is handed on in that form, which opens the program's copy of it.
    KeyData key;
    const std::string block = test::KeyBlockFor(test::MakeAccount("Cy", "cy-pass", 6));
    const size_t body = block.find('\n') + 1;
    ASSERT_TRUE(key.Decode(block.substr(body, block.rfind("\nEND") - body)));
    ASSERT_TRUE(key.Unlock("cy-pass", PwordCryptLevel::kPlain) && key.ParseSections());
    key.passwordLevel = PwordCryptLevel::kCrypt;
    key.SetPassword("cy-pass", PwordCryptLevel::kPlain);
    ASSERT_TRUE(OpenKeyFile(KeyFileMode::kChange)->AddBlock("BEGIN KEY Cy\n" + key.Encode() + "\nEND KEY\n"));
    pager.Login("Cy", "cy-pass", 0);
    const std::string crypt = PwordCrypt("cy-pass", PwordCryptLevel::kPlain, PwordCryptLevel::kCrypt).value();
    const std::string saltedLogin = Frame(EncodePagerLogin({"Cy", crypt, 1}));
    EXPECT_THAT(stranger.ReceiveUntil(saltedLogin), testing::HasSubstr(saltedLogin));
}

TEST(PagerProxy, TheHubsNoticeAboutAProgramsExchangeGoesToThatProgram) {
    test::FreshUser user;
    for (const auto& [program, hubType] : {std::pair(ProxyMsg::kHubInfoExchange, HubMsg::kHubInfoExchange),
                                           std::pair(ProxyMsg::kMedalAction, HubMsg::kMedalAction)}) {
        test::StandInHub hub;
        hub.PointSettingsHere();
        hub.AddAccount(test::MakeAccount("Ada", "lovelace", 5));
        ASSERT_TRUE(OpenKeyFile(KeyFileMode::kCreate)->AddBlock(hub.FindAccount("Ada")->keyBlock));
        test::RecordingPager pager;
        pager.Init();
        pager.Login("Ada", "lovelace", 0);
        ASSERT_TRUE(test::PumpUntil([&] { return !pager.statuses.empty(); }));
        const auto port =
            static_cast<uint16_t>(ParseU32(GetConfig(proxy_setting::kPort, "", ConfigSetEnum::kPager)).value);

        // The hub says something about the request while it is still working on it.
        hub.Withhold(hubType);
        test::WirePeer world(port);
        world.Send(Frame(EncodeEmpty(ProxyMsg::kHandshake)) +
                   Frame(EncodeHubExchangeRequest(program, {7, "Ada.Game", "", 1, "Ada", "score 12"})));
        ASSERT_TRUE(test::PumpUntil([&] { return hub.CountRequests(hubType) == 1; }));
        hub.SendToSession(5, EncodeHubMessage(from_hub::HubNotice{"Scores are kept for a week.", 0}), true);
        const std::string notice = Frame(EncodeHubText({"Scores are kept for a week.", 0}));
        EXPECT_THAT(world.ReceiveUntil(notice), testing::HasSubstr(notice));
        EXPECT_THAT(pager.prompts, IsEmpty()) << "the pager's user did not ask";
    }
}

TEST(PagerProxy, TheListenerTakesOnlyHandshakenProgramsOfThisMachine) {
    test::FreshUser user;
    test::RecordingPager pager;
    pager.Init();
    const auto port = static_cast<uint16_t>(ParseU32(GetConfig(proxy_setting::kPort, "", ConfigSetEnum::kPager)).value);
    ASSERT_NE(port, 0);
    {
        // Bound to the loopback address alone, so another address of this machine finds nobody.
        test::WirePeer stranger(port, "127.0.0.2");
        EXPECT_EQ(stranger.ReceiveToEnd(), "");
    }
    if (geteuid() == 0) {
        // The pager's login is its user's alone: another user's program is closed before the handshake.
        test::WirePeer otherUser = test::WirePeer::OfUser(port, kOtherUser);
        otherUser.Send(Frame(EncodeEmpty(ProxyMsg::kHandshake)));
        EXPECT_EQ(otherUser.ReceiveToEnd(), "");
    }
    const std::string text = Frame(EncodeTextRequest({"hello", "Cy", 1}));
    {
        test::WirePeer early(port);
        early.Send(text);
        EXPECT_EQ(early.ReceiveToEnd(), Frame(EncodeEmpty(ProxyMsg::kHandshake)));
        EXPECT_THAT(pager.log, IsEmpty()) << "a message before the handshake closes the link";
    }
    test::WirePeer program(port);
    program.Send(Frame(EncodeEmpty(ProxyMsg::kHandshake)) + text + Frame(EncodeTextRequest({" \n", "Cy", 0})));
    ASSERT_TRUE(test::PumpUntil([&] { return pager.log.size() == 3; }));
    EXPECT_THAT(pager.log, ElementsAre(testing::MatchesRegex("program [0-9]+ Cy: hello"), "show pager",
                                       testing::MatchesRegex("program [0-9]+  \n")));

    pager.BeginShutdown(true);
    EXPECT_EQ(GetConfig(proxy_setting::kPort, "", ConfigSetEnum::kPager), "");
}

}  // namespace
}  // namespace orvak

namespace orvak {
namespace {

TEST(PagerPrograms, ReportsFillTheConnectionsAndTheTableForgetsTheSilent) {
    test::FreshUser user;
    test::RecordingPager pager;
    pager.Init();
    int64_t now = 1000;
    pager.Engine().wallClock = [&now] { return now; };
    const auto port = static_cast<uint16_t>(ParseU32(GetConfig(proxy_setting::kPort, "", ConfigSetEnum::kPager)).value);
    LocationReport report;
    report.t1 = "orvak://127.0.0.1:5000";
    report.t3 = "Cellars";
    report.t7 = "orvak://cellars";
    report.n3 = 7;
    report.n8 = 18;
    test::WirePeer program(port);
    program.Send(Frame(EncodeEmpty(ProxyMsg::kHandshake)) + Frame(EncodeLocationReport(report)) +
                 Frame(EncodeNumber(ProxyMsg::kWorldOpen, 7)) + Frame(EncodeNumber(ProxyMsg::kWorldOpen, 7)));
    ASSERT_TRUE(test::PumpUntil([&] { return pager.Engine().Programs().size() == 1; }));
    test::PumpUntilIdle();
    EXPECT_EQ(pager.Engine().Programs().size(), 1u) << "a program that reports twice keeps one entry";
    EXPECT_EQ(pager.connectionChanges, 1);
    ConnectionContents contents;
    pager.GetConnectionContents(contents);
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_EQ(contents.items[0].worldName, "Cellars");
    EXPECT_EQ(contents.items[0].worldUrl, "orvak://127.0.0.1:5000");
    EXPECT_EQ(contents.items[0].openedUrl, "orvak://cellars");
    EXPECT_EQ(contents.items[0].statusValue18, 18u);

    now += 59;
    pager.Engine().SweepPrograms();
    EXPECT_EQ(pager.Engine().Programs()[0].id, 7u);
    now += 1;
    pager.Engine().SweepPrograms();
    EXPECT_EQ(pager.Engine().Programs()[0].id, 0u) << "silent for a minute";

    program.Send(Frame(EncodeNumber(ProxyMsg::kWorldClosed, 8)));
    ASSERT_TRUE(test::PumpUntil([&] { return pager.connectionChanges == 2; }));
    pager.GetConnectionContents(contents);
    EXPECT_THAT(contents.items, IsEmpty()) << "the program's world went away";
}

}  // namespace
}  // namespace orvak
