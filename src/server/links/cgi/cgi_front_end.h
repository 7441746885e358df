#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "server/links/cgi/cgi_request.h"

// A world run as a CGI program serves one visitor, whose request comes through the environment and standard input.
// The world's code sees it through an object of its type "/CGI", whose "cookies" and "params" hold the request and
// whose "authenticate" says whether the visitor must prove a key. World thread only.

namespace orvak::server {

/// A request whose uploads become resources of the world.
class WorldCgiRequest final : public CgiRequest {
protected:
    std::optional<std::string> StoreUpload(std::FILE* file, std::string_view fileName,
                                           std::string_view fieldName) override;
};

/// How long a posted body may take to come whole, from the start of the request.
inline constexpr std::chrono::seconds kCgiBodyBound{60};

/// Serves the request whose body comes on the descriptor `input`; called once the world has started in CGI mode. A
/// body that has not come whole by `bound`, or by the time that the program is asked to end, is a malformed request.
void RunCgiRequest(int input, std::chrono::seconds bound = kCgiBodyBound);

/// Drops the link of the visitor. For the end of the world, and for tests.
void EndCgiRequest();

}  // namespace orvak::server
