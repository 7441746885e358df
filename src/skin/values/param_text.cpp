/*
 * Reads parameter text into records, and writes records and font texts back. `ParamReader`
 * collects tokens in one flat list where names and values alternate, so the number of tokens tells
 * which comes next; the delimiters between them supply operators, separators and empty values.
 * `Records` then pairs the tokens up. Two bare words without an operator, such as "window main",
 * give a keyword name with a value.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "skin/values/param.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// These end bare values too: "a=b:c" gives "a" the value "b" and starts a new name "c". To stay in
// a value they have to be quoted or URL-encoded.
bool IsTerminator(char c) {
    return c == '\n' || c == '\r' || c == ';' || c == '&' || c == '?' || c == ':';
}

bool IsOperator(char c) {
    return c == '=' || c == '!';
}

/// Bytes from 0x80 up always belong to tokens.
bool IsDelimiter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return false;
    return IsTerminator(c) || IsOperator(c) || IsAsciiSpace(byte) || !IsAsciiPrint(byte);
}

struct Token {
    std::string text;
    bool isNull = false;
    Quoting quoting = Quoting::kBare;
    char mark = 0;  ///< The operator after a name, or the separator after a value.
};

/// The content of a quoted token with its escapes resolved.
std::string Unescaped(std::string_view content) {
    std::string out;
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\\') {
            out += content[i];
        } else if (++i < content.size()) {
            // Any other escaped character stands for itself, so an escaped quote gives a quote. A
            // lone backslash at the end is dropped.
            out += content[i] == 'n' ? '\n' : content[i] == 't' ? '\t' : content[i];
        }
    }
    return out;
}

/// '+' for a blank and "%xx" for a byte; an encoded line feed after a carriage return replaces it.
std::string UrlDecoded(std::string_view token) {
    std::string out;
    while (!token.empty()) UrlDecodeChar(token, out);
    return out;
}

/// The reader of parameter texts. Tokens alternate between names (even places) and values (odd places).
class ParamReader {
public:
    explicit ParamReader(std::string_view text) : text(text) {}

    std::vector<IParam> Read() {
        while (true) {
            SkipDelimiters();
            if (AtEnd()) break;
            // Tested only where a token would start, so the slashes in "a=x//y" stay part of the
            // value.
            if (text.substr(pos).starts_with("//")) {
                SkipComment();
                continue;
            }
            if (!ReadToken()) break;
        }
        return Records();
    }

private:
    bool AtEnd() const { return pos >= text.size(); }
    bool AtValue() const { return tokens.size() % 2 == 1; }
    // The latest name, whether or not its value has been added yet: index 0 with one token or two,
    // index 2 with three. There must be at least one token.
    Token& Name() { return tokens[tokens.size() - 1 - (AtValue() ? 0 : 1)]; }

    void SkipDelimiters() {
        for (; !AtEnd() && IsDelimiter(text[pos]); ++pos) {
            const char c = text[pos];
            if (AtValue()) {
                if (IsOperator(c)) {
                    // The first operator counts, so "a!=b" keeps '!'.
                    if (tokens.back().mark == 0) tokens.back().mark = c;
                    operatorSeen = true;
                } else if (IsTerminator(c)) {
                    PushNullValue();
                }
            } else if (!tokens.empty()) {
                // A blank holds the place until a terminator replaces it, and a later terminator
                // replaces an earlier one: "a=1 ;" ends up with ';'.
                if (IsTerminator(c) || tokens.back().mark == 0) tokens.back().mark = c;
            }
        }
        // The flag belongs to one name. If it were left standing, the '=' in "a=1;b" would keep
        // "b" from being marked as a keyword.
        if (!AtValue()) operatorSeen = false;
    }

    /// Ends an item that has no value.
    void PushNullValue() {
        MarkKeywordUnlessOperator();
        tokens.push_back({.isNull = true});
        operatorSeen = false;
    }

    void MarkKeywordUnlessOperator() {
        if (!operatorSeen) Name().quoting = Quoting::kKeyword;
    }

    /// A comment's line break never ends an item.
    void SkipComment() {
        while (!AtEnd() && text[pos] != '\n' && text[pos] != '\r') ++pos;
        while (!AtEnd() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    }

    /// False when the text ends with the token.
    bool ReadToken() {
        // Asked before the token is pushed, since the push flips the answer.
        const bool isValue = AtValue();
        const char first = text[pos];
        Token token;
        bool closed = false;
        if (first == '"' || first == '\'') {
            size_t end = pos + 1;
            while (end < text.size() && text[end] != first) end += text[end] == '\\' ? 2 : 1;
            // Stepping over an escape passes the end by one when a backslash is the last
            // character.
            end = std::min(end, text.size());
            token.text = Unescaped(text.substr(pos + 1, end - pos - 1));
            token.quoting = first == '\'' ? Quoting::kFile : Quoting::kBare;
            // A quote that is never closed takes the rest of the text as its content.
            closed = end < text.size();
            pos = closed ? end + 1 : end;
        } else {
            const size_t start = pos;
            while (!AtEnd() && !IsDelimiter(text[pos])) ++pos;
            // Decoding comes after the split, so "%3B" in a bare token becomes ';' without ending
            // the item. Quoted tokens resolve backslash escapes instead and keep '%' and '+' as
            // they are.
            token.text = UrlDecoded(text.substr(start, pos - start));
            closed = true;
        }
        tokens.push_back(std::move(token));
        // A value that ends the text still makes a keyword of a name without an operator, so that a section header on
        // the last line is read as one.
        if (isValue) MarkKeywordUnlessOperator();
        if (!closed || AtEnd()) return false;
        // Text glued to a closing quote is dropped.
        if (isValue) {
            while (!AtEnd() && !IsDelimiter(text[pos])) ++pos;
        }
        return true;
    }

    std::vector<IParam> Records() {
        // A name left over at the end gets an empty value, which makes the count even for the
        // pairing below.
        if (AtValue()) PushNullValue();
        std::vector<IParam> params(tokens.size() / 2);
        for (size_t i = 0; i < params.size(); ++i) {
            Token& nameToken = tokens[2 * i];
            Token& valueToken = tokens[2 * i + 1];
            IParam& param = params[i];
            param.name.chars = AsciiLowered(nameToken.text);
            param.name.quoting = nameToken.quoting;
            param.op = nameToken.mark ? nameToken.mark : IParam::kDefaultOperator;
            // The texts are moved out of the tokens, so a reader is good for one `Read`.
            param.value.chars = std::move(valueToken.text);
            param.value.quoting = valueToken.quoting;
            param.sep = valueToken.mark ? valueToken.mark : IParam::kDefaultSeparator;
        }
        return params;
    }

    std::string_view text;
    size_t pos = 0;
    std::vector<Token> tokens;
    bool operatorSeen = false;
};

}  // namespace

std::vector<IParam> StringToParams(std::string_view text) {
    return ParamReader(text).Read();
}

std::string ParamsToString(std::span<const IParam> params) {
    StringEditor out;
    bool first = true;
    for (const IParam& param : params) {
        if (param.name.IsEmpty()) continue;
        if (!first) out << ';';
        // Cleared by written records alone, so nameless ones at the front leave no leading ';'.
        first = false;
        out << param.name.View() << '=';
        if (!param.value.IsEmpty()) out.AddUrlEncoded(param.value.View());
    }
    return out.DetachStr();
}

QXString IFontJoin(std::string_view family, int size, std::string_view style) {
    std::string text(family);
    text += '|';
    text += std::to_string(size);
    text += '|';
    text += style;
    return text;
}

namespace {

struct FontParts {
    // A view into the text given to `SplitFont`, valid only as long as that text is.
    std::string_view family;
    int size = 0;
    std::string style;
};

FontParts SplitFont(std::string_view text) {
    FontParts parts;
    const size_t first = text.find('|');
    parts.family = text.substr(0, first);
    // Without this return, `first + 1` would wrap to 0 and the whole text would be taken again as
    // the rest.
    if (first == std::string_view::npos) return parts;
    const std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find('|');
    parts.size = ParseInt32(rest.substr(0, second)).value;
    if (second == std::string_view::npos) return parts;
    const std::string_view style = rest.substr(second + 1);
    // A third bar ends the style: "Arial|9|Bold|x" gives "bold".
    parts.style = AsciiLowered(style.substr(0, style.find('|')));
    return parts;
}

}  // namespace

void IFontSplit(std::string_view text, QXString& family, int& size, QXString& style) {
    const FontParts parts = SplitFont(text);
    family = parts.family;
    size = parts.size;
    style = parts.style;
}

void IFontSplit(std::string_view text, IString& family, IValue& size, IString& style) {
    // Missing parts overwrite the old values too: "Arial" alone sets the size to 0 and empties the
    // style.
    const FontParts parts = SplitFont(text);
    family = parts.family;
    size = IValue(parts.size);
    style = std::string_view(parts.style);
}

}  // namespace orvak
