#pragma once

#include <string>
#include <string_view>

namespace orvak::pager {

/// The words of a text as the full-text index keeps them: ASCII letters, digits, "'" and "-", with markup tags
/// removed, HTML entities decoded, Latin letters with accents and other marks of the Windows-1252 range spelled in
/// ASCII, and each run of anything else made one space. The text is UTF-8; bytes that are not are read as Windows-1252.
std::string NormalizeSearchText(std::string_view text);

/// The ASCII spelling of a Windows-1252 character, or empty when it has none.
std::string_view SearchTransliteration(unsigned char byte);

}  // namespace orvak::pager
