#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvak {

struct TextSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

/// Reads "15x11", the form in which scripts give the size of a view or an icon. A negative side counts as 0.
std::optional<TextSize> ParseViewSize(std::string_view text);

}  // namespace orvak
