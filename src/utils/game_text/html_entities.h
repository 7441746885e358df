#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvak {

struct HtmlEntity {
    char32_t codePoint = 0;  ///< 0 when there is none, or when its name is unknown.
    size_t length = 0;       ///< Not 0 for an unknown name that is well formed.
};

/// The entity at the start of a text. Numbers of control characters are refused, and a non-breaking space is read as
/// a plain one.
HtmlEntity ParseHtmlEntity(std::string_view text);

/// Decodes every entity as UTF-8, as text for a terminal is shown: an entity of a name that is not known reads as
/// nothing, and an "&" that begins no entity stays.
std::string DecodeHtmlEntities(std::string_view text);

/// Decodes the entities that fit one byte, as Latin-1, not UTF-8. The others stay as they are written.
std::string GetHtmlDecodedStr(std::string_view text);

/// Encodes markup and quotes, but not inside web addresses.
std::string GetHtmlEncodedStr(std::string_view text);

}  // namespace orvak
