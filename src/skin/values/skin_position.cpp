#include "skin/values/skin_position.h"

#include <cstdio>
#include <string>

#include "skin/values/skin_string.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kPairSeparators = ",xX";

bool MeansNoPair(std::string_view text) {
    return text.empty() || EqualsNoCase(text, "none");
}

/// The text before and after the first separator; with none, all of it is the second part.
std::pair<std::string_view, std::string_view> SplitPair(std::string_view text) {
    const size_t separator = text.find_first_of(kPairSeparators);
    if (separator == std::string_view::npos) return {{}, text};
    return {text.substr(0, separator), text.substr(separator + 1)};
}

}  // namespace

IPositionBase& IPositionBase::operator=(const IPositionBase& other) {
    x = other.x;
    y = other.y;
    Validate();
    return *this;
}

void IPositionBase::FromString(std::string_view text) {
    if (MeansNoPair(text)) {
        x = y = -1;
        return;
    }
    const auto [first, second] = SplitPair(text);
    x = ParseInt32(first).value;
    y = ParseInt32(second).value;
    Validate();
}

QXString IPositionBase::Format() const {
    char text[32];
    std::snprintf(text, sizeof text, "%d%c%d", x, separator, y);
    return text;
}

void IPositionBase::FormatXML(StringEditor& out) const {
    out << "<value-size x=\"" << x << "\" y=\"" << y << "\"/>";
}

IPosition::IPosition(const IString& text) : IPosition(text.View()) {}

ISize::ISize(const IString& text) : ISize(text.View()) {}

void ISize::Validate() {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
}

void IPositionFloatBase::FromString(std::string_view text) {
    if (MeansNoPair(text)) {
        x = y = -1.0f;
        return;
    }
    const auto [first, second] = SplitPair(text);
    x = static_cast<float>(ParseDouble(first).value);
    y = static_cast<float>(ParseDouble(second).value);
    Validate();
}

QXString IPositionFloatBase::Format() const {
    std::string text = NumberText(x);
    if (separator != '\0') text += separator;
    text += NumberText(y);
    return text;
}

void IPositionFloatBase::FormatXML(StringEditor& out) const {
    out << "<value-size x=\"" << x << "\" y=\"" << y << "\"/>";
}

}  // namespace orvak
