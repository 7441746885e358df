#include "skin/values/skin_color.h"

#include "skin/values/skin_string.h"
#include "utils/markup/color_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

IColor::IColor(const IString& text) : IColor(text.View()) {}

IColor& IColor::operator=(std::string_view text) {
    if (EqualsNoCase(text, "none")) {
        *this = IColor();
        return *this;
    }
    isNone = 0;
    if (EqualsNoCase(text, "transparent")) {
        color = kTransparentBlack;
        return *this;
    }
    // A text that is no colour leaves opaque black.
    color = StringToRGBA(text).value_or(kOpaqueBlack);
    return *this;
}

QXString IColor::Format() const {
    if (isNone) return "none";
    if (color.a == 0) return "transparent";
    return RGBToString(color);
}

QXString IColor::FormatRgba() const {
    return RGBAToString(color);
}

void IColor::FormatXML(StringEditor& out) const {
    if (isNone) {
        out << "<value-color/>";
        return;
    }
    out << "<value-color>" << RGBToString(color.r, color.g, color.b) << "</value-color>";
}

}  // namespace orvak
