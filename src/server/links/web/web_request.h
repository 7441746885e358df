#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The little of HTTP/1.1 that the world's own web server reads: GET request lines and a few headers, with byte ranges.

namespace orvak::server {

/// One asked-for part of a body. A negative `first` of -n asks for the last n bytes; a `last` of -1 runs to the end.
struct HttpRange {
    int32_t first = 0;
    int32_t last = -1;
    friend bool operator==(const HttpRange&, const HttpRange&) = default;
};

/// The value of a "Range:" header, with anything but digits, "-" and "," passed over. A number too large to hold is
/// held as the largest, which no body reaches.
std::vector<HttpRange> ParseHttpRanges(std::string_view value);

/// What of a body of `total` bytes goes out: all of it when nothing that was asked for lies inside it. Several ranges
/// are answered with one that covers them.
struct BodyPart {
    uint32_t start = 0;
    uint32_t length = 0;
    bool isPartial = false;  ///< A range was asked for and applies.
};
BodyPart ResolveHttpRange(const std::vector<HttpRange>& ranges, uint32_t total);

/// A request whose header block has ended.
struct HttpRequest {
    bool isBad = true;  ///< Not a GET with a target.
    std::string path;
    std::optional<std::string> host;  ///< Without trailing slashes.
    std::optional<std::string> webSocketKey;
    bool acceptsGzip = false;
    std::vector<HttpRange> ranges;
    // What a browser says of the page that made the request; a page's script can write none of them.
    std::optional<std::string> origin;  ///< "null" when it came twice, as a page that cannot be named.
    std::optional<std::string> referer;
    std::optional<std::string> fetchSite;  ///< "Sec-Fetch-Site", which newer browsers send with every request.
};

/// The origin of the page that made the request, as the browser names it: its "Origin", else the origin of its
/// "Referer", else "null" for a request that a page made without naming itself. Nothing for one that no page made: a
/// program's, or one that the browser's user typed.
std::optional<std::string> PageOfRequest(const HttpRequest& request);

/// Splits the bytes of a connection into lines and the lines into requests. A line counts only once its end has come,
/// so a request may arrive in any pieces. The key and the gzip flag carry over from one request of a connection to the
/// next.
class HttpRequestReader {
public:
    /// No more may wait unread, so no line is longer.
    static constexpr size_t kMostHeld = 65536;

    /// False when the peer has sent more than may wait.
    [[nodiscard]] bool Append(std::string_view bytes);
    /// The next request whose header block has ended.
    std::optional<HttpRequest> TakeRequest();
    /// The memory that holds what has not been taken; none while nothing waits.
    size_t HeldMemory() const { return held.empty() ? 0 : held.capacity(); }

private:
    std::optional<std::string> TakeLine();
    void ReadRequestLine(std::string_view line);
    void ReadHeader(std::string_view line);

    std::string held;
    bool readsHeaders = false;
    HttpRequest request;
};

/// A gzip stream of the bytes, or nothing when they are empty or will not fit the room that zlib is given.
std::optional<std::string> GzipCompress(std::string_view bytes);

}  // namespace orvak::server
