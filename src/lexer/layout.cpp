// Turns line ends and indentation into `;`, `{` and `}`.

#include "lexer/characters.h"
#include "lexer/lexer.h"

namespace orvak {

// The place is saved before ReadIndentation moves on, so the token stands where the line ended and
// not on the next one. At the end of the input, indentation 0 is applied to close blocks; when
// that closes nothing, or inside an expression, the token is kEnd.
void QXLexer::LineLayout(LexToken& token) {
    layout.endedLine = line;
    layout.endedFile = file;
    const bool indentationCounts = ReadIndentation();
    TokenKind kind = TokenKind::kStatementEnd;
    if (current == kEndOfInput) {
        if (!layout.inExpression) kind = ApplyIndentation(0);
        if (kind == TokenKind::kStatementEnd) kind = TokenKind::kEnd;
    } else if (indentationCounts) {
        kind = ApplyIndentation(layout.lastIndentation);
    }
    BeginLayoutToken(token, kind);
}

/// Steps to the first character of the next line that holds more than blanks and comments.
bool QXLexer::ReadIndentation() {
    while (Accept('\n')) {
        // Each line starts the count afresh, so blank lines passed on the way leave no trace.
        // Blanks after a comment are not counted.
        for (layout.lastIndentation = 0; IsBlank(current); Advance()) ++layout.lastIndentation;
        while (SkipComment()) {
            while (IsBlank(current)) Advance();
        }
    }
    return layout.parenthesisDepth == 0 && !layout.inExpression && current != '#';
}

// At depth 0 each line sets the unit anew. With a unit of 4, depth 3 and 4 columns, the level is
// 1: one block closes here, pendingCloses becomes 2 - 1 = 1, and HandOutPendingClose yields the
// second brace.
TokenKind QXLexer::ApplyIndentation(uint32_t columns) {
    constexpr const char* kInconsistent = "inconsistent indentation";
    if (layout.indentationUnit == 0 || layout.depth == 0) layout.indentationUnit = columns;
    if (layout.indentationUnit == 0) {
        if (layout.depth != 0 && current != '}') Error(kInconsistent);
        return TokenKind::kStatementEnd;
    }

    if (columns % layout.indentationUnit != 0) Error(kInconsistent);
    int64_t level = columns / layout.indentationUnit;
    if (level == layout.depth + 1 && current != kEndOfInput) {
        OpenBlock(BlockOpener::kIndentation);
        return TokenKind::kLeftBrace;
    }
    if (level > layout.depth) Error(kInconsistent);

    // A written brace closes one level itself.
    if (current == '}') ++level;
    if (level >= layout.depth) return TokenKind::kStatementEnd;
    CloseBlock(BlockOpener::kIndentation);
    layout.pendingCloses = static_cast<uint32_t>(layout.depth - level);
    return TokenKind::kRightBrace;
}

// BeginToken clears fromLayout and stamps the current position, so these fields must be set after
// it.
void QXLexer::BeginLayoutToken(LexToken& token, TokenKind kind) const {
    BeginToken(token, kind);
    token.fromLayout = true;
    token.line = layout.endedLine;
    token.file = layout.endedFile;
}

// TakePendingClose has checked that the count is not zero. Closing one block per token keeps the
// depth in step with the braces handed out.
bool QXLexer::HandOutPendingClose(LexToken& token) {
    --layout.pendingCloses;
    CloseBlock(BlockOpener::kIndentation);
    BeginLayoutToken(token, TokenKind::kRightBrace);
    return true;
}

// Surplus closes take the depth below zero, and openers has entries only for the levels above
// zero. CloseBlock relies on this when it calls back().
void QXLexer::OpenBlock(BlockOpener opener) {
    if (layout.depth++ >= 0) layout.openers.push_back({opener, Here()});
}

void QXLexer::CloseBlock(BlockOpener expected) {
    if (layout.depth-- <= 0) return;
    const OpenedBlock open = layout.openers.back();
    layout.openers.pop_back();
    if (open.opener == expected) return;
    if (open.opener == BlockOpener::kIndentation) return Error("inconsistent indentation or extra '}'");
    // A brace left open at the end of an included file is the fault of that file.
    const SourcePlace place = open.place.file == file ? Here() : open.place;
    ErrorAt(place, "inconsistent indentation or missing '}'");
}

}  // namespace orvak
