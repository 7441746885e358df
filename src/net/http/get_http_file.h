#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace orvak {

enum class HttpFileStatus : int8_t { kFailed = -1, kFetched = 1 };

/// Gets the whole body, or on failure the server's reason text, which is mostly null.
using HttpFileCallback = std::function<void(HttpFileStatus status, const char* text)>;

/// Fetches a small document in the background. The callback, if there is one, is called exactly once.
void GetHttpFile(std::string_view url, HttpFileCallback callback);

}  // namespace orvak
