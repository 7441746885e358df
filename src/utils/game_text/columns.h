#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

/// Lists laid out in columns for a text output with a fixed-width font.
namespace orvak {

struct Columns {
    size_t count;  ///< At least one.
    size_t width;  ///< The longest text and the gap after it.
};

Columns ColumnLayout(std::span<const std::string> texts, size_t totalWidth);

/// The texts row by row, escaped for HTML, and one more line feed.
std::string FormatColumns(std::span<const std::string> texts, size_t totalWidth);

/// With "<", ">" and "&" as numeric entities.
std::string EscapeAngles(std::string_view text);

inline std::string Indent(size_t count) {
    return std::string(count, ' ');
}

}  // namespace orvak
