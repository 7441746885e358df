#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "skin/values/param_type.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/qx_string.h"

namespace orvak {

struct IString;

enum class NumberKind : uint8_t {
    kInteger = 0,
    kFloat = 1,
    kNull = 2,  ///< Unset; every operation but `IsNull` reads it as the integer it holds.
};

/// A number of a skin: an integer, or a float when it has a fraction. Whole values are always kept as integers.
/// Comparisons that involve a float allow a margin of 1e-6.
struct IValue : IBaseType {
    static constexpr float kMargin = 1e-6f;

    IValue() : IBaseType(IParamType::ParamValue) {}
    IValue(int number) : IBaseType(IParamType::ParamValue), number(number) {}
    IValue(float number) : IValue() { SetFloat(number); }
    IValue(double number) : IValue(static_cast<float>(number)) {}
    explicit IValue(std::string_view text) : IValue() { *this = text; }
    explicit IValue(const IString& text);
    explicit IValue(const char* text) : IValue(std::string_view(text ? text : "")) {}

    static IValue Null() {
        IValue value;
        value.numberKind = NumberKind::kNull;
        return value;
    }
    bool IsNull() const { return numberKind == NumberKind::kNull; }
    bool IsFloat() const { return numberKind == NumberKind::kFloat; }

    IValue& operator=(std::string_view text);

    /// The float, or the integer as a float.
    float AsFloat() const { return IsFloat() ? std::bit_cast<float>(number) : static_cast<float>(number); }
    /// The integer, or the float rounded half up and held within the range of an `int`.
    operator int() const;
    operator float() const { return AsFloat(); }
    operator double() const { return AsFloat(); }
    explicit operator bool() const;

    bool operator==(const IValue& other) const;
    bool operator==(int other) const { return *this == IValue(other); }
    bool operator==(float other) const { return *this == IValue(other); }
    bool operator<(const IValue& other) const;
    bool operator<=(const IValue& other) const;
    bool operator>(const IValue& other) const;
    bool operator>=(const IValue& other) const;
    bool operator<(int other) const { return *this < IValue(other); }
    bool operator<=(int other) const { return *this <= IValue(other); }
    bool operator>(int other) const { return *this > IValue(other); }
    bool operator>=(int other) const { return *this >= IValue(other); }
    /// An integer is compared with a float argument exactly, as a float.
    bool operator<(float other) const;
    bool operator<=(float other) const;
    bool operator>(float other) const;
    bool operator>=(float other) const;

    /// "%d" for an integer or a whole float, else "%0.6f".
    QXString Format() const;
    /// An integer, or a float as the library writes floats.
    void FormatXML(StringEditor& out) const;

    /// Whether two values differ, as the writers compare them with a default.
    bool DiffersFrom(const IValue& other) const;

    int32_t number = 0;  ///< The integer, or the bits of the float.
    NumberKind numberKind = NumberKind::kInteger;

private:
    void SetFloat(float value);
    void SetDouble(double value);
    bool BothIntegers(const IValue& other) const { return !IsFloat() && !other.IsFloat(); }
};

}  // namespace orvak
