// The lexer's side of preprocessing: collecting a directive's line, and passing over the branches that are not taken.

#include "lexer/lexer.h"
#include "lexer/preprocessor.h"

namespace orvak {

void QXLexer::RunDirective() {
    preprocessor->DoDirective(CollectDirectiveLine());
    SkipInactive();
    // An included file starts a line like any other.
    if (current != '\n' && current != kEndOfInput) PushMacroText("\n");
}

/// From the `#`, which is dropped, up to the line end.
std::string QXLexer::CollectDirectiveLine() {
    Advance();
    std::string text;
    bool isMessage = false;
    while (current != '\n' && current != kEndOfInput) {
        if (SkipComment()) continue;
        isMessage = isMessage || IsMessageDirective(text);
        if (current == '\\' && Peek() == '\n') {
            Advance();
            Advance();
        } else if (isMessage) {
            Take(text);
        } else {
            CopyLiteralOrCharacter(text);
        }
    }
    return text;
}

void QXLexer::CopyLiteralOrCharacter(std::string& text) {
    const int first = current;
    Take(text);
    if (first == '"') {
        ScanText(text, false);
        text += '"';
    } else if (first == '{' && current == '"') {
        Take(text);
        ScanText(text, true);
        text += "\"}";
    } else if (first == '\'') {
        ScanCharText(text);
        text += '\'';
    } else if (first == '@') {
        CopyRawText(text);
    }
}

void QXLexer::SkipInactive() {
    while (preprocessor->IsSkipping()) {
        if (current == kEndOfInput) {
            ErrorAt(preprocessor->StopSkipping(), "still skipping code at end of file");
        } else if (current == '#') {
            preprocessor->DoDirective(CollectDirectiveLine());
        } else if (!SkipComment()) {
            SkipInactiveItem();
        }
    }
}

/// One character, or a whole literal, in which a `#` means nothing.
void QXLexer::SkipInactiveItem() {
    const int first = current;
    Advance();
    if (first == '"' || first == '\'') {
        SkipQuoted(first);
    } else if (first == '{' && Accept('"')) {
        SkipTextDocument();
    } else if (first == '@') {
        std::string opening;
        std::string body;
        if (const auto delimiter = ReadRawDelimiter(opening, true)) ReadRawBody(*delimiter, body);
    }
}

void QXLexer::SkipQuoted(int quote) {
    while (current != '\n' && current != kEndOfInput && !Accept(quote)) {
        Accept('\\');
        Advance();
    }
}

void QXLexer::SkipTextDocument() {
    while (current != kEndOfInput) {
        if (!Accept('"')) {
            Accept('\\');
            Advance();
        } else if (Accept('}')) {
            return;
        }
    }
}

}  // namespace orvak
