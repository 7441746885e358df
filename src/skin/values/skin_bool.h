#pragma once

#include <cstdint>
#include <string_view>

#include "skin/values/param_type.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/qx_string.h"

namespace orvak {

struct IString;

/// A yes or no of a skin.
struct IBool : IBaseType {
    IBool() : IBaseType(IParamType::ParamBool) {}
    IBool(bool on) : IBaseType(IParamType::ParamBool), value(on) {}
    IBool(int number) : IBool(number != 0) {}
    /// "true" and "on" as written, or any text whose number is not 0.
    explicit IBool(std::string_view text) : IBool(FromText(text)) {}
    /// A text, not a pointer to be tested.
    explicit IBool(const char* text) : IBool(std::string_view(text ? text : "")) {}
    explicit IBool(const IString& text);

    IBool& operator=(std::string_view text) { return *this = IBool(text); }
    IBool& operator=(const char* text) { return *this = IBool(text); }

    bool operator==(bool on) const { return (value != 0) == on; }
    bool operator==(const IBool& other) const { return value == other.value; }
    explicit operator bool() const { return value != 0; }

    QXString Format() const { return value ? "true" : "false"; }
    void FormatXML(StringEditor& out) const { out << (value ? "true" : "false"); }

    static bool FromText(std::string_view text);

    uint8_t value = 0;
};

}  // namespace orvak
