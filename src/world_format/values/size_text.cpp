/*
 * Reads a width, an "x" and a height from the front of a text. What follows the height is not
 * looked at, so "15x11 tiles" still gives 15 by 11.
 */
#include "world_format/values/size_text.h"

#include <algorithm>

#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak {

std::optional<TextSize> ParseViewSize(std::string_view text) {
    const auto width = ParseInt32(text);
    text.remove_prefix(width.length);
    if (!width || !ConsumePrefix(text, "x")) return std::nullopt;
    const auto height = ParseInt32(text);
    if (!height) return std::nullopt;
    return TextSize{static_cast<uint32_t>(std::max(width.value, 0)), static_cast<uint32_t>(std::max(height.value, 0))};
}

}  // namespace orvak
