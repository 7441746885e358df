#include "server/links/web/web_request.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "server/links/web/host_pages.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();

constexpr std::string_view kRangeHeader = "Range: ";
constexpr std::string_view kHostHeader = "Host: ";
constexpr std::string_view kEncodingHeader = "Accept-Encoding: ";
constexpr std::string_view kWebSocketKeyHeader = "Sec-WebSocket-Key: ";
constexpr std::string_view kOriginHeader = "Origin: ";
constexpr std::string_view kRefererHeader = "Referer: ";
constexpr std::string_view kFetchSiteHeader = "Sec-Fetch-Site: ";

/// What "Sec-Fetch-Site" says of a request that the browser's user made, as by typing its address.
constexpr std::string_view kMadeByUser = "none";

/// A run of digits; none gives nothing.
std::optional<int32_t> ReadNumber(std::string_view& text) {
    if (text.empty() || !IsAsciiDigit(text.front())) return std::nullopt;
    int64_t number = 0;
    while (!text.empty() && IsAsciiDigit(text.front())) {
        number = std::min<int64_t>(number * 10 + (text.front() - '0'), kLargest);
        text.remove_prefix(1);
    }
    return static_cast<int32_t>(number);
}

/// "a-b", "a-", "-n" or "a", up to the next comma or the end; nothing when something else follows.
std::optional<HttpRange> ReadRange(std::string_view item) {
    const std::optional<int32_t> first = ReadNumber(item);
    if (!item.starts_with('-')) {
        if (!first || !item.empty()) return std::nullopt;
        return HttpRange{*first, *first};
    }
    item.remove_prefix(1);
    const std::optional<int32_t> last = ReadNumber(item);
    if (!item.empty() || (!first && !last)) return std::nullopt;
    if (!first) return HttpRange{-*last, -1};
    return HttpRange{*first, last.value_or(-1)};
}

bool ListsGzip(std::string_view value) {
    for (std::string_view token : SplitText(value, ',')) {
        while (!token.empty() && static_cast<uint8_t>(token.front()) <= ' ') token.remove_prefix(1);
        if (StartsWithNoCase(token, "gzip")) return true;
    }
    return false;
}

std::string WithoutTrailingSlashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return std::string(text);
}

/// "scheme://host:port" of a web address; "null" for one that has no host.
std::string OriginOfAddress(std::string_view address) {
    const size_t mark = address.find("://");
    if (mark == std::string_view::npos || mark == 0) return std::string(kUnnamedPage);
    const size_t end = std::min(address.find_first_of("/?#", mark + 3), address.size());
    if (end == mark + 3) return std::string(kUnnamedPage);
    return std::string(address.substr(0, end));
}

/// A target with "%" in it has its path decoded; its query stays as it came.
std::string DecodeTarget(std::string_view target) {
    if (target.find('%') == std::string_view::npos) return std::string(target);
    const size_t query = std::min(target.find('?'), target.size());
    StringEditor decoded;
    decoded.AddUrlDecoded(target.substr(0, query));
    decoded.Add(target.substr(query));
    return decoded.DetachStr();
}

}  // namespace

std::vector<HttpRange> ParseHttpRanges(std::string_view value) {
    std::string kept;
    for (const char c : value) {
        if (IsAsciiDigit(c) || c == '-' || c == ',') kept += c;
    }
    std::vector<HttpRange> ranges;
    for (const std::string_view item : SplitText(kept, ',')) {
        if (const std::optional<HttpRange> range = ReadRange(item)) ranges.push_back(*range);
    }
    return ranges;
}

BodyPart ResolveHttpRange(const std::vector<HttpRange>& ranges, uint32_t total) {
    const int64_t size = total;
    std::optional<int64_t> start;
    std::optional<int64_t> end;
    for (const HttpRange& range : ranges) {
        int64_t first = range.first < 0 ? range.first + size : range.first;
        int64_t last = range.last < 0 ? range.last + size : range.last;
        first = std::max<int64_t>(first, 0);
        last = std::min(last, size - 1);
        if (first > last) continue;
        start = std::min(start.value_or(first), first);
        end = std::max(end.value_or(last), last);
    }
    if (!start) return {0, total, false};
    const auto length = static_cast<uint32_t>(*end - *start + 1);
    return {static_cast<uint32_t>(*start), length, true};
}

bool HttpRequestReader::Append(std::string_view bytes) {
    held.append(bytes);
    return held.size() <= kMostHeld;
}

std::optional<std::string> HttpRequestReader::TakeLine() {
    const size_t end = held.find_first_of("\r\n");
    if (end == std::string::npos) return std::nullopt;
    // A line end may be CR LF or LF CR. A CR that ends what has come may yet have its LF on the way.
    if (end + 1 == held.size() && held[end] == '\r') return std::nullopt;
    const char other = held[end] == '\r' ? '\n' : '\r';
    const size_t next = end + 1 < held.size() && held[end + 1] == other ? end + 2 : end + 1;
    std::string line = held.substr(0, end);
    held.erase(0, next);
    return line;
}

std::optional<HttpRequest> HttpRequestReader::TakeRequest() {
    while (std::optional<std::string> line = TakeLine()) {
        if (!readsHeaders) {
            ReadRequestLine(*line);
        } else if (!line->empty()) {
            ReadHeader(*line);
        } else {
            readsHeaders = false;
            HttpRequest finished = request;
            request.isBad = true;
            return finished;
        }
    }
    return std::nullopt;
}

void HttpRequestReader::ReadRequestLine(std::string_view line) {
    request.path.clear();
    request.isBad = false;
    const std::string_view method = line.substr(0, std::min(line.find(' '), line.size()));
    if (method.empty()) {
        request.isBad = true;
        return;
    }
    readsHeaders = true;
    if (!EqualsNoCase(method, "GET")) {
        request.isBad = true;
        return;
    }
    std::string_view rest = line.substr(method.size());
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    const std::string_view target = rest.substr(0, std::min(rest.find(' '), rest.size()));
    // Answered, as another method is, once its headers have passed.
    if (target.empty()) {
        request.isBad = true;
        return;
    }
    request.path = DecodeTarget(target);
    request.ranges.clear();
    request.host.reset();
    request.origin.reset();
    request.referer.reset();
    request.fetchSite.reset();
}

void HttpRequestReader::ReadHeader(std::string_view line) {
    const auto valueOf = [line](std::string_view name) { return line.substr(name.size()); };
    if (StartsWithNoCase(line, kRangeHeader)) {
        request.ranges = ParseHttpRanges(valueOf(kRangeHeader));
    } else if (StartsWithNoCase(line, kHostHeader)) {
        request.host = WithoutTrailingSlashes(valueOf(kHostHeader));
    } else if (StartsWithNoCase(line, kEncodingHeader)) {
        request.acceptsGzip |= ListsGzip(valueOf(kEncodingHeader));
    } else if (StartsWithNoCase(line, kWebSocketKeyHeader)) {
        request.webSocketKey = std::string(valueOf(kWebSocketKeyHeader));
    } else if (StartsWithNoCase(line, kOriginHeader)) {
        // Of two, neither can be told to be the browser's own.
        request.origin = std::string(request.origin ? kUnnamedPage : valueOf(kOriginHeader));
    } else if (StartsWithNoCase(line, kRefererHeader)) {
        request.referer = std::string(valueOf(kRefererHeader));
    } else if (StartsWithNoCase(line, kFetchSiteHeader)) {
        request.fetchSite = std::string(valueOf(kFetchSiteHeader));
    }
}

std::optional<std::string> PageOfRequest(const HttpRequest& request) {
    if (request.origin) return request.origin;
    if (request.referer) return OriginOfAddress(*request.referer);
    if (request.fetchSite && !EqualsNoCase(*request.fetchSite, kMadeByUser)) return std::string(kUnnamedPage);
    return std::nullopt;
}

std::optional<std::string> GzipCompress(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    constexpr int kGzipWindow = 15 + 16;
    constexpr int kMemoryLevel = 8;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    std::string packed(bytes.size() + (bytes.size() + 99) / 100 + 12, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return packed;
}

}  // namespace orvak::server
