#pragma once

#include <cstdint>
#include <string_view>

#include "skin/values/param_type.h"
#include "utils/markup/col_rgba.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/qx_string.h"

namespace orvak {

struct IString;

/// A colour of a skin, or "none": no colour at all, which keeps its components behind the flag.
struct IColor : IBaseType {
    /// "none".
    IColor() : IBaseType(IParamType::ParamColor) {}
    IColor(int r, int g, int b, int a)
        : IBaseType(IParamType::ParamColor),
          color{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)},
          isNone(0) {}
    /// "none" and "transparent" in any case, a colour name, or '#' and 3, 4, 6 or 8 hexadecimal digits.
    explicit IColor(std::string_view text) : IColor() { *this = text; }
    explicit IColor(const IString& text);
    explicit IColor(const char* text) : IColor(std::string_view(text ? text : "")) {}

    IColor& operator=(std::string_view text);

    bool operator==(const IColor& other) const { return color == other.color && isNone == other.isNone; }
    operator ColRGBA() const { return color; }

    /// "none", "transparent", "#rrggbb", or "#rrggbbaa" when the colour is not opaque.
    QXString Format() const;
    /// "#rrggbbaa" always.
    QXString FormatRgba() const;
    /// `value-color` with "#rrggbb", empty for "none".
    void FormatXML(StringEditor& out) const;

    ColRGBA color = kOpaqueBlack;
    uint8_t isNone = 1;
};

}  // namespace orvak
