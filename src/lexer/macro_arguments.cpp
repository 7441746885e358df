/*
 * Reads the argument list of a macro call character by character from the lexer and returns each
 * argument as source text. Once the opening parenthesis is found, ReadArgument splits at commas
 * and passes each item to CopyCodeItem, which leaves the rest of a literal to the text methods.
 * They all append to the shared `argument`, which is moved out once an argument is complete. A `[`
 * inside a text sends control back to ReadArgument until `brackets` tells which text its `]`
 * resumes.
 */
#include "lexer/macro_arguments.h"

#include "utils/strings/unicode/ascii.h"

namespace orvak {

using TextKind = EmbeddedBrackets::TextKind;

std::optional<std::vector<std::string>> MacroArgumentReader::ReadMacroArguments(const Macro& macro) {
    if (!FindOpeningParenthesis()) return std::nullopt;
    std::vector<std::string> arguments;
    const auto nextIsVariadic = [&] { return macro.isVariadic && arguments.size() + 1 == macro.parameters.size(); };

    lexer.SkipWhiteSpace();
    for (bool hasMore = lexer.current != ')' && lexer.current != QXLexer::kEndOfInput; hasMore;) {
        lexer.SkipWhiteSpace();
        ReadArgument(nextIsVariadic());
        if (arguments.size() == kMaxMacroParameters) {
            lexer.Error("exceeded maximum number of macro arguments (%zu)\n", kMaxMacroParameters);
            break;
        }
        arguments.push_back(std::exchange(argument, {}));
        hasMore = lexer.Accept(',');
    }
    if (!lexer.Accept(')')) lexer.Error("missing ) in macro call");
    // A call may leave out the variadic argument: with parameters `a, rest...`, `f(1)` has read
    // one argument, 1 + 1 equals 2, and an empty second one makes the counts match.
    if (nextIsVariadic()) arguments.emplace_back();
    return arguments;
}

bool MacroArgumentReader::FindOpeningParenthesis() {
    // Taken before the blanks are skipped, so that text put back is read under the line it came
    // from.
    const uint32_t line = lexer.line;
    const FileIndex file = lexer.file;
    std::string skipped;
    while (IsAsciiSpace(lexer.current)) lexer.Take(skipped);
    if (lexer.Accept('(')) return true;

    // The line end and indentation after a mere name still mean what they always do.
    QXLexer::Input& input = lexer.PushInput(line, file, true);
    input.ownedText = std::move(skipped);
    lexer.StartReading(input, input.ownedText);
    return false;
}

void MacroArgumentReader::ReadArgument(bool keepsCommas) {
    brackets = {};
    for (size_t depth = 0; lexer.current != QXLexer::kEndOfInput;) {
        const int character = lexer.current;
        // Only parentheses shield commas and line ends here; those in the plain part of a text are
        // consumed by CopyText. Stopping at `)` while `depth` is zero also keeps the unsigned
        // count from wrapping.
        if (depth == 0 && (character == ')' || character == '\n' || (character == ',' && !keepsCommas))) break;
        if (character == '(') ++depth;
        if (character == ')') --depth;
        if (!lexer.SkipComment()) CopyCodeItem();
    }
    if (!brackets.IsBalanced()) lexer.Error("Unterminated bracket in macro arguments");
}

/// One character, or a literal.
void MacroArgumentReader::CopyCodeItem() {
    const int character = lexer.current;
    lexer.Take(argument);
    switch (character) {
        case '"': return CopyText(TextKind::kQuoted);
        case '\'': return CopyCharText();
        case '@': return lexer.CopyRawText(argument);
        case '[': return brackets.Open();
        case ']':
            if (const auto resumed = brackets.Close()) CopyText(*resumed);
            return;
        case '{':
            if (lexer.current != '"') return;
            lexer.Take(argument);
            return CopyText(TextKind::kDocument);
        case '\\':
            if (lexer.current == '\n') {
                // The blank replaces the backslash, so `a\` followed by an indented `b` on the
                // next line becomes `a b`.
                argument.back() = ' ';
                lexer.SkipWhiteSpace();
            } else if (lexer.current != QXLexer::kEndOfInput) {
                lexer.Take(argument);
            }
            return;
    }
}

/// Through the end of the text, or up to an embedded expression.
void MacroArgumentReader::CopyText(TextKind kind) {
    const bool isDocument = kind == TextKind::kDocument;
    while (lexer.current != QXLexer::kEndOfInput && (isDocument || lexer.current != '\n')) {
        // The `[` stays unread: CopyCodeItem must take it next, so that its Open starts the count
        // that ends at the matching `]`.
        if (lexer.current == '[') return brackets.Interrupt(kind);
        const bool isQuote = lexer.current == '"';
        CopyTextCharacter();
        if (isQuote && !isDocument) return;
        if (isQuote && lexer.current == '}') return lexer.Take(argument);
    }
    if (isDocument) return lexer.Error("unterminated text doc (expecting \"})");
    if (lexer.current == '\n') lexer.Error("unterminated text (expecting \")");
    lexer.Error("missing \" in macro call");
}

void MacroArgumentReader::CopyCharText() {
    while (lexer.current != QXLexer::kEndOfInput && lexer.current != '\n') {
        if (lexer.current == '\'') return lexer.Take(argument);
        CopyTextCharacter();
    }
    if (lexer.current == '\n') lexer.Error("unterminated text (expecting ')");
    lexer.Error("missing ' in macro call");
}

void MacroArgumentReader::CopyTextCharacter() {
    if (lexer.Accept('\\')) {
        // A backslash before white space is dropped together with that space, which joins a
        // continued text. Any other escape is copied as a pair, so `\"` does not end the text.
        if (IsAsciiSpace(lexer.current) || lexer.current == QXLexer::kEndOfInput) return lexer.SkipWhiteSpace();
        argument += '\\';
    }
    lexer.Take(argument);
}

}  // namespace orvak
