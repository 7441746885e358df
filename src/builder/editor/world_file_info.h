#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvak::builder {

/// What the header of a compiled world tells without loading it.
struct WorldFileInfo {
    uint32_t version = 0;
    bool debug = false;
};

/// Nothing when the file cannot be read or has no version line after its executor lines.
[[nodiscard]] std::optional<WorldFileInfo> ReadWorldFileInfo(std::string_view path);

}  // namespace orvak::builder
