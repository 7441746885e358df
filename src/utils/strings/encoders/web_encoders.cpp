// The encoders of `StringEditor` for HTML, XML, JavaScript and URLs.

#include "utils/strings/encoders/encode_runs.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/utf8.h"

namespace orvak {
namespace {

// Null means that the byte has no escape here. The HTML and XML encoders deal with quotes first
// and fall back on this for the rest.
const char* MarkupEscape(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return nullptr;
    }
}

/// The "://" that begins `text` and the rest of the address after it, without the punctuation of the sentence around.
std::string_view AddressTail(std::string_view text) {
    constexpr std::string_view kSchemeEnd = "://";
    // The search starts behind the "://", and the loop below stops at a slash, so at least those
    // three bytes remain and back() has a byte to read. "://a.b/c, and" is first cut at the space
    // and then loses its comma, which leaves "://a.b/c".
    std::string_view tail = text.substr(0, text.find_first_of(" \t\n\v\f\r[]<>()\"'\\", kSchemeEnd.size()));
    while (IsAsciiPunct(tail.back()) && tail.back() != '/') tail.remove_suffix(1);
    return tail;
}

/// The offset of the first "://" that follows a letter or a digit.
size_t FindAddressTail(std::string_view text) {
    // Starting at 1 leaves a byte before each match for the test of text[offset - 1]; a "://" at
    // the very start has no scheme and is passed over.
    size_t offset = text.find("://", 1);
    while (offset != std::string_view::npos && !IsAsciiAlnum(text[offset - 1])) offset = text.find("://", offset + 1);
    return offset;
}

bool IsAlnumOr(std::string_view marks, char c) {
    return IsAsciiAlnum(c) || marks.find(c) != std::string_view::npos;
}

/// Appends the "%" escape of the first byte of `source`, or drops an internal code that stands there.
void EscapeUrlByte(StringEditor& out, std::string_view& source) {
    // An internal code is the mark and the byte after it, and both are dropped. A mark at the very
    // end has no second byte, hence the check for an empty source.
    const char byte = ConsumeByte(source);
    if (byte != kTextCodeMark) {
        out.Add('%').Add2x(static_cast<uint8_t>(byte));
    } else if (!source.empty()) {
        source.remove_prefix(1);
    }
}

constexpr size_t kUrlEscapeLength = 3;

// Both digits are required: "%zz" is no escape, and its percent sign is then treated as an
// ordinary character.
bool StartsWithUrlEscape(std::string_view text) {
    return text.starts_with('%') && IsHexDigit(CharAt(text, 1)) && IsHexDigit(CharAt(text, 2));
}

}  // namespace

StringEditor& StringEditor::AddHtmlEncoded(std::string_view source, Flags<HtmlOption> options) {
    const auto escapeOf = [quotes = options.Has(HtmlOption::kEncodeQuotes)](char c) {
        if (quotes && c == '"') return "&#34;";
        if (quotes && c == '\'') return "&#39;";
        return MarkupEscape(c);
    };
    while (options.Has(HtmlOption::kKeepAddresses)) {
        const size_t offset = FindAddressTail(source);
        if (offset == std::string_view::npos) break;
        const std::string_view tail = AddressTail(source.substr(offset));
        EncodeBytes(*this, source.substr(0, offset), escapeOf).Add(tail);
        source.remove_prefix(offset + tail.size());
    }
    // What follows the last address, or the whole source when addresses are not kept.
    return EncodeBytes(*this, source, escapeOf);
}

StringEditor& StringEditor::AddXmlEncoded(std::string_view source) {
    return EncodeBytes(*this, source, [](char c) {
        if (c == '"') return "&quot;";
        if (c == '\'') return "&apos;";
        return MarkupEscape(c);
    });
}

// The flag changes the double quote alone. Backslashes are doubled, so an escape already written
// in the source comes out as literal text.
StringEditor& StringEditor::AddJavaScriptEncoded(std::string_view source, bool quoteAsEntity) {
    return EncodeBytes(*this, source, [quoteAsEntity](char c) -> const char* {
        switch (c) {
            case '\t': return "\\t";
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\'': return "\\'";
            case '\\': return "\\\\";
            case '"': return quoteAsEntity ? "&quot;" : "\\\"";
            default: return nullptr;
        }
    });
}

// Form encoding: a space becomes "+" and a line feed becomes the pair "%0d%0a". Other bytes
// outside the plain set are escaped one by one, so a two-byte UTF-8 character gives two escapes.
StringEditor& StringEditor::AddUrlEncoded(std::string_view source) {
    const auto isPlain = [](char c) { return IsAlnumOr("-._", c); };
    return EncodeRuns(*this, source, isPlain, [this](std::string_view& rest) {
        if (ConsumePrefix(rest, " ")) {
            Add('+');
        } else if (ConsumePrefix(rest, "\n")) {
            Add("%0d%0a");
        } else {
            EscapeUrlByte(*this, rest);
        }
    });
}

// For a whole address: the marks that divide its parts stay as they are, and so do escapes that it
// already has. A space is escaped here, not turned into "+".
StringEditor& StringEditor::AddUrlEncoded_Http(std::string_view source) {
    const auto isPlain = [](char c) { return IsAlnumOr("!&*+,-./:;=?@_~", c); };
    return EncodeRuns(*this, source, isPlain, [this](std::string_view& rest) {
        if (StartsWithUrlEscape(rest)) {
            // Passing on the percent sign is enough, since the two digits after it are plain and
            // go out with the next run. "%41" stays "%41", while the sign in "100%" is escaped.
            Add(ConsumeByte(rest));
        } else {
            EscapeUrlByte(*this, rest);
        }
    });
}

StringEditor& StringEditor::AddUrlDecoded(std::string_view source) {
    const auto isPlain = [](char c) { return c != '+' && c != '%'; };
    char lastEscaped = '\0';
    return EncodeRuns(*this, source, isPlain, [&](std::string_view& rest) {
        // What stops a run is a "+" or a "%". The first stands for a space; a percent sign without
        // two hexadecimal digits behind it is kept as text, and the bytes after it are read as
        // usual.
        if (!StartsWithUrlEscape(rest)) {
            Add(ConsumeByte(rest) == '+' ? ' ' : '%');
            return;
        }
        const auto byte = static_cast<char>(ParseHexDigits(rest.substr(1), 2).value);
        rest.remove_prefix(kUrlEscapeLength);
        if (byte != '\n' || lastEscaped != '\r') Add(byte);
        lastEscaped = byte;
    });
}

}  // namespace orvak
