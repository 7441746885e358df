#pragma once

#include <string>
#include <string_view>

namespace pravik {

/// A text of the world without its markup: tags are dropped, line breaks and paragraphs become line ends, entities
/// become their characters, and bytes that a terminal would take for controls are left out. With `styled`, bold,
/// underline and font colours become the terminal's own codes for them.
std::string PlainText(std::string_view text, bool styled = false);

/// The mark at the end of a text that the next one continues, as terminal hosts send it.
inline constexpr std::string_view kContinuedMark = "<CONTINUED>";

}  // namespace pravik
