// The encoder and decoder of `StringEditor` for JSON strings.

#include <optional>

#include "utils/strings/encoders/encode_runs.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/unicode/encodings.h"
#include "utils/strings/unicode/utf8_sequence.h"

namespace orvak {
namespace {

constexpr size_t npos = std::string_view::npos;

/// The control characters that are escaped by a letter, and their letters. The last is read, but never written.
constexpr std::string_view kLetteredControls = "\b\t\n\f\r\v";
constexpr std::string_view kControlLetters = "btnfrv";

constexpr Flags<JsonOption> kPairOptions = {JsonOption::kQuoted, JsonOption::kStripCodes};

void AddJsonEscape(StringEditor& out, char32_t codePoint) {
    if (codePoint >= kFirstPairedCodePoint) {
        out.Add("\\u").Add4x(HighSurrogateOf(codePoint)).Add("\\u").Add4x(LowSurrogateOf(codePoint));
        return;
    }
    const auto byte = static_cast<char>(codePoint);
    if (codePoint == '"' || codePoint == '\'' || codePoint == '\\') {
        out.Add('\\').Add(byte);
    } else if (codePoint < ' ' && byte != '\v' && kLetteredControls.find(byte) != npos) {
        out.Add('\\').Add(kControlLetters[kLetteredControls.find(byte)]);
    } else {
        out.Add("\\u").Add4x(static_cast<uint16_t>(codePoint));
    }
}

/// The value of a whole \x, \u or \U escape, which is taken off the text; the text begins at the escape's letter.
std::optional<char32_t> ConsumeHexEscape(std::string_view& text) {
    const size_t kind = std::string_view("xuU").find(CharAt(text, 0));
    if (kind == npos) return std::nullopt;
    const size_t digitCount = 2 * (kind + 1);
    const ParsedNumber number = ParseHexDigits(text.substr(1), digitCount);
    if (number.length != digitCount) return std::nullopt;
    text.remove_prefix(1 + digitCount);
    return number.value;
}

/// Joins a high surrogate with the escape of a low one, if that is what comes next.
char32_t CompletePair(char32_t first, std::string_view& text) {
    std::string_view rest = text;
    if (!IsHighSurrogate(first) || !ConsumePrefix(rest, "\\")) return first;
    const std::optional<char32_t> second = ConsumeHexEscape(rest);
    if (!second || !IsLowSurrogate(*second)) return first;
    text = rest;
    return JoinSurrogates(first, *second);
}

/// Decodes the escape whose backslash has just been taken off the text.
void DecodeEscape(StringEditor& out, std::string_view& text) {
    if (const std::optional<char32_t> value = ConsumeHexEscape(text)) {
        char bytes[kMaxUtf8CharLength];
        if (*value != 0) out.Add(std::string_view(bytes, WriteUtf8Sequence(bytes, CompletePair(*value, text))));
        return;
    }
    const char letter = text.empty() ? '\\' : ConsumeByte(text);
    switch (letter) {
        case '\n': ConsumePrefix(text, "\r"); break;
        case '\r': ConsumePrefix(text, "\n"); break;
        case 'x':
        case 'u':
        case 'U': out.Add('\\').Add(letter); break;
        default:
            const size_t control = kControlLetters.find(letter);
            out.Add(control == npos ? letter : kLetteredControls[control]);
    }
}

}  // namespace

StringEditor& StringEditor::AddJsonEncodedUtf8(std::string_view source, Flags<JsonOption> options) {
    const bool quoted = options.Has(JsonOption::kQuoted);
    const auto isPlain = [quoted](unsigned char c) {
        return c >= ' ' && c < 0x80 && c != '"' && c != '\\' && (quoted || c != '\'');
    };
    if (quoted) Add('"');
    EncodeRuns(*this, source, isPlain, [&](std::string_view& rest) {
        if (rest.front() == kTextCodeMark && options.Has(JsonOption::kStripCodes)) {
            rest.remove_prefix(rest.size() > 1 ? 2 : 1);
        } else {
            AddJsonEscape(*this, Utf8ReadChar(rest));
        }
    });
    return quoted ? Add('"') : *this;
}

StringEditor& StringEditor::AddJsonName(std::string_view name, bool comma) {
    if (comma) Add(',');
    return AddJsonEncodedUtf8(name, kPairOptions).Add(':');
}

StringEditor& StringEditor::AddJsonEncodedPair(std::string_view name, const char* value, bool comma) {
    return value ? AddJsonEncodedPair(name, std::string_view(value), comma) : AddJsonName(name, comma).Add("null");
}

StringEditor& StringEditor::AddJsonEncodedPair(std::string_view name, std::string_view value, bool comma) {
    return AddJsonName(name, comma).AddJsonEncodedUtf8(value, kPairOptions);
}

StringEditor& StringEditor::AddJsonEncodedPair(std::string_view name, bool value, bool comma) {
    return AddJsonName(name, comma).Add(value ? "true" : "false");
}

StringEditor& StringEditor::AddJsonEncodedPair(std::string_view name, double value, bool comma) {
    return AddJsonName(name, comma) << value;
}

std::string_view StringEditor::AddJsonDecodedUtf8(std::string_view source, char quote) {
    if (quote == '\0') quote = source.starts_with('"') || source.starts_with('\'') ? ConsumeByte(source) : '"';
    while (true) {
        Add(ConsumeWhile(source, [quote](char c) { return c != quote && c != '\\'; }));
        if (source.empty() || ConsumeByte(source) == quote) return source;
        DecodeEscape(*this, source);
    }
}

}  // namespace orvak
