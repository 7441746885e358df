#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "skin/values/param_type.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/qx_string.h"

namespace orvak {

struct IString;

/// One row of an enumeration. A table is a static array ended by a row whose keyword is null. A row without a display
/// name is an alias that is only read.
struct IEnumTable {
    const char* keyword = nullptr;  ///< Compared without regard to case.
    int32_t value = 0;
    const char* displayName = nullptr;

    bool operator==(int32_t number) const { return value == number; }
    bool operator==(const IString& text) const;
};

/// A value from a table of keywords. Bound to a table, it never holds a value that the table lacks.
struct IEnum : IBaseType {
    IEnum() = default;
    /// Bound to the table, with the value of its first row.
    IEnum(const IEnumTable* rows);
    /// Unbound; the value as given.
    explicit IEnum(int32_t number) : value(number) {}
    /// Unbound; a text that begins with a digit gives its number, any other 0.
    explicit IEnum(std::string_view text);

    /// The row whose keyword is the text in any case; else a number that the text begins with; else the first row.
    IEnum& operator=(std::string_view text);
    IEnum& operator=(const IString& text);
    /// The number when some row has it; else the first row.
    IEnum& operator=(int32_t number);

    bool operator==(const IEnum& other) const { return table == other.table && value == other.value; }
    bool operator==(int32_t number) const { return value == number; }
    /// Whether the first row with that keyword has the current value.
    bool operator==(std::string_view keyword) const;
    bool operator==(const char* keyword) const { return *this == std::string_view(keyword ? keyword : ""); }
    bool operator==(const QXString& keyword) const { return *this == keyword.View(); }
    explicit operator bool() const { return value != 0; }
    int32_t operator&(int32_t bits) const { return value & bits; }
    int32_t operator^(int32_t bits) const { return value ^ bits; }

    std::span<const IEnumTable> Rows() const { return {table, table ? static_cast<size_t>(rowCount) : 0}; }
    /// The keyword of the first row with the value, or null.
    const char* Keyword() const;
    /// The text of `Format`, which lasts as long as the enum and its value.
    explicit operator const char*() const;

    /// The keyword, or the value in decimal when no row has it.
    QXString Format() const;
    /// `value-enum` with the keyword, or the bare number.
    void FormatXML(StringEditor& out) const;

    const IEnumTable* table = nullptr;
    int32_t rowCount = 0;
    int32_t value = 0;

private:
    mutable char numberText[12] = {};
};

}  // namespace orvak
