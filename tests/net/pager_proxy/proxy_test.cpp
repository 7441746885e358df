/*
 * Tests the pager proxy at two levels: the message encoders and decoders by themselves, then a
 * whole link against a local port that plays the pager. In the link tests a recording host
 * collects the texts and replies that the proxy reports, while a recording subclass of the proxy
 * collects its guest fallbacks and logins. Both ends run on one loop in the test's own thread, so
 * a test must pump before it can see what crossed the link.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "net/pager_proxy/proxy_host.h"
#include "net/pager_proxy/proxy_messages.h"
#include "net/pager_proxy/proxy_pager_cclient.h"
#include "support/fresh_user.h"
#include "support/recording_link.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"

namespace orvak {
namespace {

using testing::ElementsAre;

TEST(ProxyMessages, EachDecoderReadsWhatItsEncoderWrote) {
    // The texts t1 to t8 all differ, so a decoder that swaps two of them fails the comparison.
    const LocationReport report{"t1", "t2", "t3", "t4", "t5", "t6", 1, 2, 3, 4, 5, "t7", 6, 2, 9, "t8", 10, 11, 1};
    LocationReport read;
    DecodeLocationReport(EncodeLocationReport(report), read);
    EXPECT_EQ(read, report);

    const HubExchangeRequest request{7, "a", "b", 2, "c", "d"};
    EXPECT_EQ(DecodeHubExchangeRequest(EncodeHubExchangeRequest(ProxyMsg::kMedalAction, request)), request);
    const HubExchangeAnswer answer{7, 1, 4, "text"};
    EXPECT_EQ(DecodeHubExchangeAnswer(EncodeHubExchangeAnswer(ProxyMsg::kHubInfoExchange, answer)), answer);
    // A failed answer, status -1, comes back without a text, which is not the same as an empty
    // one.
    const HubExchangeAnswer failed{8, -1, 0, std::nullopt};
    EXPECT_EQ(DecodeHubExchangeAnswer(EncodeHubExchangeAnswer(ProxyMsg::kMedalAction, failed)), failed);

    EXPECT_EQ(DecodeTextRequest(EncodeTextRequest({"x", "y", 3})), (ProxyTextRequest{"x", "y", 3}));
    EXPECT_EQ(DecodeFriendCheckRequest(EncodeFriendCheckRequest({"k", 5, "t"})), (FriendCheckRequest{"k", 5, "t"}));
    EXPECT_EQ(DecodeFriendCheckAnswer(EncodeFriendCheckAnswer({"k", true})), (FriendCheckAnswer{"k", true}));
    EXPECT_EQ(DecodeUIAction(EncodeUIAction({1, 2, "t"})), (UIAction{1, 2, "t"}));
    EXPECT_EQ(DecodePagerLogin(EncodePagerLogin({"ada", "pw", 2})), (PagerLogin{"ada", "pw", 2}));
    EXPECT_EQ(DecodePagerStatus(EncodePagerStatus({1, 1, 6000})), (PagerStatus{1, 1, 6000}));
    EXPECT_EQ(DecodeHubText(EncodeHubText({"n", 1})), (ProxyHubText{"n", 1}));
    EXPECT_EQ(DecodeNumber(EncodeNumber(ProxyMsg::kWorldOpen, 9)), 9u);
    EXPECT_EQ(DecodeByte(EncodeByte(ProxyMsg::kHubState, 1)), 1);
    EXPECT_EQ(DecodeText(EncodeText(ProxyMsg::kUserLeft, "bo")), "bo");
}

TEST(ProxyMessages, AShortReportKeepsItsTailAndOutOfRangeValues) {
    LocationReport kept;
    kept.n4 = 40;
    kept.n5 = 1;
    kept.n6 = 2;
    kept.n7 = 70;
    NetMsg shortReport = EncodeLocationReport({});
    // The default report has empty texts, so this cut falls before `n4` and `n7`. The decoder must
    // leave the 40 and 70 already in `kept` rather than reset them to zero.
    ASSERT_TRUE(shortReport.Resize(6 + 2 + 12 + 1));
    DecodeLocationReport(shortReport, kept);
    EXPECT_EQ(kept.n4, 40u);
    EXPECT_EQ(kept.n7, 70u);

    LocationReport wild;
    wild.n5 = 3;
    wild.n6 = 10;
    // The encoder passes 3 and 10 on as they are. It is the decoder that refuses them, so `kept`
    // still holds the 1 and 2 set at the start.
    DecodeLocationReport(EncodeLocationReport(wild), kept);
    EXPECT_EQ(kept.n5, 1u);
    EXPECT_EQ(kept.n6, 2u);

    NetMsg answer(ProxyMsg::kHubInfoExchange);
    answer.PutLong(3);
    answer.PutByte(0);
    answer.PutByte(0);
    // Comparing an optional with "" succeeds only if it holds a value, so status 0 must give an
    // empty text and not a missing one.
    EXPECT_EQ(DecodeHubExchangeAnswer(answer).text, "");
}

/// A server facade as the proxy link sees it.
class RecordingHost : public PagerProxyHost {
public:
    RecordingHost() { SetPagerProxyHost(this); }
    // Clears the registration whichever host holds it, so keep one host alive at a time, and
    // declare it before the proxy so that it outlives it.
    ~RecordingHost() override { SetPagerProxyHost(nullptr); }

    void PagerStatusText(std::string_view text) override { texts.emplace_back(text); }
    bool AllowGuestLogin() override { return true; }
    void ShowSysDialog() override {}
    void CompleteFriendCheck(std::string_view, bool) override {}
    void UIAction(uint32_t, uint32_t, std::optional<std::string_view>) override {}
    void CompleteHubReplyWait(uint32_t id, int8_t status, std::optional<std::string_view> text) override {
        replies.push_back(std::to_string(id) + " " + std::to_string(status) + " " +
                          std::string(text.value_or("<none>")));
    }
    void CompleteHubDataReplyWait(uint32_t, int8_t, std::optional<std::string_view>) override {}

    std::vector<std::string> texts;
    std::vector<std::string> replies;
};

class RecordingProxy : public ProxyPagerCClient {
public:
    int guestCalls = 0;
    std::vector<std::string> keys;
    bool guestAllowed = true;

protected:
    bool GuestFallback() override {
        ++guestCalls;
        return guestAllowed;
    }
    void KeyFromPager(std::string_view key, std::string_view password, uint8_t level) override {
        keys.push_back(std::string(key) + "/" + std::string(password) + "/" + std::to_string(level));
    }
};

TEST(ProxyLink, WithNoPagerAnInteractiveLinkFallsBackToGuest) {
    test::FreshUser user;
    RecordingHost host;
    RecordingProxy proxy;
    // No port is set and no loop turn follows, so both texts and both fallbacks must have come
    // before this call returns.
    proxy.ConnectToPager(true);
    EXPECT_THAT(host.texts, ElementsAre("Logging in...", "\nORVAK pager is offline. Connecting as Guest.\n"));
    EXPECT_EQ(proxy.guestCalls, 2);
    EXPECT_FALSE(proxy.IsConnecting());
}

TEST(ProxyLink, AStalePortIsNamedAndForgotten) {
    test::FreshUser user;
    RecordingHost host;
    uint16_t stale = 0;
    {
        // Lives only within this block, so the number kept in `stale` is a real port on which
        // nobody listens any more.
        test::LinkPort<> closed;
        stale = closed.Port();
    }
    SetUserConfig(proxy_setting::kPort, std::to_string(stale), ConfigSetEnum::kPager);
    WriteConfig();
    RecordingProxy proxy;
    proxy.ConnectToPager(true);
    ASSERT_TRUE(test::PumpUntil([&] { return proxy.guestCalls > 0; }));
    EXPECT_THAT(host.texts, ElementsAre("Logging in...",
                                        "\nORVAK pager cannot be contacted on port " + std::to_string(stale) + ".\n"));
    // Refreshed first, so that the check looks at the stored settings and not at what the proxy
    // left in memory.
    RefreshConfig(ConfigSetEnum::kPager, true);
    EXPECT_EQ(Config::Instance().Get(proxy_setting::kPort, ConfigSetEnum::kPager, ConfigLevel::kUser), nullptr);
}

TEST(ProxyLink, GreetsThePagerAndTakesItsLogin) {
    test::FreshUser user;
    RecordingHost host;
    test::LinkPort<> pager;
    SetUserConfig(proxy_setting::kPort, std::to_string(pager.Port()), ConfigSetEnum::kPager);
    RecordingProxy proxy;
    proxy.ConnectToPager(true);
    test::RecordingLink& far = pager.NextLink();
    ASSERT_TRUE(test::PumpUntil([&] { return !far.messages.empty(); }));
    EXPECT_EQ(far.messages[0].first, static_cast<uint16_t>(ProxyMsg::kHandshake));

    far.SendMsg(EncodePagerLogin({"Ada", "form", 2}));
    far.SendMsg(EncodeHubExchangeAnswer(ProxyMsg::kHubInfoExchange, {5, -1, 0, "ignored"}));
    ASSERT_TRUE(test::PumpUntil([&] { return !host.replies.empty(); }));
    EXPECT_THAT(proxy.keys, ElementsAre("Ada/form/2"));
    EXPECT_THAT(host.texts, ElementsAre("Logging in...", "connected\n", "Logged in as Ada.\n"));
    EXPECT_THAT(host.replies, ElementsAre("5 -1 <none>"));
    EXPECT_TRUE(proxy.SendWorldOpen(4));
    // Two messages in all, the handshake and this one: the proxy sends nothing in answer to the
    // login.
    ASSERT_TRUE(test::PumpUntil([&] { return far.messages.size() == 2; }));
    EXPECT_EQ(far.messages[1].first, static_cast<uint16_t>(ProxyMsg::kWorldOpen));
}

}  // namespace
}  // namespace orvak
