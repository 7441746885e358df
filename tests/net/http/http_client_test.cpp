/*
 * Runs the HTTP client against a server that the test plays itself over a local socket, and once
 * against Python's own server. A test starts a Fetch, lets Answer accept the connection, read the
 * request and send a prepared response, and then has Await run the events until the request
 * completes. Everything happens on one thread, so the answer has to be sent before waiting. The
 * outcome is read from the error, the body and the parsed headers.
 */
#include "net/http/http_client.h"

#include <gmock/gmock.h>

#include <string>

#include "net/http/get_http_file.h"
#include "platform/processes/child_process.h"
#include "support/fresh_user.h"
#include "support/sockets.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"

namespace orvak {
namespace {

using namespace test;
using testing::StartsWith;

struct Fetch : HttpRequest {
    explicit Fetch(const std::string& url) { SetUrl(url, true); }
    // Counting instead of setting a flag lets Await notice a request that completes twice.
    void Completed() override { ++completions; }
    void Progress(const std::string&, uint64_t, uint64_t received) override { progress = received; }

    void Await() {
        EXPECT_TRUE(PumpUntil([this] { return completions > 0; }));
        // Whatever is still pending gets its turn, so that a second completion would arrive before
        // the count is compared.
        PumpUntilIdle();
        EXPECT_EQ(completions, 1);
    }

    int completions = 0;
    uint64_t progress = 0;
};

/// The test plays the server.
struct HttpClientTest : testing::Test {
    ~HttpClientTest() override { SocketLib::Instance().CloseSocket(listener); }

    std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

    // Where the body goes has to be chosen before Start.
    RefPtr<Fetch> Start(const std::string& path) {
        auto fetch = MakeRef<Fetch>("http://" + Host() + path);
        fetch->KeepBodyInMemory();
        fetch->Start();
        return fetch;
    }

    /// Gives the request.
    std::string Answer(const std::string& response, bool byteByByte = false) {
        // Every call accepts a new connection, and the peer goes out of scope on return. Responses
        // without a stated length depend on that, since the closed connection marks the end of
        // their body.
        WirePeer peer = WirePeer::AcceptFrom(listener);
        // The whole request is read before anything is sent back, so a response never overtakes
        // it.
        const std::string request = peer.ReceiveUntil("\r\n\r\n");
        byteByByte ? peer.Trickle(response) : peer.Send(response);
        return request;
    }

    // Must stay above the listener: OpenServerSocket gets 0, meaning that the system picks a free
    // port, and writes the number back here. Declared the other way round, the initializer would
    // reset it to 0.
    uint16_t port = 0;
    SocketId listener = SocketLib::Instance().OpenServerSocket(port, kLocalHostAddress);
};

// A stated length cuts off what follows, so 5 leaves hello. Chunk sizes are hexadecimal, A being
// 10, and extensions after a semicolon as well as trailers are dropped. An interim 100 response is
// passed over for the real one. A connection that closes before the promised length or the last
// chunk is a failure, but without either it is a normal end.
TEST_F(HttpClientTest, ResponsesGiveTheSameOutcomeWholeOrByteByByte) {
    using enum HttpError;
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: Chunked\r\n\r\n";
    const std::tuple<std::string, HttpError, std::string> cases[] = {
        {ok + "Content-Length: 5\r\n\r\nhello and more", kNone, "hello"},
        {ok + "Content-Length: 0\r\n\r\n", kNone, ""},
        {ok + "\r\nto the end", kNone, "to the end"},
        {chunked + "5;x=y\r\nhello\r\nA\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", kNone, "hello0123456789"},
        {"HTTP/1.1 100 Continue\r\n\r\n" + ok + "\r\nreal", kNone, "real"},
        {ok + "Content-Length: 5\r\n\r\nhel", kFailed, "HTTP server sent incomplete data"},
        {chunked + "5\r\nhello\r\n", kFailed, "HTTP server sent incomplete data"},
        {chunked + "zz\r\n\r\n", kFailed, "HTTP server sent incomplete data"},
        {"", kFailed, "HTTP server sent no data"},
        {"HTTP/1.1 204 No Content\r\n\r\n", kFailed, "HTTP server returned unexpected status: 204 No Content"},
        {"SSH-2.0\r\n", kBadStatusLine, "Invalid HTTP status: SSH-2.0"},
        {"HTTP/2.0 200 OK\r\n\r\n", kUnsupportedVersion, "HTTP/2.0 not supported\n"},
        {ok + "no colon\r\n\r\n", kBadHeader, "Invalid HTTP header: no colon"},
        {ok + "Content-Length: -1\r\n\r\n", kBadHeader, "Error parsing header CONTENT-LENGTH: -1 (-1)"},
        {ok + "Transfer-Encoding: gzip\r\n\r\n", kBadHeader, "Error parsing header TRANSFER-ENCODING: gzip (gzip)"},
        {ok + "Content-Type: \"a\r\n\r\n", kBadHeader, "Error parsing header CONTENT-TYPE: \"a (\"a)"},
    };
    for (const auto& [response, error, text] : cases) {
        // Sending byte by byte makes the data break at every possible place, so a parser that
        // needs a whole line or chunk at once would fail here.
        for (const bool byteByByte : {false, true}) {
            const RefPtr<Fetch> fetch = Start("");
            Answer(response, byteByByte);
            fetch->Await();
            EXPECT_EQ(fetch->Error(), error) << response;
            EXPECT_EQ(error == kNone ? fetch->Body() : fetch->ErrorText(), text);
        }
    }
}

// A line that begins with a tab continues the header above it. Names ignore case and repeated
// headers are joined, so X: 1 and x: 2 become 1, 2. The blank in the path is sent as %20, and
// page.php is saved as page.html because of its content type.
TEST_F(HttpClientTest, HeadersAreFoldedMergedAndParsed) {
    const RefPtr<Fetch> fetch = Start("/a b/page.php?x=1");
    EXPECT_EQ(Answer("HTTP/1.0 200 Fine\r\nX: 1\r\nContent-Type: text/html;\r\n\tcharset=\"a\\\"b\"\r\nx: 2\r\n\r\n"),
              "GET /a%20b/page.php?x=1 HTTP/1.1\r\nHost: " + Host() +
                  "\r\nConnection: close\r\nUser-Agent: liborvak/515.1613\r\n\r\n");
    fetch->Await();
    EXPECT_EQ(fetch->Response().FindHeader("X")->value, "1, 2");
    EXPECT_EQ(fetch->Response().contentType.at(0).params.GetParam("charset"), "a\"b");
    EXPECT_EQ(fetch->FileName(), "page.html");
}

TEST_F(HttpClientTest, RedirectsAreFollowedButNotForEver) {
    const auto redirect = [](const std::string& to) { return "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\n\r\nx"; };
    RefPtr<Fetch> fetch = Start("/old?q");
    Answer(redirect("http://" + Host()), /*byteByByte=*/true);
    // The new address has no path, so / is requested and the old query is not carried over.
    EXPECT_THAT(Answer("HTTP/1.1 200 OK\r\n\r\nnew"), StartsWith("GET / "));
    fetch->Await();
    EXPECT_EQ(fetch->Body(), "new");

    fetch = Start("/0");
    // The loop answers kMaxRedirects + 1 times, and the last redirect is the one refused. Each
    // leads to a new path, so the check for an address that leads to itself does not step in
    // early.
    for (int hop = 0; hop <= HttpRequest::kMaxRedirects; ++hop) Answer(redirect("/" + std::to_string(hop + 1)));
    fetch->Await();
    EXPECT_EQ(fetch->ErrorText(), "Unable to reach download URL.");

    fetch = Start("/same");
    // A redirect to the address just fetched fails after a single answer, without using up the
    // allowance.
    Answer(redirect(fetch->Url()));
    fetch->Await();
    EXPECT_EQ(fetch->ErrorText(), "Unable to reach download URL.");
}

// No events are pumped, so the callback has to come from within GetHttpFile itself. The last
// address holds line breaks, which would otherwise end up as extra header lines in the request.
TEST_F(HttpClientTest, WhatCannotBeFetchedFailsAtOnce) {
    for (const char* url : {"https://127.0.0.1/", "ftp://127.0.0.1/", "http://127.0.0.1\r\nX-Evil\r\n/"}) {
        int calls = 0;
        GetHttpFile(url, [&](HttpFileStatus status, const char*) { calls += status == HttpFileStatus::kFailed; });
        EXPECT_EQ(calls, 1) << url;
    }
}

TEST_F(HttpClientTest, ABodyThatCannotBeStoredFailsTheRequest) {
    const auto fetch = MakeRef<Fetch>("http://" + Host());
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. The response is
    // complete and valid, so the failure can come from storing alone.
    fetch->SetOutputFile(OpenFile("/dev/full", "wb"));
    fetch->Start();
    Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    fetch->Await();
    EXPECT_EQ(fetch->Error(), HttpError::kFailed);
}

// Exactly 8 bytes pass. The length 4294967296000 is 1000 * 2^32, so cut to 32 bits it would look
// like 0 and slip under the limit. Without a stated length the bytes are counted as they come: the
// first chunk of 8 fits and the ninth byte fails the request, after which nothing stored may
// remain, in memory or in the file.
TEST_F(HttpClientTest, ABodyPastTheLimitFailsTheRequestAndLetsGoOfWhatCame) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::tuple<std::string, HttpError, uint64_t> cases[] = {
        {ok + "Content-Length: 8\r\n\r\n12345678", HttpError::kNone, 8},
        // A stated length past the limit fails before any of the body is read.
        {ok + "Content-Length: 9\r\n\r\n123456789", HttpError::kTooLarge, 0},
        {ok + "Content-Length: 4294967296000\r\n\r\n1", HttpError::kTooLarge, 0},
        {ok + "\r\n123456789", HttpError::kTooLarge, 0},
        {chunked + "8\r\n12345678\r\n1\r\n9\r\n0\r\n\r\n", HttpError::kTooLarge, 0},
    };
    for (const auto& [response, error, kept] : cases) {
        for (const bool inMemory : {false, true}) {
            const auto fetch = MakeRef<Fetch>("http://" + Host());
            // The limit has to be in place before Start, as a stated length is checked when the
            // headers arrive.
            fetch->bodyLimit = 8;
            if (inMemory) fetch->KeepBodyInMemory();
            fetch->Start();
            Answer(response);
            fetch->Await();
            EXPECT_EQ(fetch->Error(), error) << response;
            if (error == HttpError::kTooLarge) {
                EXPECT_EQ(fetch->ErrorText(), "The body is longer than 8 bytes.");
            }
            const uint64_t stored = inMemory ? fetch->Body().size() : FileSize(fetch->PeekAtFile());
            EXPECT_EQ(stored, kept) << response;
        }
    }
}

// The three requests share one client, which sends them one after another over a single
// connection. The second is cancelled while it waits, so the server sees /1 and then /3.
TEST_F(HttpClientTest, ASharedClientKeepsItsConnectionAndSkipsWhatIsCancelled) {
    const std::shared_ptr<HttpClient> client = MakeLink<HttpClient>();
    std::vector<RefPtr<Fetch>> fetches;
    for (const char* path : {"/1", "/2", "/3"}) {
        // The reference is to the Fetch itself and not to its place in the vector, so it stays
        // valid when the vector grows.
        Fetch& fetch = *fetches.emplace_back(MakeRef<Fetch>("http://" + Host() + path));
        fetch.method = HttpMethod::kHead;
        fetch.KeepBodyInMemory();
        fetch.SetClient(client);
        fetch.Start();
    }
    fetches[1]->Cancel();
    EXPECT_EQ(fetches[1]->Error(), HttpError::kCancelled);

    WirePeer peer = WirePeer::AcceptFrom(listener);
    for (const char* request : {"HEAD /1 ", "HEAD /3 "}) {
        EXPECT_THAT(peer.ReceiveUntil("\r\n\r\n"), StartsWith(request));
        // The answer to a HEAD request states a length but carries no body. A client that waited
        // for the 100 bytes would never send the next request.
        peer.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    }
    // With nothing left to send, the client closes the connection without another byte.
    EXPECT_EQ(peer.ReceiveToEnd(), "");
    EXPECT_TRUE(fetches[2]->Response().done);
}

TEST(HttpClient, FetchesFromPythonsServer) {
    const FreshUser user;
    std::string picture(300'000, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * i >> 3);
    user.Write("site/big.png", picture);
    user.Write("site/docs/index.html", "<p>hello");
    // Port 0 lets the system choose. With exec the shell is replaced, so the process stopped later
    // is Python itself, and -u writes the log without buffering so that the line with the address
    // can be waited for.
    const std::string command[] = {"/bin/sh", "-c", "exec python3 -u -m http.server 0 -b 127.0.0.1 -d site >log 2>&1"};
    const uint32_t python = platform::StartChild(command).value();
    EXPECT_TRUE(PumpUntil([&] { return user.Read("log").find("/)") != std::string::npos; }));
    const std::string log = user.Read("log");
    const std::string site = log.substr(log.find("http://"), log.find("/)") - log.find("http://"));

    const auto fetch = MakeRef<Fetch>(site + "/big.png");
    fetch->Start();
    std::string page;
    // Python's server redirects a folder requested without a final slash, so this also follows a
    // redirect from a real server.
    GetHttpFile(site + "/docs", [&](HttpFileStatus, const char* text) { page = text ? text : "failed"; });
    fetch->Await();
    EXPECT_TRUE(PumpUntil([&] { return !page.empty(); }));
    platform::StopChild(python);

    // No output was chosen for this request, so the picture is read from its file. Comparing
    // inside EXPECT_TRUE keeps 300,000 bytes out of a failure message.
    EXPECT_TRUE(ReadWholeStream(fetch->PeekAtFile()) == picture);
    EXPECT_EQ(fetch->progress, picture.size());
    EXPECT_EQ(page, "<p>hello");
}

}  // namespace
}  // namespace orvak
