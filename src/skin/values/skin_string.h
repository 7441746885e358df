#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "skin/values/param_type.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/qx_string.h"

namespace orvak {

struct IBool;
struct IColor;
struct IValue;
struct IPositionBase;

/// How a skin text is to be written back.
enum class Quoting : int32_t {
    kBare = 0,
    kDouble = 1,
    kFile = 2,     ///< Single-quoted: the text names a file.
    kKeyword = 8,  ///< A parameter name that stood without an operator.
};

/// A text of a skin. An empty text and a missing one are the same thing here.
///
/// Copying takes the text and writes it double-quoted, except that an assignment keeps the quotes of a file name. A
/// move keeps the quoting whatever it is, so records in a growing array keep their marks.
struct IString : IBaseType {
    IString() = default;
    IString(const char* text) { *this = text; }
    IString(std::string_view text) { *this = text; }
    IString(const IString& other) : IBaseType(), chars(other.chars) {}
    IString(IString&& other) noexcept = default;
    explicit IString(const IBool& value);
    explicit IString(const IColor& value);
    explicit IString(const IValue& value);
    explicit IString(const IPositionBase& value);

    IString& operator=(const IString& other);
    IString& operator=(IString&& other) noexcept = default;
    IString& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }
    IString& operator=(std::string_view text);

    bool operator==(std::string_view text) const { return chars == text; }
    bool operator==(const char* text) const { return chars == (text ? text : ""); }
    bool operator==(const QXString& text) const { return chars == text.View(); }

    const char* CStr() const { return chars.c_str(); }
    explicit operator const char*() const { return CStr(); }
    std::string_view View() const { return chars; }
    explicit operator bool() const { return !chars.empty(); }
    bool IsEmpty() const { return chars.empty(); }
    int GetLength() const { return static_cast<int>(chars.size()); }

    /// The text as the text form writes it: quoted and escaped as `quoting` says, or bare.
    QXString Format() const;
    /// `value-string`, `value-file` or the bare text, encoded for XML.
    void FormatXML(StringEditor& out) const;

    /// The content of a quoted text, its escapes resolved; a text that begins with no quote comes back as it is.
    static std::string Unescape(std::string_view text);

    std::string chars;
    Quoting quoting = Quoting::kDouble;
};

/// Encodes a text for the skin's XML: markup characters and both quotes become references, "&" always, and control
/// characters other than tab, line feed and carriage return are left out.
void AddSkinXmlText(StringEditor& out, std::string_view text);

}  // namespace orvak
