#pragma once

#include <cstdint>

namespace orvak {

enum class HttpMethod : uint8_t { kGet = 0, kHead = 1, kPost = 2, kOptions = 3 };

/// Any other number may be cast to it.
enum class HttpStatus : int32_t {
    kContinue = 100,
    kSwitchingProtocols = 101,
    kOk = 200,
    kCreated = 201,
    kNonAuthoritative = 203,
    kPartialContent = 206,
    kMovedPermanently = 301,
    kFound = 302,
    kNotModified = 304,
    kTemporaryRedirect = 307,
    kForbidden = 403,
    kNotFound = 404,
    kInternalServerError = 500,
};

/// The words for the statuses that our servers send.
constexpr const char* HttpStatusText(HttpStatus status) {
    switch (status) {
        case HttpStatus::kSwitchingProtocols: return "Switching Protocols";
        case HttpStatus::kOk: return "OK";
        case HttpStatus::kPartialContent: return "Partial Content";
        case HttpStatus::kMovedPermanently: return "Moved Permanently";
        case HttpStatus::kFound: return "Found";
        case HttpStatus::kNotModified: return "Not Modified";
        case HttpStatus::kTemporaryRedirect: return "Temporary Redirect";
        case HttpStatus::kForbidden: return "Forbidden";
        case HttpStatus::kNotFound: return "Not Found";
        case HttpStatus::kInternalServerError: return "Internal Server Error";
        default: return "Unknown status";
    }
}

}  // namespace orvak
