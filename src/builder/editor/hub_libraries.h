#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builder/diagnostics/diagnostics.h"

// The libraries that the user has installed from the hub, which the settings of MyHub list.

namespace orvak::builder {

struct HubLibrary {
    std::string hubPath;
    int32_t version = 0;
};

/// The installed library whose folder holds the file.
std::optional<HubLibrary> FindHubLibraryOf(std::string_view path);

/// Writes "include.txt" in the working folder with the libraries that the files of the lexer's compile come from, or
/// deletes it when there are none. False when it could not be written.
[[nodiscard]] bool WriteIncludeFile(const ZalkBuilderLexer& lexer, const Reporter& report);

}  // namespace orvak::builder
