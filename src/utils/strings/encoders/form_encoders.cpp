// The encoders of `StringEditor` that give another form of a text or number: case, keys, numerals and 8-bit text.

#include <cstdlib>

#include "utils/strings/encoders/encode_runs.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/key_forms.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"
#include "utils/strings/unicode/utf8_sequence.h"

namespace orvak {
namespace {

struct RomanSymbol {
    int value;
    const char* letters;
};

constexpr RomanSymbol kRomanSymbols[] = {
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
};

/// UTF-8 as it was first defined, with room for 31 bits.
constexpr size_t kLongestOldUtf8Sequence = 6;

}  // namespace

StringEditor& StringEditor::AddLower(std::string_view source) {
    return Add(AsciiLowered(source));
}

StringEditor& StringEditor::AddUpper(std::string_view source) {
    return Add(AsciiUppered(source));
}

StringEditor& StringEditor::AddUpperRoman(int32_t number) {
    if (number < 0) Add('-');
    int64_t rest = std::abs(int64_t{number});
    for (const RomanSymbol& symbol : kRomanSymbols) {
        for (; rest >= symbol.value; rest -= symbol.value) Add(symbol.letters);
    }
    return *this;
}

StringEditor& StringEditor::AddLowerRoman(int32_t number) {
    return AddLower(StringEditor().AddUpperRoman(number));
}

StringEditor& StringEditor::AddUnixPath(std::string_view path) {
    return EncodeBytes(*this, path, [](char c) { return c == '\\' ? "/" : nullptr; });
}

StringEditor& StringEditor::Add_ckey(std::string_view name) {
    return Add(ToCkey(name));
}

StringEditor& StringEditor::Add_ckey_preserve_case(std::string_view name) {
    return Add(ToCkeyPreserveCase(name));
}

StringEditor& StringEditor::Add_cKey(std::string_view name) {
    return Add(ToCKey(name));
}

StringEditor& StringEditor::Add_cDotPath(std::string_view path) {
    return Add(ToCDotPath(path));
}

StringEditor& StringEditor::Add_cdotpath(std::string_view path) {
    return Add(ToCdotpath(path));
}

StringEditor& StringEditor::AddUtf8Char(char32_t codePoint) {
    char bytes[kMaxUtf8CharLength];
    return Add(std::string_view(bytes, Utf8EncodeChar(bytes, codePoint, sizeof bytes)));
}

StringEditor& StringEditor::EncodeAnsiAsUTF8(std::string_view source) {
    for (const char byte : source) AddUtf8Char(static_cast<uint8_t>(byte));
    return *this;
}

StringEditor& StringEditor::DecodeUTF8(std::string_view source) {
    while (!source.empty()) {
        const Utf8Sequence sequence = ReadUtf8Sequence(source, kLongestOldUtf8Sequence);
        if (sequence.length <= 1) {
            Add(ConsumeByte(source));
            continue;
        }
        const char byte = CodePointToAnsi(sequence.value).value_or(static_cast<char>(sequence.value));
        Add(byte == '\0' ? ' ' : byte);
        source.remove_prefix(sequence.length);
    }
    return *this;
}

}  // namespace orvak
