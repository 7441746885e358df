// The definition text of a kernel: items that name a path, give it a value or a proc, and hold further items in braces.

#include <algorithm>

#include "script/kernel/script_parser_data.h"
#include "script/kernel/script_proc.h"
#include "script/script_files/depth_guard.h"
#include "utils/game_text/text_macros.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

// The tokens after which a constant is complete. `ReadValue` keeps the 5 of "= 5;" as a plain
// value, but in "= 5 + 1" the "+" is none of these, so the whole text becomes a proc.
bool EndsValue(TokenKind kind) {
    using enum TokenKind;
    return kind == kRightParen || kind == kRightBracket || kind == kRightBrace || kind == kStatementEnd || kind == kEnd;
}

bool IsOpener(TokenKind kind) {
    using enum TokenKind;
    return kind == kLeftParen || kind == kLeftBracket || kind == kNullSafeBracket || kind == kLeftBrace;
}

bool IsCloser(TokenKind kind) {
    using enum TokenKind;
    return kind == kRightParen || kind == kRightBracket || kind == kRightBrace;
}

// A line of blanks alone counts in full: the search finds nothing and yields the largest size_t,
// which the line's length then caps. A tab counts as one, like a space.
size_t LeadingBlanks(std::string_view line) {
    return std::min(line.find_first_not_of(" \t"), line.size());
}

/// Takes from the lines after the first the indentation that all of them share.
std::string Dedent(std::string_view source) {
    const std::vector<std::string_view> lines = SplitText(source, '\n');
    size_t shared = std::string_view::npos;
    // The first line starts where the proc's text starts, not at the margin, so its indentation
    // says nothing. Lines of blanks alone are passed over too, or a short one would lower the
    // shared count.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (LeadingBlanks(lines[i]) < lines[i].size()) shared = std::min(shared, LeadingBlanks(lines[i]));
    }
    std::string out(lines.empty() ? std::string_view() : lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        out += '\n';
        // No line loses more than its own blanks. With lines indented by 8 and 12 and a blank one
        // of 3, `shared` is 8: the lines keep 0 and 4, and the blank one becomes empty.
        out += lines[i].substr(std::min({shared, LeadingBlanks(lines[i]), lines[i].size()}));
    }
    return out;
}

}  // namespace

// Stops at a "}" or the end of the text without consuming it, so that `ParseItem` can check for
// the brace it expects. Nested braces come back here through `ParseItem`, so the one test on
// `nesting` bounds the recursion of both.
bool QXSParserData::ParseBlock(QXSCodeTree& node) {
    const DepthGuard level(nesting);
    if (nesting > kMaxNesting) return NestingError();
    while (!Is(TokenKind::kEnd) && !Is(TokenKind::kRightBrace)) {
        if (Is(TokenKind::kDot) || Is(TokenKind::kLeftBrace) || token.IsNumber() || Is(TokenKind::kWord)) {
            if (!ParseItem(node)) return false;
        } else if (Is(TokenKind::kStatementEnd)) {
            Next();
        } else {
            return ErrorPrintf("unexpected characters: %s", TokenText().c_str());
        }
    }
    return true;
}

bool QXSParserData::ParseItem(QXSCodeTree& node) {
    const QXSValue path = ReadPath();
    // Without a path, only these four tokens can go on with an item. Anything else must fail here,
    // since nothing was consumed and `ParseBlock` would meet the same token again.
    if (path.IsEmpty() && !Is(TokenKind::kLeftBrace) && !Is(Symbol::kAssign) && !Is(TokenKind::kLeftParen) &&
        !Is(TokenKind::kStatementEnd)) {
        return ErrorPrintf("unexpected characters: %s", TokenText().c_str());
    }
    QXSCodeTree* target = node.FindPath(path, true);
    if (!target) return ErrorPrintf("failed to create '%s'\n", path.ToString().CStr().data());

    if (Is(Symbol::kAssign)) {
        // The mark is set while "=" is still the current token, so that the whole text after it
        // can be fetched if it proves to be no constant. It is cleared before the result is
        // tested, so a failure leaves no mark behind.
        lexer->SetMark();
        Next();
        const bool isRead = ReadValue(*target);
        lexer->ClearMark();
        if (!isRead) return false;
    } else if (Is(TokenKind::kLeftParen)) {
        lexer->SetMark();
        const bool isCaptured = CaptureProc(*target, true);
        lexer->ClearMark();
        if (!isCaptured) return false;
    }
    // More than one group in braces may follow an item; they all add to the same target.
    while (Is(TokenKind::kLeftBrace)) {
        Scan();
        if (!ParseBlock(*target)) return false;
        if (!Is(TokenKind::kRightBrace)) return ErrorPrintf("expecting %s", TokenKindText(TokenKind::kRightBrace));
        Next();
    }
    SkipSemicolons();
    return true;
}

/// A run of components from the current token, each a separator and a name: "/obj/thing", ".child", "..".
QXSValue QXSParserData::ReadPath() {
    // Both number modes are off only while the path is read. They are restored before the `Next`
    // at the end, so the token after a blank is read in the caller's modes.
    const bool fullNumbers = lexer->SetFullNumbers(false);
    const bool signedNumbers = lexer->SetSignedNumbers(false);
    QXSValue path;
    char separator = '\0';
    bool afterDot = false;
    for (;; lexer->NextExprToken(token)) {
        if (Is(Symbol::kDivide)) {
            separator = '/';
        } else if (Is(TokenKind::kColon)) {
            separator = ':';
        } else if (Is(TokenKind::kDot)) {
            // A second dot in a row adds a component without a name. ".." gives one such component
            // and "..." two; "../a" gives one and then "a" with the separator "/". A separator
            // that no name follows is dropped.
            if (afterDot) path.Append(QXSValue(new QXSPathData('.', "")));
            separator = '.';
            afterDot = true;
            continue;
        } else if (IsNameWord() || Is(TokenKind::kInteger) || Is(TokenKind::kFloat)) {
            std::string name = token.IsNumber() ? token.text : lexer->GetSymbolName(token.symbol);
            path.Append(QXSValue(new QXSPathData(separator, std::move(name))));
            separator = '\0';
        } else {
            break;
        }
        afterDot = false;
    }
    lexer->SetFullNumbers(fullNumbers);
    lexer->SetSignedNumbers(signedNumbers);
    if (Is(TokenKind::kBlank)) Next();
    return path;
}

// Tries a constant first. If more follows it, the value read is discarded and the proc's text is
// taken from the mark, so "= 5 + 1" keeps its 5 although that token has gone by.
bool QXSParserData::ReadValue(QXSCodeTree& node) {
    QXSValue value;
    bool consumed = false;
    if (!ReadConstant(value, consumed)) return false;
    if (consumed && EndsValue(token.kind)) {
        node.value = std::move(value);
        return true;
    }
    return CaptureProc(node, false);
}

// The current token must be a number. On failure it stays current and `value` is untouched.
bool QXSParserData::ReadNumber(QXSValue& value) {
    const NumberLiteral number = Is(TokenKind::kFloat) ? ParseNumberText(token.text) : ParseIntegerText(token.text);
    if (!number.isValid) return Error("invalid number");
    value = QXSValue::Number(number.value);
    Next();
    return true;
}

/// The value that stands for itself after "=". Nothing is consumed when a word or anything else stands there.
bool QXSParserData::ReadConstant(QXSValue& value, bool& consumed) {
    consumed = true;
    if (Is(TokenKind::kText)) {
        if (!ParseQuotedText(value)) return false;
        Next();
    } else if (Is(TokenKind::kRawText)) {
        value = QXSValue::String(token.text);
        Next();
    } else if (token.IsNumber()) {
        if (!ReadNumber(value)) return false;
    } else if (Is(Symbol::kDivide)) {
        value = ReadPath();
    } else if (Is(Symbol::kNull)) {
        Next();
    } else {
        consumed = false;
    }
    return true;
}

bool QXSParserData::ParseQuotedText(QXSValue& value) {
    ParsedTextMacros parsed = ParseTextMacros(token.text, EmbeddedExpressions::kNone);
    if (!parsed.error.empty()) Error(parsed.error);
    if (!parsed.text) return false;
    value = QXSValue::String(*parsed.text);
    return parsed.error.empty();
}

/// Keeps the text of a proc, to be compiled when it is first used: an expression after "=", or a body after "(".
bool QXSParserData::CaptureProc(QXSCodeTree& node, bool hasBody) {
    // Relies on the mark that `ParseItem` set. For a body the mark was set with "(" already read,
    // so the bracket is handed over to be put back in front of the text.
    size_t endPosition = 0;
    if (!ScanProcText(hasBody, endPosition)) return false;
    std::optional<std::string> source = lexer->GetTextSinceMark(endPosition, hasBody ? "(" : "");
    if (!source) return Error("internal error getting source code buffer");
    auto captured = QXSValue(new QXSProcData(kernel));
    captured.As<QXSProcData>()->SetSource(QXSValue::String(CleanSource(std::move(*source))), !hasBody);
    node.value = std::move(captured);
    return true;
}

/// Reads to the end of the proc's text, matching brackets. `endPosition` is where the text ends, for
/// `GetTextSinceMark`; the current token is then the one after it.
bool QXSParserData::ScanProcText(bool hasBody, size_t& endPosition) {
    std::vector<TokenKind> closers;
    bool inBody = false;
    // `before` is the position behind the current token, taken before moving on, so a token that
    // ends the text is left out of it. If the very first token ends the scan, `before` already
    // lies behind that token, as with the "{" in "= 5 {"; `CleanSource` then strips the bracket.
    size_t before = lexer->GetMarkPos();
    for (;;) {
        const TokenKind kind = token.kind;
        if (closers.empty()) {
            // After a parameter list "{" opens the body. After an expression it ends the text
            // instead, and `ParseItem` reads the braces as further items.
            const bool opensBody = hasBody && kind == TokenKind::kLeftBrace;
            if (kind == TokenKind::kStatementEnd || kind == TokenKind::kEnd || IsCloser(kind) ||
                (kind == TokenKind::kLeftBrace && !opensBody)) {
                endPosition = before;
                return true;
            }
            inBody = inBody || opensBody;
        }
        if (IsOpener(kind)) {
            if (closers.size() == kMaxNesting) return NestingError();
            closers.push_back(MatchingBracket(kind));
        } else if (IsCloser(kind)) {
            // `closers` cannot be empty here, because a closer without an opener has already ended
            // the scan above.
            if (closers.back() != kind) return ErrorPrintf("expecting %s", TokenKindText(closers.back()));
            closers.pop_back();
            // The ")" of the parameters also empties `closers`, but `inBody` is still false then,
            // so the scan goes on to the body. The end is taken before `Next`, so that the text
            // includes the "}".
            if (closers.empty() && inBody) {
                endPosition = lexer->GetMarkPos();
                Next();
                return true;
            }
        } else if (kind == TokenKind::kEnd) {
            return ErrorPrintf("expecting %s", TokenKindText(closers.back()));
        }
        before = lexer->GetMarkPos();
        if (closers.empty()) {
            Next();
        } else {
            Scan();
        }
    }
}

// Leading spaces go first, because `Dedent` keeps the first line as it is.
std::string QXSParserData::CleanSource(std::string source) const {
    source.erase(0, std::min(source.find_first_not_of(' '), source.size()));
    while (!source.empty() && std::string_view(" \t\n([{").find(source.back()) != std::string_view::npos) {
        source.pop_back();
    }
    return Dedent(source);
}

}  // namespace orvak
