// The lexer's side of preprocessing: collecting a directive's line, and passing over the branches that are not taken.

#include "lexer/directive_lines.h"

#include "lexer/preprocessor.h"

namespace orvak {

// The line is collected whole before it is acted on. If the directive turned skipping on, the
// branch is passed over here, before normal scanning resumes.
void QXLexer::RunDirective() {
    DirectiveReader reader(*this);
    preprocessor->DoDirective(reader.CollectLine());
    reader.SkipInactive();
    // An included file starts a line like any other.
    if (current != '\n' && current != kEndOfInput) PushMacroText("\n");
}

// Starts on the `#` and stops in front of the line's end, which is left for the caller. Comments
// are dropped.
std::string DirectiveReader::CollectLine() {
    lexer.Advance();
    std::string text;
    bool isMessage = false;
    while (lexer.current != '\n' && lexer.current != QXLexer::kEndOfInput) {
        if (lexer.SkipComment()) continue;
        // Once the text so far is a message directive this stays true, and the rest is copied
        // character by character. An apostrophe as in "don't" then opens no literal.
        isMessage = isMessage || IsMessageDirective(text);
        // A backslash at the end of a line joins the next one to it; neither character is kept.
        if (lexer.current == '\\' && lexer.Peek() == '\n') {
            lexer.Advance();
            lexer.Advance();
        } else if (isMessage) {
            lexer.Take(text);
        } else {
            CopyLiteralOrCharacter(text);
        }
    }
    return text;
}

// Literals are copied in one go, so that the slashes in "a//b" do not start a comment. The closing
// quote is put back after the scan.
void DirectiveReader::CopyLiteralOrCharacter(std::string& text) {
    const int first = lexer.current;
    lexer.Take(text);
    if (first == '"') {
        lexer.ScanText(text, false);
        text += '"';
    } else if (first == '{' && lexer.current == '"') {
        lexer.Take(text);
        lexer.ScanText(text, true);
        text += "\"}";
    } else if (first == '\'') {
        lexer.ScanCharText(text);
        text += '\'';
    } else if (first == '@') {
        lexer.CopyRawText(text);
    }
}

void DirectiveReader::SkipInactive() {
    while (lexer.preprocessor->IsSkipping()) {
        if (lexer.current == QXLexer::kEndOfInput) {
            // Ends the skipping as well as giving the place to report, without which the loop
            // would never finish.
            lexer.ErrorAt(lexer.preprocessor->StopSkipping(), "still skipping code at end of file");
        } else if (lexer.current == '#') {
            // Directives in a skipped branch still run through the preprocessor, since one of them
            // has to end the skipping.
            lexer.preprocessor->DoDirective(CollectLine());
        } else if (!lexer.SkipComment()) {
            SkipInactiveItem();
        }
    }
}

/// One character, or a whole literal, in which a `#` means nothing.
void DirectiveReader::SkipInactiveItem() {
    const int first = lexer.current;
    lexer.Advance();
    if (first == '"' || first == '\'') {
        SkipQuoted(first);
    } else if (first == '{' && lexer.Accept('"')) {
        SkipTextDocument();
    } else if (first == '@') {
        std::string opening;
        std::string body;
        if (const auto delimiter = lexer.ReadRawDelimiter(opening, true)) lexer.ReadRawBody(*delimiter, body);
    }
}

// An unclosed quote costs no more than its line, so a stray apostrophe in skipped code cannot hide
// a later directive. A backslash takes the next character with it, even a newline.
void DirectiveReader::SkipQuoted(int quote) {
    while (lexer.current != '\n' && lexer.current != QXLexer::kEndOfInput && !lexer.Accept(quote)) {
        lexer.Accept('\\');
        lexer.Advance();
    }
}

void DirectiveReader::SkipTextDocument() {
    while (lexer.current != QXLexer::kEndOfInput) {
        // A quote not followed by `}` is just passed, and the next character is looked at afresh,
        // so `""}` still closes at its second quote.
        if (!lexer.Accept('"')) {
            lexer.Accept('\\');
            lexer.Advance();
        } else if (lexer.Accept('}')) {
            return;
        }
    }
}

}  // namespace orvak
