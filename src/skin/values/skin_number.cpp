#include "skin/values/skin_number.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "skin/values/skin_string.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

/// Cuts towards zero, holding the result within the range of an `int`; NaN gives 0.
int32_t TruncateSaturated(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool IsWhole(double value) {
    return value == std::floor(value);
}

}  // namespace

IValue::IValue(const IString& text) : IValue(text.View()) {}

IValue& IValue::operator=(std::string_view text) {
    SetDouble(ParseDouble(text).value);
    return *this;
}

void IValue::SetDouble(double value) {
    if (IsWhole(value)) {
        number = TruncateSaturated(value);
        numberKind = NumberKind::kInteger;
        return;
    }
    SetFloat(static_cast<float>(value));
}

void IValue::SetFloat(float value) {
    if (IsWhole(value)) {
        number = TruncateSaturated(value);
        numberKind = NumberKind::kInteger;
        return;
    }
    number = std::bit_cast<int32_t>(value);
    numberKind = NumberKind::kFloat;
}

IValue::operator int() const {
    if (!IsFloat()) return number;
    return TruncateSaturated(std::floor(static_cast<double>(AsFloat()) + 0.5));
}

IValue::operator bool() const {
    if (!IsFloat()) return number != 0;
    return std::fabs(AsFloat()) >= kMargin;
}

bool IValue::operator==(const IValue& other) const {
    if (BothIntegers(other)) return number == other.number;
    return std::fabs(AsFloat() - other.AsFloat()) < kMargin;
}

bool IValue::operator<(const IValue& other) const {
    if (BothIntegers(other)) return number < other.number;
    return other.AsFloat() - kMargin > AsFloat();
}

bool IValue::operator<=(const IValue& other) const {
    if (BothIntegers(other)) return number <= other.number;
    return !(AsFloat() > other.AsFloat() + kMargin);
}

bool IValue::operator>(const IValue& other) const {
    if (BothIntegers(other)) return number > other.number;
    return AsFloat() > other.AsFloat() + kMargin;
}

bool IValue::operator>=(const IValue& other) const {
    if (BothIntegers(other)) return number >= other.number;
    return !(other.AsFloat() - kMargin > AsFloat());
}

bool IValue::operator<(float other) const {
    return IsFloat() ? *this < IValue(other) : AsFloat() < other;
}

bool IValue::operator<=(float other) const {
    return IsFloat() ? *this <= IValue(other) : AsFloat() <= other;
}

bool IValue::operator>(float other) const {
    return IsFloat() ? *this > IValue(other) : AsFloat() > other;
}

bool IValue::operator>=(float other) const {
    return IsFloat() ? *this >= IValue(other) : AsFloat() >= other;
}

QXString IValue::Format() const {
    char text[64];
    if (!IsFloat()) {
        std::snprintf(text, sizeof text, "%d", number);
    } else if (const float value = AsFloat(); IsWhole(value)) {
        std::snprintf(text, sizeof text, "%d", TruncateSaturated(value));
    } else {
        std::snprintf(text, sizeof text, "%0.6f", static_cast<double>(value));
    }
    return text;
}

void IValue::FormatXML(StringEditor& out) const {
    if (IsFloat()) {
        out << AsFloat();
    } else {
        out << number;
    }
}

bool IValue::DiffersFrom(const IValue& other) const {
    if (BothIntegers(other)) return number != other.number;
    return std::fabs(AsFloat() - other.AsFloat()) >= kMargin;
}

}  // namespace orvak
