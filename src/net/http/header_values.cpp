#include "net/http/header_values.h"

#include <optional>
#include <utility>

#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

constexpr std::string_view kSeparators = "\t\n\r \"(),:;<=>?@[\\]{}";

/// Consumes `mark` if it comes next, and the blanks on both sides of it.
bool ConsumeMark(std::string_view& text, std::string_view mark) {
    text = TrimLeadingSpace(text);
    if (!ConsumePrefix(text, mark)) return false;
    text = TrimLeadingSpace(text);
    return true;
}

/// A token or a quoted string. One that lacks its closing quote is left unconsumed.
std::optional<std::string> ConsumeWord(std::string_view& text) {
    if (!text.starts_with('"')) return std::string(ConsumeUntil(text, kSeparators));
    std::string word;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            text.remove_prefix(i + 1);
            return word;
        }
        if (text[i] == '\\') ++i;
        word += CharAt(text, i);
    }
    return std::nullopt;
}

void ConsumeParameters(std::string_view& text, QueryParams& params) {
    while (ConsumeMark(text, ";")) {
        const std::string_view name = ConsumeUntil(text, kSeparators);
        const std::optional<std::string> value = ConsumeMark(text, "=") ? ConsumeWord(text) : std::string();
        if (!name.empty() && value) params.SetParam(name, std::string_view(*value));
    }
}

}  // namespace

std::vector<HeaderValue> ParseHeaderValues(std::string_view& text) {
    std::vector<HeaderValue> values;
    text = TrimLeadingSpace(text);
    do {
        std::optional<std::string> word = ConsumeWord(text);
        if (!word) break;
        values.push_back({.value = std::move(*word)});
        ConsumeParameters(text, values.back().params);
    } while (ConsumeMark(text, ","));
    return values;
}

}  // namespace orvak
