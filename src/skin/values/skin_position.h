#pragma once

#include <cstdint>
#include <string_view>

#include "skin/values/param_type.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/qx_string.h"

namespace orvak {

struct IString;

/// A pair of integers: a position "x,y", or a size "WxH". "none" or an empty text reads as (-1, -1).
struct IPositionBase : IBaseType {
    IPositionBase() : IBaseType(IParamType::ParamPosition) {}
    IPositionBase(int32_t x, int32_t y, char separator = ',')
        : IBaseType(IParamType::ParamPosition), x(x), y(y), separator(separator) {}
    IPositionBase(const IPositionBase& other) = default;
    virtual ~IPositionBase() = default;

    /// Takes x and y only, then validates them.
    IPositionBase& operator=(const IPositionBase& other);

    /// Keeps the pair within what the kind allows; only a size has limits.
    virtual void Validate() {}
    void FromString(std::string_view text);

    bool operator==(const IPositionBase& other) const { return x == other.x && y == other.y; }

    /// "x,y", or "WxH" for a size.
    QXString Format() const;
    /// `<value-size x="..." y="..."/>`.
    void FormatXML(StringEditor& out) const;

    int32_t x = 0;
    int32_t y = 0;
    char separator = ',';
};

struct IPosition : IPositionBase {
    IPosition() = default;
    IPosition(int32_t x, int32_t y) : IPositionBase(x, y) {}
    explicit IPosition(std::string_view text) { FromString(text); }
    explicit IPosition(const IString& text);
    explicit IPosition(const char* text) : IPosition(std::string_view(text ? text : "")) {}
    IPosition(const IPosition& other) = default;
    IPosition& operator=(const IPositionBase& other) {
        IPositionBase::operator=(other);
        return *this;
    }
    IPosition& operator=(const IPosition& other) = default;
};

/// A size never holds a negative number, except (-1, -1) read from "none".
struct ISize : IPositionBase {
    ISize() : IPositionBase(0, 0, 'x') {}
    ISize(int32_t x, int32_t y) : IPositionBase(x, y, 'x') { Validate(); }
    explicit ISize(const IPositionBase& other) : ISize(other.x, other.y) {}
    explicit ISize(std::string_view text) : ISize() { FromString(text); }
    explicit ISize(const IString& text);
    explicit ISize(const char* text) : ISize(std::string_view(text ? text : "")) {}
    ISize(const ISize& other) = default;
    ISize& operator=(const IPositionBase& other) {
        IPositionBase::operator=(other);
        return *this;
    }
    ISize& operator=(const ISize& other) = default;

    void Validate() override;
};

/// A pair of floats, written as the library writes floats.
struct IPositionFloatBase : IBaseType {
    IPositionFloatBase() : IBaseType(IParamType::ParamPositionFloat) {}
    IPositionFloatBase(float x, float y, char separator = ',')
        : IBaseType(IParamType::ParamPositionFloat), x(x), y(y), separator(separator) {}
    IPositionFloatBase(const IPositionFloatBase& other) = default;
    IPositionFloatBase& operator=(const IPositionFloatBase& other) = default;
    virtual ~IPositionFloatBase() = default;

    virtual void Validate() {}
    void FromString(std::string_view text);

    bool operator==(const IPositionFloatBase& other) const { return x == other.x && y == other.y; }
    /// Each float against the integer, exactly.
    bool operator==(const IPositionBase& other) const {
        return x == static_cast<float>(other.x) && y == static_cast<float>(other.y);
    }

    QXString Format() const;
    void FormatXML(StringEditor& out) const;

    float x = 0;
    float y = 0;
    char separator = ',';
};

struct IPositionFloat : IPositionFloatBase {
    IPositionFloat() = default;
    IPositionFloat(float x, float y) : IPositionFloatBase(x, y) {}
    explicit IPositionFloat(const IPositionBase& other)
        : IPositionFloatBase(static_cast<float>(other.x), static_cast<float>(other.y)) {}
    explicit IPositionFloat(std::string_view text) { FromString(text); }
    explicit IPositionFloat(const char* text) : IPositionFloat(std::string_view(text ? text : "")) {}
};

}  // namespace orvak
