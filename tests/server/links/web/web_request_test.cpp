#include "server/links/web/web_request.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace orvak::server {
namespace {

std::vector<HttpRequest> ReadInPieces(std::string_view bytes, size_t size) {
    HttpRequestReader reader;
    std::vector<HttpRequest> requests;
    for (size_t at = 0; at < bytes.size(); at += size) {
        EXPECT_TRUE(reader.Append(bytes.substr(at, size)));
        while (std::optional<HttpRequest> request = reader.TakeRequest()) requests.push_back(*request);
    }
    return requests;
}

TEST(HttpRequestReader, WaitsForEachLineToEndHoweverTheBytesArrive) {
    const std::string_view stream =
        "GET /a%20b?x=%20 HTTP/1.1\r\nHost: here:80//\r\nRange: bytes=0-9\r\nAccept-Encoding: deflate,  "
        "gzip;q=1\r\n\r\n"
        "POST /play HTTP/1.1\r\n\r\n"
        "GET\n\n"
        "GET /next\n\r\n\r"
        "GET /unfinished HTTP/1.1\r\n";
    for (size_t size = 1; size <= stream.size(); ++size) {
        const std::vector<HttpRequest> requests = ReadInPieces(stream, size);
        ASSERT_EQ(requests.size(), 4u) << size;
        EXPECT_FALSE(requests[0].isBad);
        EXPECT_EQ(requests[0].path, "/a b?x=%20");
        EXPECT_EQ(requests[0].host, "here:80");
        EXPECT_EQ(requests[0].ranges, (std::vector<HttpRange>{{0, 9}}));
        EXPECT_TRUE(requests[0].acceptsGzip);
        EXPECT_TRUE(requests[1].isBad);
        EXPECT_TRUE(requests[2].isBad);
        EXPECT_FALSE(requests[3].isBad);
        EXPECT_EQ(requests[3].path, "/next");
        EXPECT_FALSE(requests[3].host);
        // The flag holds for the rest of the connection.
        EXPECT_TRUE(requests[3].acceptsGzip);
    }
}

TEST(HttpRequestReader, RefusesAPeerThatNeverEndsItsLine) {
    HttpRequestReader reader;
    EXPECT_TRUE(reader.Append(std::string(HttpRequestReader::kMostHeld, 'a')));
    EXPECT_FALSE(reader.Append("a"));
}

TEST(HttpRequestReader, NamesThePageThatMadeEachRequest) {
    struct Case {
        const char* headers;
        std::optional<std::string> page;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Sec-Fetch-Site: none\r\n", std::nullopt},
        {"origin: http://a.example\r\n", "http://a.example"},
        // The Origin holds against the Referer, and two of it name no page that can be told.
        {"Referer: http://b.example/x\r\nOrigin: http://a.example\r\n", "http://a.example"},
        {"Origin: http://a.example\r\nOrigin: http://a.example\r\n", "null"},
        {"Referer: http://b.example:81/page.html?q#f\r\n", "http://b.example:81"},
        {"Referer: http://b.example?q\r\n", "http://b.example"},
        {"Referer: about:blank\r\n", "null"},
        {"Referer: http:///x\r\n", "null"},
        {"Sec-Fetch-Site: cross-site\r\n", "null"},
        {"Sec-Fetch-Site: same-origin\r\n", "null"},
    };
    for (const Case& each : cases) {
        // The page of one request is not that of the next.
        const std::vector<HttpRequest> requests =
            ReadInPieces(std::string("GET /a HTTP/1.1\r\n") + each.headers + "\r\nGET /b HTTP/1.1\r\n\r\n", 4096);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(PageOfRequest(requests[0]), each.page) << each.headers;
        EXPECT_EQ(PageOfRequest(requests[1]), std::nullopt) << each.headers;
    }
}

TEST(HttpRanges, ParseAndResolveAgainstTheBody) {
    struct Case {
        const char* header;
        uint32_t total;
        BodyPart part;
    };
    const Case cases[] = {
        {"bytes=0-9", 100, {0, 10, true}},
        {"bytes=-5", 100, {95, 5, true}},
        {"bytes=200-300", 100, {0, 100, false}},
        {"bytes=0-1, 5-6", 100, {0, 7, true}},
        {"bytes=90-", 100, {90, 10, true}},
        {"bytes=7", 100, {7, 1, true}},
        {"bytes=1-2x,4-4", 100, {1, 4, true}},
        {"bytes=1-2-3,4-4", 100, {4, 1, true}},
        {"bytes=99999999999999999999-", 100, {0, 100, false}},
        {"bytes=0-99999999999999999999", 100, {0, 100, true}},
        {"", 100, {0, 100, false}},
    };
    for (const Case& known : cases) {
        const BodyPart part = ResolveHttpRange(ParseHttpRanges(known.header), known.total);
        EXPECT_EQ(part.start, known.part.start) << known.header;
        EXPECT_EQ(part.length, known.part.length) << known.header;
        EXPECT_EQ(part.isPartial, known.part.isPartial) << known.header;
    }
}

TEST(GzipCompress, MakesAStreamThatZlibReadsBack) {
    const std::string text(5000, 'q');
    const std::optional<std::string> packed = GzipCompress(text);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->substr(0, 2), "\x1F\x8B");
    std::string unpacked(text.size(), '\0');
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed->data()));
    stream.avail_in = static_cast<uInt>(packed->size());
    stream.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    stream.avail_out = static_cast<uInt>(unpacked.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflateEnd(&stream);
    EXPECT_EQ(unpacked, text);
    EXPECT_FALSE(GzipCompress(""));
}

}  // namespace
}  // namespace orvak::server
