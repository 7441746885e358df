#pragma once

#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>

namespace orvak::server {

/// Logs that a savefile's file could not be read or written, and the system's reason if the stream has met an error.
/// Always false, for the caller to return.
bool ReportSavefileError(std::string_view message, std::FILE* stream = nullptr,
                         std::source_location place = std::source_location::current());

/// A path as a message shows it: a long one is cut after some characters, and "..." stands for the rest.
std::string ShownSavefilePath(std::string_view path);

}  // namespace orvak::server
