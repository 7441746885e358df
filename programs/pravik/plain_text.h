#pragma once

#include <string>
#include <string_view>

namespace pravik {

/// A text of the world without its markup: tags are dropped, line breaks and paragraphs become line ends, entities
/// become their characters, and bytes that a terminal would take for controls are left out.
std::string PlainText(std::string_view text);

}  // namespace pravik
