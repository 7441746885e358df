/*
 * Maps between names and keywords by position in one table. The entries must stand in the order of
 * HtmlKeyword; the static_assert checks their number but not their order, so a new name has to go
 * to the same place in both.
 */
#include "utils/markup/html_keywords.h"

#include <algorithm>

#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// clang-format off
constexpr std::string_view kNames[] = {
    "A", "ACRONYM", "ALIGN", "ALT", "AQUA", "B", "BEEP", "BGCOLOR", "BIG", "BLACK", "BLUE", "BODY", "BOTTOM", "BR",
    "CENTER", "CITE", "CLASS", "CODE", "COLOR", "CONTINUED", "CYAN", "DFN", "QX", "DIV", "EM", "FACE", "FONT",
    "FUCHSIA", "GOLD", "GRAY", "GREEN", "GREY", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD", "HEIGHT", "HR", "HREF",
    "HTML", "I", "ICONDIR", "ICONFRAME", "ICONSTATE", "ID", "IMG", "JUSTIFY", "KBD", "LEFT", "LIME", "MAGENTA",
    "MAROON", "MIDDLE", "NAVY", "OLIVE", "P", "PRE", "PURPLE", "RED", "RIGHT", "S", "SAMP", "SCRIPT", "SILVER",
    "SIZE", "SMALL", "SPAN", "SRC", "STRIKE", "STRONG", "STYLE", "TABLE", "TD", "TEAL", "TH", "TITLE", "TOP", "TR",
    "TT", "U", "VALIGN", "VAR", "WHITE", "WIDTH", "XMP", "YELLOW",
};
// clang-format on

static_assert(std::size(kNames) == kHtmlKeywordCount);

}  // namespace

// A name that is not found gives the end of the table, whose index is kUnknown; "br" is found at
// 13, which is kBr.
HtmlKeyword LookupHtmlKeyword(std::string_view name) {
    return static_cast<HtmlKeyword>(std::ranges::find(kNames, AsciiUppered(name)) - std::begin(kNames));
}

// kUnknown would index one past the table.
std::string_view HtmlKeywordName(HtmlKeyword keyword) {
    return keyword == HtmlKeyword::kUnknown ? "" : kNames[static_cast<size_t>(keyword)];
}

}  // namespace orvak
