#pragma once

#include <cstdint>
#include <string_view>

#include "world_format/value.h"

namespace orvak::builder {

/// As the referring file, for a name that no source file gave.
inline constexpr uint32_t kNoReferringFile = 0xFFFF;

struct ResolvedResource {
    Value value;  ///< Null when the file could not be had.
    const char* message =
        nullptr;  ///< An error if the value is null, else a warning. Given once for each name and file.
};

/// Finds a file that the source names, packs it into the world's resource file and answers with its resource value.
/// It is looked for in the working folder, in each FILE_DIR, and beside the referring file (a lexer file index).
ResolvedResource ResolveResourceFile(std::string_view name, uint32_t referringFile = kNoReferringFile);

/// The name under which a resource was packed. Empty for an unknown id.
std::string_view ResourceName(ResourceId id);

}  // namespace orvak::builder
