/*
 * Lays texts out in rows of equally wide columns and escapes them for HTML.
 */
#include "utils/game_text/columns.h"

#include <algorithm>

#include "utils/strings/format.h"

namespace orvak {

Columns ColumnLayout(std::span<const std::string> texts, size_t totalWidth) {
    constexpr size_t kGap = 3;
    size_t width = kGap;
    for (const std::string& text : texts) width = std::max(width, text.size() + kGap);
    // With a longest text of 9 the width is 12, and a total of 80 holds 6 columns. A text wider
    // than the total still gets one.
    return {.count = std::max<size_t>(totalWidth / width, 1), .width = width};
}

std::string FormatColumns(std::span<const std::string> texts, size_t totalWidth) {
    const Columns columns = ColumnLayout(texts, totalWidth);
    std::string table;
    for (size_t i = 0; i < texts.size(); ++i) {
        table += EscapeAngles(texts[i]);
        // Padding counts the unescaped text, because an entity such as "&#60;" shows as one
        // character.
        table += (i + 1) % columns.count == 0 ? "\n" : Indent(columns.width - texts[i].size());
    }
    return table + '\n';
}

std::string EscapeAngles(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '<' || c == '>' || c == '&') {
            StrAppendFormat(escaped, "&#%d;", c);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace orvak
