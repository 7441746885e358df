#include "server/builtins/texts/text_forms.h"

#include <algorithm>

#include "server/builtins/receivers.h"
#include "server/builtins/texts/script_text.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak::server {
namespace {

/// 0 at the end.
char32_t ReadLetter(std::string_view& text) {
    while (text.starts_with(kTextCodeMark)) text.remove_prefix(std::min(kTextCodeLength, text.size()));
    return UnicodeToUpper(Utf8ReadChar(text));
}

OwnedValue InCase(Value value, bool (*change)(std::string&)) {
    std::string text(ScriptText(value).Bytes());
    return change(text) ? TextResult(text) : OwnedValue(value);
}

}  // namespace

int CompareTextNoCase(std::string_view a, std::string_view b) {
    while (true) {
        const char32_t left = ReadLetter(a);
        const char32_t right = ReadLetter(b);
        if (left != right) return left < right ? -1 : 1;
        if (left == 0) return 0;
    }
}

int SortTextOrder(std::span<const Value> texts, int (*compare)(std::string_view, std::string_view)) {
    int order = 0;
    for (size_t index = 1; index < texts.size(); ++index) {
        const int step = compare(ScriptText(texts[index]).Bytes(), ScriptText(texts[index - 1]).Bytes());
        if (step * order < 0) return 0;
        if (step != 0) order = step;
    }
    return order;
}

OwnedValue UpperText(Value value) {
    return InCase(value, Utf8MakeUpper);
}

OwnedValue LowerText(Value value) {
    return InCase(value, Utf8MakeLower);
}

std::string UrlDecode(std::string_view text) {
    constexpr size_t kDigits = 2;
    std::string decoded;
    uint32_t lastEscaped = 0;
    for (size_t offset = 0; offset < text.size(); ++offset) {
        const auto escape =
            text[offset] == '%' ? ParseHexDigits(text.substr(offset + 1), kDigits) : ParsedNumber<uint32_t>();
        if (escape.length != kDigits || escape.value == 0) {
            decoded += text[offset] == '+' ? ' ' : text[offset];
            continue;
        }
        if (escape.value != '\n' || lastEscaped != '\r') decoded += static_cast<char>(escape.value);
        lastEscaped = escape.value;
        offset += kDigits;
    }
    return decoded;
}

}  // namespace orvak::server
