#include <gmock/gmock.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "net/hub/hub_settings.h"
#include "net/hub/non_interactive_hub_client.h"
#include "net/links/frame_format.h"
#include "net/links/socket_lib.h"
#include "net/pager_proxy/proxy_messages.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "platform/files/file_system.h"
#include "support/debug_recorder.h"
#include "support/fresh_user.h"
#include "support/recording_link.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SessionLink : public NonInteractiveHubClient {
public:
    void Prompt(std::string_view text, std::string_view, std::span<const std::string>, uint16_t,
                ClassyCallback*) override {
        prompts.emplace_back(text);
    }
    void HubMessage(std::string_view s1, std::string_view, std::string_view, int64_t number) override {
        // Keeps the number beside the first text, so that a missing number, 0, can be told from
        // 0xFFFFFFFF, which arrives as -1.
        messages.push_back(std::string(s1) + " " + std::to_string(number));
    }
    void PagerStatus(uint32_t open, std::string_view text) override {
        statuses.push_back(std::to_string(open) + " " + std::string(text));
    }

    std::vector<std::string> prompts;
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
};

struct Replies {
    HubReplyCallback Collect() {
        return [this](int8_t status, std::string_view text) {
            got.push_back(std::to_string(status) + " " + std::string(text));
        };
    }
    std::vector<std::string> got;
};

/// Points the hub links at a port of the test's own.
void PointAt(uint16_t port) {
    SetUserConfig(hub_link_setting::kHubHost, kLocalHostAddress, ConfigSetEnum::kOrvak);
    QueryParams known;
    // An address is a parameter name with an empty value. Without a host of its own it is a colon
    // and the port: 5000 gives ":5000".
    known.SetParam(":" + std::to_string(port), std::string_view());
    SetUserConfig(hub_setting::kKnownAddresses, known.GetUrlParamStr(), ConfigSetEnum::kOrvak);
    WriteConfig();
}

NetMsg Hello(int32_t distance, uint32_t hubTime) {
    NetMsg hello(HubMsg::kHello);
    hello.PutLong(2);
    // Goes out as an unsigned 32-bit value: -3 becomes 0xFFFFFFFD, and the reader has to take it
    // as signed again.
    hello.PutLong(static_cast<uint32_t>(distance));
    hello.PutLong(0);
    hello.PutLong(0x1234);
    hello.PutLong(hubTime);
    return hello;
}

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

std::string Frame(const NetMsg& message) {
    ByteQueue out;
    AppendFrame(out, message.type, message.Body());
    return std::string(AsText(out.Bytes()));
}

class RawHubTest : public testing::Test {
protected:
    // The members are built before this body runs, so the fresh user is in place and the port is
    // open when the settings are written.
    RawHubTest() { PointAt(port.Port()); }

    /// Connects the link with a request, and greets it as the hub would.
    test::RecordingLink& Greet(SessionLink& link, const NetMsg& hello) {
        // The link connects because it has something to send. The tests here never answer this
        // ping, so its callback reports -1 once the link closes, and they wait for that as the
        // sign of the close.
        link.Ping(replies.Collect());
        test::RecordingLink& hub = port.NextLink();
        hub.SendMsg(hello);
        return hub;
    }

    test::FreshUser user;
    test::LinkPort<> port;
    Replies replies;
};

TEST_F(RawHubTest, AHubTooFarFromOurVersionIsLeft) {
    // Three off is too far in either direction, while the distance of 2 used after the loop is
    // accepted.
    for (const int32_t distance : {-3, 3}) {
        test::DebugRecorder debug;
        SessionLink link;
        Greet(link, Hello(distance, Now()));
        ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 1; }));
        EXPECT_THAT(debug.Take(), HasSubstr("Your version of ORVAK is too far out of date!  (Get the latest"));
        replies.got.clear();
    }
    SessionLink link;
    // The hub's clock is two days, 2 * 86400 seconds, behind ours, which brings the warning; the
    // next test shows that one day does not.
    test::RecordingLink& hub = Greet(link, Hello(2, Now() - 2 * 86400));
    ASSERT_TRUE(test::PumpUntil([&] { return hub.messages.size() >= 3; }));
    EXPECT_EQ(hub.messages[0].first, static_cast<uint16_t>(HubMsg::kVersionQueryAlso));
    // The length is passed because the body contains zero bytes, and a string built from the bare
    // literal would stop at the first.
    EXPECT_EQ(hub.messages[0].second, std::string("\x02\0\x01\0\x03\x02\x4D\x06\0", 9));
    EXPECT_EQ(hub.messages[1].first, static_cast<uint16_t>(HubMsg::kAnonymous));
    EXPECT_THAT(link.prompts,
                ElementsAre("WARNING: your system clock is 2 days off!  This may interfere with user authentication."));
}

TEST_F(RawHubTest, OptionalFieldsTakeTheirDefaults) {
    SessionLink link;
    test::RecordingLink& hub = Greet(link, Hello(0, Now() - 86400));
    // Finding no prompts means something only after the hello has been handled, and the messages
    // that follow it show that it has.
    ASSERT_TRUE(test::PumpUntil([&] { return hub.messages.size() >= 3; }));
    EXPECT_THAT(link.prompts, IsEmpty()) << "a day off is no warning";
    NetMsg absent(HubMsg::kHubMessage);
    for (const char* text : {"a", "b", "c"}) absent.PutString(text);
    // The same three texts plus a number. Read as signed it is -1, while the message without it
    // gives 0.
    NetMsg negative = absent;
    negative.PutLong(0xFFFFFFFF);
    hub.SendMsg(absent);
    hub.SendMsg(negative);
    // Without its byte this query gets no answer. It goes out before the one that has the byte, so
    // the single answer counted at the end belongs to the second query.
    hub.SendMsg(NetMsg(HubMsg::kVersionQuery));
    NetMsg wanted(HubMsg::kVersionQuery);
    wanted.PutByte(1);
    hub.SendMsg(wanted);
    const auto answers = [&hub] {
        return std::ranges::count(hub.messages, static_cast<uint16_t>(HubMsg::kVersionQuery),
                                  &test::RecordingLink::Received::first);
    };
    ASSERT_TRUE(test::PumpUntil([&] { return link.messages.size() == 2 && answers() == 1; }));
    EXPECT_THAT(link.messages, ElementsAre("a 0", "a -1"));
}

TEST_F(RawHubTest, AMessageCutShortClosesTheLinkUnread) {
    SessionLink link;
    test::RecordingLink& hub = Greet(link, Hello(0, Now()));
    ASSERT_TRUE(test::PumpUntil([&] { return hub.messages.size() >= 3; }));
    NetMsg cut(HubMsg::kHubMessage);
    for (const char* text : {"a", "b"}) cut.PutString(text);
    hub.SendMsg(cut);
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 1; }));
    EXPECT_THAT(replies.got, ElementsAre("-1 ")) << "the ping waiting at the head learns that the link went";
    EXPECT_THAT(link.messages, IsEmpty()) << "nothing of a message that ends before its fields is acted on";
}

class HubSessionTest : public testing::Test {
protected:
    void SetUp() override { hub.PointSettingsHere(); }

    test::FreshUser user;
    test::StandInHub hub;
};

TEST_F(HubSessionTest, AStaleLastAddressIsDroppedAndTheKnownOnesTried) {
    uint16_t dead = 0;
    {
        // Opening a port and closing it again gives a number at which nobody should be listening.
        test::LinkPort<> closed;
        dead = closed.Port();
    }
    SetUserConfig(hub_setting::kLastAddress, ":" + std::to_string(dead), ConfigSetEnum::kOrvak);
    // Dated now, so that the address is not passed over for its age.
    SetUserConfig(hub_setting::kLastAddressTime, std::to_string(Now()), ConfigSetEnum::kOrvak);
    WriteConfig();
    SessionLink link;
    Replies replies;
    hub.SetReply(HubMsg::kPing, 1, "pong");
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return !replies.got.empty(); }));
    EXPECT_THAT(replies.got, ElementsAre("1 pong"));
    EXPECT_EQ(GetConfig(hub_setting::kLastAddress, "", ConfigSetEnum::kOrvak), ":" + std::to_string(hub.Port()));
}

TEST_F(HubSessionTest, WhenTheKnownAddressesRunOutThePortListIsFetched) {
    uint16_t dead = 0;
    {
        test::LinkPort<> closed;
        dead = closed.Port();
    }
    uint16_t webPort = 0;
    const SocketId web = SocketLib::Instance().OpenServerSocket(webPort, kLocalHostAddress);
    SetUserConfig(hub_link_setting::kWebHost, "127.0.0.1:" + std::to_string(webPort), ConfigSetEnum::kOrvak);
    QueryParams known;
    known.SetParam(":" + std::to_string(dead), std::string_view());
    SetUserConfig(hub_setting::kKnownAddresses, known.GetUrlParamStr(), ConfigSetEnum::kOrvak);
    WriteConfig();

    SessionLink link;
    Replies replies;
    hub.SetReply(HubMsg::kPing, 1, "pong");
    link.Ping(replies.Collect());
    // The test plays the web host by hand: it takes the link's connection and reads the request up
    // to the blank line before it answers.
    test::WirePeer webHost = test::WirePeer::AcceptFrom(web);
    EXPECT_THAT(webHost.ReceiveUntil("\r\n\r\n"), testing::StartsWith("GET /HubPorts HTTP/1.1\r\n"));
    ASSERT_TRUE(test::PumpUntil([&] { return !replies.got.empty(); }));
    EXPECT_THAT(replies.got, ElementsAre("-1 ")) << "the request that found no hub fails";

    // The spaces, the semicolon and the line end must be stripped: the stored setting has the bare
    // address, its colon escaped as %3a.
    const std::string list = "  :" + std::to_string(hub.Port()) + " ;\n";
    webHost.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\n\r\n" + list);
    // No new request has been made at this point; the arrival of the list makes the link try
    // again.
    ASSERT_TRUE(test::PumpUntil([&] { return link.IsConnected(); }));
    EXPECT_EQ(GetConfig(hub_setting::kKnownAddresses, "", ConfigSetEnum::kOrvak), "%3a" + std::to_string(hub.Port()));
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 2; }));
    EXPECT_EQ(replies.got[1], "1 pong");
    SocketLib::Instance().CloseSocket(web);
}

TEST_F(HubSessionTest, ThePagerListenerIsRegisteredAndOnlyTheHubMayChangeLists) {
    test::HubAccount ada;
    ada.name = "Ada";
    ada.password = "lovelace";
    ada.userId = 5;
    hub.AddAccount(ada);
    SessionLink link;
    SetUserConfig(pager_setting::kPort, "any", ConfigSetEnum::kPager);
    WriteConfig();
    // No login request is made: a user id and the matching key are enough for the session to open,
    // and the registration reaches the hub under user 5.
    link.SetLogin(5, test::StandInHub::SessionKeyFor("lovelace", 2), 0, "Ada", "", 0, "");
    link.SetPagerReporting(true);
    ASSERT_TRUE(test::PumpUntil([&] { return !link.statuses.empty(); }));
    EXPECT_THAT(link.statuses, ElementsAre("1 Pager registered."));
    const uint16_t port = link.GetPagerPort();
    ASSERT_NE(port, 0);
    const auto registration = std::ranges::find(hub.Requests(), HubMsg::kPagerRegistration, &test::SeenRequest::type);
    ASSERT_NE(registration, hub.Requests().end());
    EXPECT_EQ(registration->userId, 5);
    NetMsgReader body(registration->message);
    EXPECT_EQ(body.GetByte(), 1);
    EXPECT_EQ(body.GetLong(), port);

    NetMsg live(HubMsg::kLiveUpdate);
    live.PutString("");
    live.PutString("foe: Bo\n");
    NetMsg page(HubMsg::kHubMessage);
    for (const char* text : {"from afar", "", ""}) page.PutString(text);
    test::WirePeer stranger(port, "127.0.0.2");
    stranger.Send(Frame(page));
    ASSERT_TRUE(test::PumpUntil([&] { return link.messages.size() == 1; }));
    // A plain message was taken from the stranger, but one that would change the lists is not: the
    // link closes the connection and the foe list stays empty. Both still count as pager messages,
    // hence 2.
    stranger.Send(Frame(live));
    EXPECT_EQ(stranger.ReceiveToEnd(), "");
    EXPECT_TRUE(link.Lists().Foes().IsEmpty());
    EXPECT_EQ(link.PagerMessageCount(), 2u);
}

TEST_F(HubSessionTest, TurningThePagerOffBeforeTheSessionAnswersAtHome) {
    SessionLink link;
    link.SetPagerListener(1, 3);
    ASSERT_EQ(link.Requests().Size(), 1u);
    // The registration is still waiting, so turning the listener off takes it out of the queue and
    // reports the status within the call. The test pumps nothing, so no answer from the hub can be
    // involved.
    link.SetPagerListener(0, 3);
    EXPECT_EQ(link.Requests().Size(), 0u);
    EXPECT_THAT(link.statuses, ElementsAre("0 "));
    EXPECT_EQ(link.GetPagerPort(), 0);
}

TEST_F(HubSessionTest, HubRecordsAreCachedAndTheirUseNoted) {
    SessionLink link;
    const uint32_t now = Now();
    const auto cached = [&](uint32_t age) { return "hubpath=Ada.Game&id=4&atime=" + std::to_string(now - age); };
    Replies replies;
    // The last use is noted anew when the old note is about an hour old: 3590 seconds leaves the
    // record as it was, 3610 gets a new atime.
    SetUserConfig("Ada.Game", cached(3590), ConfigSetEnum::kHub);
    link.GetHubInfo("Ada.Game", std::nullopt, false, replies.Collect());
    EXPECT_EQ(GetConfig("Ada.Game", "", ConfigSetEnum::kHub), cached(3590));
    SetUserConfig("Ada.Game", cached(3610), ConfigSetEnum::kHub);
    link.GetHubInfo("Ada.Game", std::nullopt, false, replies.Collect());
    QueryParams rewritten;
    rewritten.ParseParamStr(GetConfig("Ada.Game", "", ConfigSetEnum::kHub));
    EXPECT_LE(now - rewritten.GetULongParam("atime"), 2u);
    // Status 2 marks an answer from the cache, given within the call. It is the record as it was
    // read, so the second still has its old atime.
    EXPECT_THAT(replies.got, ElementsAre("2 " + cached(3590), "2 " + cached(3610)));

    hub.SetHubRecord("Ada.Game", "hubpath=Ada.Game&id=4&title=new");
    // With true the hub is asked although the cache has the record, and its answer, with status 1,
    // replaces the cached one.
    link.GetHubInfo("Ada.Game", std::nullopt, true, replies.Collect());
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 3; }));
    EXPECT_EQ(replies.got[2], "1 hubpath=Ada.Game&id=4&title=new");
    EXPECT_EQ(GetConfig("Ada.Game", "", ConfigSetEnum::kHub), "hubpath=Ada.Game&id=4&title=new");

    // A newer hub refreshes the cache on the next connection, and keeps each record's last use.
    ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0 && link.State() == LinkState::kClosed; }));
    // Puts back a last use of 100 seconds ago, which the refresh has to carry over to the record
    // the hub sends.
    SetUserConfig("Ada.Game", cached(100), ConfigSetEnum::kHub);
    hub.SetHubRecord("Ada.Game", "hubpath=Ada.Game&id=4&title=newer");
    hub.SetHubDataTime(now);
    link.Ping(replies.Collect());
    ASSERT_TRUE(test::PumpUntil(
        [&] { return hub.CountRequests(HubMsg::kHubInfoRefresh) == 1 && link.Requests().Size() == 0; }));
    EXPECT_EQ(GetConfig("Ada.Game", "", ConfigSetEnum::kHub),
              "hubpath=Ada.Game&id=4&title=newer&atime=" + std::to_string(now - 100));
    EXPECT_EQ(GetConfig(hub_link_setting::kHubDataTime, "", ConfigSetEnum::kOrvak), std::to_string(now));
}

TEST_F(HubSessionTest, AHubDataTimePastTheSignedRangeIsRefreshedToOnce) {
    // This lies above 0x7FFFFFFF, so as a signed 32-bit number it would be negative. Handled that
    // way, the stored time could look older than the hub's on each connection and bring a refresh
    // every time.
    constexpr uint32_t kLate = 0x90000000;
    hub.SetHubDataTime(kLate);
    SessionLink link;
    Replies replies;
    for (int connection = 0; connection < 2; ++connection) {
        link.Ping(replies.Collect());
        // Waiting for the close makes the second ping open a connection of its own, whose hello is
        // held against the stored time.
        ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0 && link.State() == LinkState::kClosed; }));
    }
    EXPECT_EQ(GetConfig(hub_link_setting::kHubDataTime, "", ConfigSetEnum::kOrvak), std::to_string(kLate));
    EXPECT_EQ(hub.CountRequests(HubMsg::kHubInfoRefresh), 1u) << "the second connection finds the cache current";
}

TEST_F(HubSessionTest, AWorldIsReportedOnceItHasAnAddressAndOnlyWhenItChanges) {
    SessionLink link;
    link.SetHosting(true);
    WorldStatus status;
    status.statusValue7 = 0;
    status.worldName = "Cellars";
    status.statusValue10 = 2;
    link.SetWorldStatus(status, false);
    EXPECT_EQ(link.Requests().Size(), 0u);
    status.worldUrl = "orvak://127.0.0.1:5000";
    status.worldId = 9;
    link.SetWorldStatus(status, false);
    // An unchanged status is not reported again, so the hub counts one.
    link.SetWorldStatus(status, false);
    ASSERT_TRUE(test::PumpUntil([&] { return link.Requests().Size() == 0; }));
    EXPECT_EQ(hub.CountRequests(HubMsg::kWorldStatus), 1u);
    EXPECT_EQ(hub.CountRequests(HubMsg::kComputerId), 1u) << "a world reported without a login says who runs it";
}

TEST_F(HubSessionTest, AnArchiveArrivesOrIsRedirected) {
    // Archive 42 has data, 0x90000 or 589,824 bytes of it; 43 has a url and no data; 44 is never
    // added. Their replies have status 1, 3 and 0.
    hub.AddArchive(42, {"hubpath=Ada.Game", "v2", std::string(0x90000, 'z')});
    hub.AddArchive(43, {"url=http://elsewhere/game.zip", "v3", std::nullopt});
    SessionLink link;
    Replies replies;
    // Kept by the test because the downloaded file hangs on this record; the other two are needed
    // for their replies alone.
    const RefPtr<NetFile> record = MakeRef<NetFile>(HubMsg::kInstallArchive, 42, 0);
    link.RequestInstallArchive(record, replies.Collect(), nullptr);
    link.RequestInstallArchive(MakeRef<NetFile>(HubMsg::kInstallArchive, 43, 0), replies.Collect(), nullptr);
    link.RequestInstallArchive(MakeRef<NetFile>(HubMsg::kInstallArchive, 44, 0), replies.Collect(), nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return replies.got.size() == 3; }));
    EXPECT_THAT(replies.got, ElementsAre("1 v2", "3 url=http%3a%2f%2felsewhere%2fgame.zip;version_info=v3",
                                         "0 Download aborted.\n"));
    ASSERT_NE(record->file, nullptr);
    // The file was just written, so reading has to start again from the beginning.
    std::rewind(record->file);
    EXPECT_EQ(platform::ReadToEnd(record->file).value_or("").size(), 0x90000u);
}

class ProxiedLink : public SessionLink {
public:
    void UseProxyKey(std::string_view key, std::string_view password, uint8_t level) override {
        proxyKeys.push_back(std::string(key) + "/" + std::string(password) + "/" + std::to_string(level));
    }
    std::vector<std::string> proxyKeys;
};

TEST(HubProxy, ASessionTakesThePagersKeyAndAsksThroughIt) {
    test::FreshUser user;
    test::LinkPort<> pager;
    SetUserConfig(proxy_setting::kPort, std::to_string(pager.Port()), ConfigSetEnum::kPager);
    ProxiedLink link;
    link.ConnectToProxyPager(false);
    test::RecordingLink& far = pager.NextLink();
    // Looked up afresh each time, since the list grows while the loop is pumped and an old
    // iterator may no longer be valid.
    const auto received = [&far](ProxyMsg type) {
        return std::ranges::find(far.messages, static_cast<uint16_t>(type), &test::RecordingLink::Received::first);
    };
    ASSERT_TRUE(test::PumpUntil([&] { return received(ProxyMsg::kHandshake) != far.messages.end(); }));

    far.SendMsg(EncodePagerLogin({"Ada", "form", 2}));
    far.SendMsg(EncodePagerStatus({1, 1, 6001}));
    // The login was sent before the status, so once the status shows, the key has been taken as
    // well.
    ASSERT_TRUE(test::PumpUntil([&] { return link.GetPagerStatusValue() == 1; }));
    EXPECT_THAT(link.proxyKeys, ElementsAre("Ada/form/2"));
    EXPECT_EQ(link.IsPagerOpen(), 1u);

    EXPECT_TRUE(link.HubInfoExchange(false, 7, "Ada.Game", "pw", 0, "ada", "score"));
    link.SetHosting(true);
    WorldStatus status;
    status.statusValue7 = 0;
    status.worldUrl = "orvak://127.0.0.1:5000";
    status.worldId = 9;
    link.SetWorldStatus(status, false);
    // The exchange was asked for first, so it is there too when the location report arrives and
    // needs no wait of its own.
    ASSERT_TRUE(test::PumpUntil([&] { return received(ProxyMsg::kLocationReport) != far.messages.end(); }));
    ASSERT_NE(received(ProxyMsg::kHubInfoExchange), far.messages.end());
    const NetMsg exchange(ProxyMsg::kHubInfoExchange, AsBytes(received(ProxyMsg::kHubInfoExchange)->second));
    EXPECT_EQ(DecodeHubExchangeRequest(exchange), (HubExchangeRequest{7, "Ada.Game", "pw", 0, "ada", "score"}));
    LocationReport report;
    DecodeLocationReport(NetMsg(ProxyMsg::kLocationReport, AsBytes(received(ProxyMsg::kLocationReport)->second)),
                         report);
    EXPECT_EQ(report.t1, "orvak://127.0.0.1:5000");
    EXPECT_EQ(report.n3, 9u);
    EXPECT_EQ(link.Requests().Size(), 0u) << "nothing went to the hub";
}

}  // namespace
}  // namespace orvak
