#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http/header_values.h"

namespace orvak {

enum class HttpError : uint8_t {
    kNone = 0,
    kBadStatusLine = 1,
    kBadHeader = 2,
    kUnsupportedVersion = 3,
    kCancelled = 6,
    kFailed = 7,
    kRedirecting = 8,  ///< Never the outcome of a request.
    kTooLarge = 9,     ///< The body would pass the request's `bodyLimit`.
};

struct HttpHeader {
    std::string name;  ///< In upper case.
    std::string value;
};

/// What a server has answered so far.
struct HttpResponse {
    /// By upper-case name. Headers of the same name have been joined with commas.
    const HttpHeader* FindHeader(std::string_view name) const;

    HttpError error = HttpError::kNone;
    std::string errorText;
    bool done = false;

    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t statusCode = 0;
    std::optional<std::string> reason;  ///< Only of a status that was accepted or redirects.

    std::vector<HttpHeader> headers;
    std::vector<HeaderValue> contentType;
    std::vector<HeaderValue> contentEncoding;
    std::optional<uint64_t> contentLength;
    bool chunked = false;
    bool closesConnection = false;
    uint64_t bodyReceived = 0;
};

}  // namespace orvak
