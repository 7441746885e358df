#pragma once

#include <string>
#include <string_view>

namespace orvak {

/// Game text with its style, colour and link codes turned into tags, all closed at the end. Other codes are dropped.
std::string TextCodesToHtml(std::string_view text);

}  // namespace orvak
