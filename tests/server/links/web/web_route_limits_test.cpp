// Browsers that would crowd players out of the world's port: those that ask and never read, and those that open
// connections and never finish a request.

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/event_loop.h"
#include "server/links/web/http_server_link.h"
#include "support/sockets.h"
#include "support/stream_peer.h"
#include "support/test_server.h"
#include "utils/files/locations.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr char kWorld[] = R"(
/client/Command(line)
	mob << "heard [line]"
/mob/Login()
	..()
	src << "Welcome"
)";

constexpr size_t kBigFileSize = size_t{1} << 20;
constexpr std::string_view kBigFile = "slow_readers_big.dat";

class WebRouteLimits : public testing::Test {
protected:
    WebRouteLimits() {
        std::filesystem::create_directories(GetWebFile(""));
        // The file is replaced whole, so that the world serving the folder never reads it half written; it is no
        // script, which the start page would list.
        const std::string path = GetWebFile(kBigFile);
        const std::string written = StrFormat("%s.%d", path.c_str(), static_cast<int>(getpid()));
        const std::string text(kBigFileSize, 'x');
        std::FILE* file = std::fopen(written.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        std::filesystem::rename(written, path);
        server.Start(kWorld, {"-ip 127.0.0.1", "-webclient"}, "0");
        port = static_cast<uint16_t>(server.GetServerPort());
    }
    ~WebRouteLimits() override { server.CloseServer(); }

    bool AdmitsPlayer() const { return test::TerminalPeer(port).Await("Welcome"); }

    test::TestServer server;
    uint16_t port = 0;
};

TEST_F(WebRouteLimits, ABrowserThatAsksAndDoesNotReadHoldsOneReplyAndIsServedWhenItReads) {
    constexpr size_t kRequests = 20;
    test::WirePeer reader(port);
    std::string requests;
    for (size_t request = 0; request < kRequests; ++request) {
        requests += StrCat("GET /res/", kBigFile, " HTTP/1.1\r\n\r\n");
    }
    reader.Send(requests);
    ASSERT_TRUE(test::PumpUntil([] { return HttpServerLink::UnsentInAll() > 0; }));
    EXPECT_TRUE(AdmitsPlayer());
    EXPECT_LE(HttpServerLink::UnsentInAll(), kBigFileSize + 4096) << "the replies after it wait for it to go";
    EXPECT_EQ(HttpServerLink::LinkCountInAll(), 1u);

    // Once it reads, every reply comes, in turn.
    const std::string replies = reader.Receive(kRequests * kBigFileSize);
    EXPECT_GE(replies.size(), kRequests * kBigFileSize);
    EXPECT_FALSE(reader.HasEnded());
}

size_t CountOf(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_F(WebRouteLimits, ABrowserThatPipelinesAndDoesNotReadIsServedWhatItsBuffersHoldAndTheRestAsItReads) {
    // Their replies come to more than its buffers hold, and to less than the system would take for it.
    constexpr size_t kRequests = 10'000;
    constexpr std::string_view kReplyEnd = "</cross-domain-policy>";
    test::WirePeer browser(port);
    std::string requests;
    for (size_t request = 0; request < kRequests; ++request) requests += "GET /crossdomain.xml HTTP/1.1\r\n\r\n";
    browser.Send(requests);
    ASSERT_TRUE(test::PumpUntil([] { return HttpServerLink::UnsentInAll() > 0; }))
        << "a reply waits for the browser to read";
    EXPECT_TRUE(AdmitsPlayer());

    std::string replies = browser.Receive(1);
    const size_t replySize = replies.find(kReplyEnd) + kReplyEnd.size();
    EXPECT_LT(replies.size() / replySize, kRequests / 4) << "served before it read";
    EXPECT_TRUE(test::PumpUntil([&] {
        replies += browser.Receive(0);
        return replies.size() >= kRequests * replySize;
    }));
    EXPECT_EQ(CountOf(replies, kReplyEnd), kRequests);
    EXPECT_FALSE(browser.HasEnded());
}

TEST_F(WebRouteLimits, ConnectionsThatNeverFinishARequestMakeRoomForNewOnesAndForPlayers) {
    std::vector<std::unique_ptr<test::WirePeer>> tricklers;
    for (size_t peer = 0; peer < HttpServerLink::kMostLinksPerAddress + 8; ++peer) {
        tricklers.push_back(std::make_unique<test::WirePeer>(port));
        tricklers.back()->Send("GET / HT");
        test::PumpUntilIdle();
    }
    ASSERT_TRUE(
        test::PumpUntil([] { return HttpServerLink::LinkCountInAll() == HttpServerLink::kMostLinksPerAddress; }));
    EXPECT_TRUE(tricklers.front()->HasEnded()) << "the one longest without a request went first";
    EXPECT_FALSE(tricklers.back()->HasEnded());
    EXPECT_TRUE(AdmitsPlayer());
}

TEST_F(WebRouteLimits, ALinkThatTakesNoMoreRequestsClosesAsSoonAsItsPeerHangsUp) {
    test::WirePeer stranger(port, "127.0.0.2");
    stranger.Send("GET /nothing-of-a-player HTTP/1.1\r\n\r\n");
    EXPECT_THAT(stranger.ReceiveUntil("Internal Server Error"), testing::HasSubstr("500"));
    stranger.Send("GET /more HTTP/1.1\r\n\r\n");
    stranger.EndOutput();

    const platform::MonotonicTime deadline = platform::MonotonicNow() + std::chrono::seconds(5);
    while (HttpServerLink::LinkCountInAll() != 0 && platform::MonotonicNow() < deadline) {
        platform::EventLoop::Main().RunOnce(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(HttpServerLink::LinkCountInAll(), 0u) << "its descriptor is given back at once";
    EXPECT_TRUE(stranger.HasEnded());
}

TEST_F(WebRouteLimits, BrowsersKeepToAQuarterOfTheDescriptorsInAll) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<std::unique_ptr<test::WirePeer>> tricklers;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        for (int peer = 0; peer < 20; ++peer) {
            tricklers.push_back(std::make_unique<test::WirePeer>(port, address));
            tricklers.back()->Send("GET / HT");
            test::PumpUntilIdle();
        }
    }
    EXPECT_TRUE(test::PumpUntil([] { return HttpServerLink::LinkCountInAll() == 50; }));
    EXPECT_TRUE(AdmitsPlayer());
    tricklers.clear();
    setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
}  // namespace orvak::server
