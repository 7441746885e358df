/*
 * Reads the bodies of quoted, raw and markup texts, each method starting after the opening that
 * its caller has consumed or recognised. Quoted texts keep their escapes and embedded expressions
 * as written, for later treatment. Raw texts go through ReadRawDelimiter and then ReadRawBody,
 * whether they become a token or are copied. Most errors are reported at the place where the text
 * began.
 */
#include <algorithm>

#include "lexer/lexer.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr std::string_view kDocumentEnd = "\"}";

/// Whether the markup ends in `</name>`, with any white space after the `<`.
bool EndsWithClosingTag(std::string_view markup, std::string_view name) {
    // The tag's name is compared without regard to case, so `<b>` may end in `</B>`.
    const std::string tail = StrCat("/", name, ">");
    if (!EndsWithNoCase(markup, tail)) return false;
    markup.remove_suffix(tail.size());
    return TrimTrailingSpace(markup).ends_with('<');
}

}  // namespace

bool QXLexer::ScanCharText(std::string& body) {
    while (!Accept('\'')) {
        if (current == '\n' || current == kEndOfInput) {
            Error("unterminated text (expecting ')");
            // At a line break the text is kept as far as it goes, and the break is left to end the
            // statement.
            return current == '\n';
        }
        // A backslash is dropped here: before white space it joins the text to what follows,
        // otherwise the next character is taken literally, so `\'` does not end the text.
        if (Accept('\\') && (IsAsciiSpace(current) || current == kEndOfInput)) {
            SkipWhiteSpace();
        } else {
            Take(body);
        }
    }
    return true;
}

void QXLexer::ScanTextToken(LexToken& token, bool isDocument) {
    BeginToken(token, TokenKind::kText);
    token.text.clear();
    if (isDocument) Advance();
    Advance();
    // In this mode only the opening is consumed. The caller reads the contents itself and finds
    // the end through ExpectTextEnd, which needs the count of open documents to know that `"}` is
    // due.
    if (!modes.scansTexts) {
        if (isDocument) ++openDocuments;
    } else if (!ScanText(token.text, isDocument)) {
        token.kind = TokenKind::kEnd;
    }
}

bool QXLexer::ScanText(std::string& body, bool isDocument) {
    const SourcePlace first = Here();
    while (current != kEndOfInput && (current != '\n' || isDocument)) {
        if (Accept('"')) {
            // In a document a quote without a `}` after it belongs to the text.
            if (!isDocument || Accept('}')) return true;
            body += '"';
        } else if (current == '[') {
            if (!CopyEmbeddedExpression(body)) return false;
        } else if (!Accept('\\')) {
            TakePlainRun(body);
        } else if (current == '\n') {
            SkipWhiteSpace();
        } else {
            body += '\\';
            // The escaped character goes in together with its backslash, so `\"` does not end the
            // text and `\[` does not open an expression.
            if (current != kEndOfInput) Take(body);
        }
    }
    ErrorAt(first, "unterminated text (expecting \")");
    return true;
}

/// Appends the current character and those after it up to the next that a text gives a meaning, at once.
void QXLexer::TakePlainRun(std::string& body) {
    const char* start = cursor - 1;
    const char* end =
        std::find_if(cursor, limit, [](char c) { return c == '"' || c == '[' || c == '\\' || c == '\n' || c == '\r'; });
    // A newline goes through Take by itself, and a run stops before the next line end, so none is
    // copied inside a slice.
    if (end == cursor || current == '\n') return Take(body);
    body.append(start, end);
    cursor = end;
    Advance();
}

// Copies from `[` to the bracket that matches it, both included. For `[a[1]]` the depth goes 1, 2,
// 1, 0.
bool QXLexer::CopyEmbeddedExpression(std::string& body) {
    const SourcePlace first = Here();
    size_t depth = 0;
    do {
        if (current == '\\') {
            Take(body);
        } else if (current == '[') {
            ++depth;
        } else if (current == ']') {
            --depth;
        }
        // Tested after the backslash branch, because that has already moved on and may have
        // reached the end.
        if (current == kEndOfInput) {
            ErrorAt(first, "unterminated text expression (expecting ])");
            return false;
        }
        Take(body);
    } while (depth > 0);
    return true;
}

// Gives `\0` once the text is over, also at the end of input; any other result is a character of
// the text, already consumed.
char QXLexer::ExpectTextEnd() {
    if (current == kEndOfInput) {
        Error("unterminated text string");
    } else {
        const char character = static_cast<char>(current);
        Advance();
        if (character != '"' || (openDocuments > 0 && !Accept('}'))) return character;
    }
    if (openDocuments > 0) --openDocuments;
    return '\0';
}

/// Appends what it reads to `written`.
std::optional<RawDelimiter> QXLexer::ReadRawDelimiter(std::string& written, bool isQuiet) {
    const auto fail = [&](const char* message) {
        if (!isQuiet) Error("%s", message);
        return std::nullopt;
    };
    if (current == '\n' || current == kEndOfInput) return fail("Unterminated text (expecting delimiter)");

    RawDelimiter delimiter;
    Take(written);
    if (written.back() == '(') {
        while (current != ')' && current != '\n' && current != kEndOfInput) Take(delimiter.text);
        written += delimiter.text;
        if (current != ')') return fail("Unterminated string delimiter");
        Take(written);
        // Every body ends with an empty text, so an empty delimiter would match at once.
        if (delimiter.text.empty()) return fail("Expected delimiter");
    } else if (written.back() == '{' && current == '"') {
        Take(written);
        delimiter.text = kDocumentEnd;
    } else {
        delimiter.text = written.back();
        return delimiter;
    }
    delimiter.spansLines = true;
    if (current == '\n') Take(written);
    return delimiter;
}

/// Fills `body`, the closing delimiter included. False when that never comes.
bool QXLexer::ReadRawBody(const RawDelimiter& delimiter, std::string& body) {
    // `body` must come in empty, or an ending it already has could pass for the delimiter.
    while (!body.ends_with(delimiter.text)) {
        if (current == kEndOfInput || (current == '\n' && !delimiter.spansLines)) return false;
        Take(body);
    }
    return true;
}

TokenKind QXLexer::ScanRawText(std::string& body) {
    const SourcePlace first = Here();
    std::string opening;
    const std::optional<RawDelimiter> delimiter = ReadRawDelimiter(opening, false);
    if (!delimiter) return current == kEndOfInput ? TokenKind::kEnd : TokenKind::kText;
    if (ReadRawBody(*delimiter, body)) {
        body.resize(body.size() - delimiter->text.size());
        // The line break before the closing delimiter is not part of the text: `ab`, a newline and
        // `END` leave `ab`.
        if (delimiter->spansLines && body.ends_with('\n')) body.pop_back();
    } else {
        ErrorAt(first, "unterminated text (expecting %s)", delimiter->text.c_str());
    }
    return TokenKind::kRawText;
}

void QXLexer::CopyRawText(std::string& copy) {
    const SourcePlace first = Here();
    const std::optional<RawDelimiter> delimiter = ReadRawDelimiter(copy, false);
    if (!delimiter) return;
    // Kept apart from `copy`, whose opening delimiter could otherwise be taken for the closing
    // one.
    std::string body;
    if (!ReadRawBody(*delimiter, body)) ErrorAt(first, "unterminated text (expecting %s)", delimiter->text.c_str());
    copy += body;
}

std::optional<std::string> QXLexer::ScanMarkupElement() {
    std::string markup = "<";
    while (IsAsciiAlpha(current)) Take(markup);
    const std::string name = markup.substr(1);
    for (bool inOpeningTag = true; current != kEndOfInput;) {
        Take(markup);
        if (markup.back() != '>') continue;
        if ((inOpeningTag && markup.ends_with("/>")) || EndsWithClosingTag(markup, name)) return markup;
        // From here on a `/>` belongs to an inner element, such as the `<br/>` in
        // `<b>x<br/>y</b>`, and does not end the markup.
        inOpeningTag = false;
    }
    return std::nullopt;
}

}  // namespace orvak
