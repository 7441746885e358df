#include "server/builtins/texts/number_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "server/builtins/texts/script_text.h"
#include "server/model/values/script_calls.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr int kMostDigits = 100;
constexpr int kGreatestWidth = 32;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerWeek = 7 * kSecondsPerDay;

bool CheckRadix(int radix, std::string_view refusal) {
    const bool isValid = radix >= 2 && radix <= 36;
    if (!isValid) RuntimeError(refusal);
    return isValid;
}

std::optional<double> ReadInRadix(std::string_view text, int radix) {
    const bool isNegative = ConsumePrefix(text, "-");
    const ParsedNumber<uint32_t> whole = ParseU32(text, radix);
    if (!whole) return std::nullopt;
    text.remove_prefix(whole.length);

    double number = whole.value;
    if (ConsumePrefix(text, ".")) {
        const ParsedNumber<uint32_t> fraction = ParseU32(text, radix);
        number += fraction.value / std::pow(radix, fraction.length);
        text.remove_prefix(fraction.length);
    }
    if (ConsumePrefixNoCase(text, "e")) number *= std::pow(radix, ParseInt32(text).value);
    return isNegative ? -number : number;
}

int64_t SecondsSince1970(Value time) {
    const int64_t now = std::time(nullptr);
    if (time.IsNull()) return now;
    const int64_t seconds = FloatToInt32Clamped(ValueToFloat(time) / 10);
    return seconds + (seconds < kSecondsPerWeek ? now - now % kSecondsPerDay : kScriptEpoch);
}

}  // namespace

std::optional<float> TextToNum(std::string_view text, int radix) {
    if (!CheckRadix(radix, "invalid radix")) return std::nullopt;
    if (radix != 10) return ReadInRadix(text, radix);
    const ParsedNumber<double> number = ParseDouble(text);
    return number ? std::optional(static_cast<float>(number.value)) : std::nullopt;
}

std::string NumToText(float number, int significantDigits) {
    return GeneralNumberText(number, std::clamp(significantDigits, 0, kMostDigits));
}

/// Every radix writes 0 as the digit "0": an empty text would read back as no number at all.
std::string NumToText(float number, int width, int radix) {
    if (!CheckRadix(radix, "bad radix")) return {};
    char room[kGreatestWidth];
    std::string digits(room, std::to_chars(room, std::end(room), FloatToU32Clamped(std::fabs(number)), radix).ptr);

    const auto length = static_cast<size_t>(std::abs(std::clamp(width, -kGreatestWidth, kGreatestWidth)));
    const size_t padding = length - std::min(length, digits.size());
    if (width > 0) digits.insert(0, padding, '0');
    if (width < 0 && (radix == 10 || radix == 16)) digits.append(padding, ' ');
    return number < 0 ? "-" + digits : digits;
}

std::string TimeToText(std::span<const Value> args) {
    const auto argument = [&](size_t index) { return index < args.size() ? args[index] : kNullValue; };
    const float zone = argument(2).IsNumber() ? argument(2).AsNumber() : StringEditor::kNoTimeZone;
    return StringEditor().AddTimeStr(SecondsSince1970(argument(0)), ScriptText(argument(1)).Bytes(), zone).DetachStr();
}

}  // namespace orvak::server
