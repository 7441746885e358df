#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "utils/markup/col_rgba.h"

namespace orvak {

/// A colour as a text gave it.
struct ParsedColor {
    ColRGBA color;
    bool hasAlpha = false;  ///< The text stated the alpha; without that the colour is opaque.
    bool isNone = false;    ///< "none" or "transparent": a colour that is to be treated as absent.

    /// The colour, with `alpha` where the text stated none.
    constexpr ColRGBA OrAlpha(uint8_t alpha) const { return hasAlpha ? color : color.WithAlpha(alpha); }
};

/// Reads the colour syntax of HTML attributes: a colour name in any case, "none" or "transparent" in lower case,
/// or '#' and 3, 4, 6 or 8 hexadecimal digits.
std::optional<ParsedColor> ParseHtmlColor(std::string_view text);

/// The same syntax, for callers that want the bare colour.
std::optional<ColRGBA> StringToRGBA(std::string_view text);
std::optional<ColRGB> StringToRGB(std::string_view text);

/// "#rrggbbaa", or "#rrggbb" for an opaque colour when asked.
std::string RGBAToString(ColRGBA color, bool dropOpaqueAlpha = false);
/// "#rrggbb", followed by the alpha unless the colour is opaque.
std::string RGBToString(ColRGBA color);

/// The components are printed as given: one above 255 takes more than two digits.
std::string RGBAToString(int red, int green, int blue, int alpha);
std::string RGBToString(int red, int green, int blue);

/// The components are truncated and clamped to 0..255.
std::string RGBAFloatToString(float red, float green, float blue, float alpha);
std::string RGBFloatToString(float red, float green, float blue);

}  // namespace orvak
