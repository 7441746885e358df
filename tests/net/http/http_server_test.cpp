/*
 * Runs the HTTP server on a loopback port and checks, down to the exact bytes, what raw sockets
 * and curl get back from it. A small site answers by path and notes what reached its handler, so
 * replies can be compared with requests. The tests wait by pumping the event loop, which lets
 * server and peer make progress side by side. The MIME type lookup is tested apart, without a
 * server.
 */
#include "net/http/http_server.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "net/http/mime_types.h"
#include "support/sockets.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using namespace test;
using testing::ElementsAre;

constexpr size_t kBigSize = 3'000'000;

struct Site : OrvakHttpServer {
    Site() { EXPECT_NE(Open(0, kLocalHostAddress), 0); }

    void HandleRequest(OrvakHttpRequest& request) override {
        seen.emplace_back(request.path);
        OrvakHttpRequest reply;
        if (request.path == "/later") {
            // The reference keeps the request alive past this call, so a test can reply to it
            // later.
            postponed = RefPtr(&request);
        } else if (request.path == "/moved") {
            // The line break must not reach the reply's headers: curl follows this to /new?x,
            // which echoes "/new|x|".
            request.Redirect("/new\r\n?x");
        } else if (request.path == "/big") {
            reply.BuildFile("a b.PNG", AsBytes(std::string(kBigSize, 'x')));
            request.Reply(HttpStatus::kOk, &reply);
        } else {
            reply.BuildText(StrCat(request.path, "|", request.query, "|", request.HeaderValue("x-note")));
            request.Reply(HttpStatus::kOk, &reply);
        }
    }

    std::vector<std::string> seen;
    RefPtr<OrvakHttpRequest> postponed;
};

std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HttpServer, TalksToCurl) {
    Site site;
    const auto curl = [&](const std::string& options, const std::string& path) {
        return RunShellWhilePumping(StrCat("curl -s --noproxy '*' ", options,
                                           " 'http://127.0.0.1:", std::to_string(site.Port()), path, "'"))
            .output;
    };
    EXPECT_EQ(curl("-H 'X-Note: hi' -d 'GET /smuggled'", "/a%20b?x=1"), "/a b|x=1|hi");
    EXPECT_EQ(curl("-L", "/moved"), "/new|x|");
    EXPECT_EQ(curl("", "/big").size(), kBigSize);
    // The space in the file name comes out as a plus, and the upper-case extension still gives
    // image/png. 3000000 is kBigSize spelled out.
    EXPECT_EQ(curl("-I", "/big"),
              "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Disposition: inline; filename=\"a+b.PNG\"\r\n"
              "Content-Length: 3000000\r\n\r\n");
    EXPECT_TRUE(PumpUntil([&] { return site.LinkCount() == 0; }));
}

TEST(HttpServer, RequestsGiveTheSameRepliesWholeOrByteByByte) {
    const std::string failure = "HTTP/1.1 500 Internal Server Error\r\n\r\n";
    // Length 19 covers "GET /x HTTP/1.1" (15) and two line ends (4), so /x is body and /b is the
    // next request. A malformed request gets a 500 of its own and the connection goes on.
    const std::pair<std::string, std::string> cases[] = {
        {"\r\n\r\nget  /a HTTP/1.0\nX-Note \t:  n\n\n", Ok("/a||n")},
        {"POST /a HTTP/1.1\r\nContent-Length: 19\r\n\r\nGET /x HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
         Ok("/a||") + Ok("/b||")},
        {"GET /a http/1.1\r\n\r\nPUT /a HTTP/1.1\r\n\r\nGET\r\n\r\n", failure + failure + failure},
        {"GET /a HTTP/1.1\r\nunfinished", ""},
    };
    Site site;
    for (const auto& [requests, replies] : cases) {
        for (const bool byteByByte : {false, true}) {
            WirePeer peer(site.Port());
            byteByByte ? peer.Trickle(requests) : peer.Send(requests);
            peer.EndOutput();
            EXPECT_EQ(peer.ReceiveToEnd(), replies);
        }
    }
}

TEST(HttpServer, ARequestWaitsForTheOneBeforeIt) {
    Site site;
    WirePeer peer(site.Port());
    peer.Send("GET /later HTTP/1.1\r\n\r\nGET /next HTTP/1.1\r\nConnection: CLOSE\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return bool(site.postponed); }));
    // Gives a /next handled too early the time to show up before the check.
    PumpUntilIdle();
    EXPECT_THAT(site.seen, ElementsAre("/later"));
    site.postponed->Reply(HttpStatus{418});
    EXPECT_EQ(peer.ReceiveToEnd(), "HTTP/1.1 418 Unknown status\r\n\r\n" + Ok("/next||"));
}

TEST(HttpServer, HostilePeersCostOnlyTheirOwnConnections) {
    Site site;
    WirePeer endless(site.Port());
    endless.Send("GET /" + std::string(70'000, 'x'));
    EXPECT_EQ(endless.ReceiveToEnd(), "");

    WirePeer deaf(site.Port());
    // Answering them all would queue 300 MB for a peer that never reads, so the server has to stop
    // taking requests early.
    for (int i = 0; i < 100; ++i) deaf.Send("GET /big HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !site.seen.empty(); }));
    PumpUntilIdle();
    EXPECT_LT(site.seen.size(), 20u);
    deaf.Reset();
    EXPECT_TRUE(PumpUntil([&] { return site.LinkCount() == 0; }));
}

TEST(HttpServer, ARequestMayOutliveItsServerAndItsConnection) {
    auto site = std::make_unique<Site>();
    WirePeer peer(site->Port());
    peer.Send("GET /later HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return bool(site->postponed); }));
    // Taken before the site goes, since the site's own reference dies with it.
    const RefPtr<OrvakHttpRequest> request = site->postponed;
    site.reset();
    EXPECT_EQ(peer.ReceiveToEnd(), "");
    peer.EndOutput();
    ASSERT_TRUE(PumpUntil([&] { return request->Link()->IsClosed(); }));
    request->Reply(HttpStatus::kOk);
}

TEST(MimeTypes, GoByNameThenTypeThenData) {
    // Nine bytes: the eight of the signature and one more. The signature alone is not enough, as
    // the last check shows.
    const ByteView png = AsBytes("\x89PNG\r\n\x1A\n.");
    EXPECT_STREQ(GetMimeType({}, RscType::kPng, "a.b.WOFF2"), "application/font-woff2");
    EXPECT_STREQ(GetMimeType({}, RscType::kOther, "gif"), "image/gif");
    EXPECT_STREQ(GetMimeType({}, EncipheredRscType(RscType::kJpeg), "a.xyz"), "image/jpeg");
    EXPECT_STREQ(GetMimeType(png, RscType::kOther, "a.qxi"), "image/png");
    EXPECT_STREQ(GetMimeType(png.first(8), RscType::kIcon, ""), nullptr);
}

}  // namespace
}  // namespace orvak
