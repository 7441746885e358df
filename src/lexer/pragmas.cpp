#include <algorithm>

#include "lexer/preprocessor.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

int32_t CodeOf(std::string_view text) {
    return ParseInt32(text).value;
}

}  // namespace

void QXPreprocessor::DoPragma(std::string_view rest) {
    const NestedText text(lexer, rest);
    // May be null. The line is then still parsed and malformed lists are reported, but no level
    // changes and warning names are not checked.
    WarningPragmas* warnings = lexer.GetWarningPragmas();
    LexToken token;
    lexer.ScanToken(token);
    switch (token.symbol) {
        case Symbol::kIgnore: return SetWarningLevels(WarningLevel::kIgnore);
        case Symbol::kWarn: return SetWarningLevels(WarningLevel::kWarn);
        case Symbol::kError: return SetWarningLevels(WarningLevel::kError);
        case Symbol::kMultiple:
            if (SourceFile* file = lexer.files.Get(lexer.GetFileIndex())) {
                file->mayReadAgain = true;
            } else {
                lexer.Error("'#pragma multiple' is not valid here");
            }
            return;
        case Symbol::kPush:
            if (warnings) warnings->PushWarningState();
            return;
        case Symbol::kPop:
            if (warnings && !warnings->PopWarningState()) lexer.Error("'#pragma pop' without a preceding push");
            return;
        default: return lexer.Error("unrecognized pragma");
    }
}

void QXPreprocessor::SetWarningLevels(WarningLevel level) {
    LexToken token;
    do {
        lexer.ScanToken(token);
        // False means that the error has already been reported, so the list ends without a second
        // message.
        if (!SetWarningItem(token, level)) return;
    } while (token.Is(TokenKind::kComma));
    if (!token.Is(TokenKind::kEnd)) lexer.Error("expected warning, comma, or end of line");
}

/// A name, a code or a range of codes. Leaves the token after it.
bool QXPreprocessor::SetWarningItem(LexToken& token, WarningLevel level) {
    WarningPragmas* warnings = lexer.GetWarningPragmas();
    const auto isNumber = [&] {
        if (!token.Is(TokenKind::kInteger))
            lexer.Error("expected a number but %s found", lexer.GetTokStr(token).c_str());
        return token.Is(TokenKind::kInteger);
    };

    if (token.Is(TokenKind::kWord)) {
        const char* name = lexer.GetSymbolName(token.symbol);
        if (const auto code = warnings ? warnings->WarningCodeByName(name) : std::nullopt) {
            warnings->SetWarningRange(*code, *code, level);
        } else if (warnings) {
            lexer.Error("unrecognized warning %s", name);
        }
        lexer.ScanToken(token);
        return true;
    }

    if (!isNumber()) return false;
    const int32_t first = CodeOf(token.text);
    int32_t last = first;
    // With signed numbers on, the `-200` of `100-200` could be scanned as one number and the range
    // missed. The switch covers just the token after the first code.
    const bool wasSigned = lexer.SetSignedNumbers(false);
    lexer.ScanToken(token);
    lexer.SetSignedNumbers(wasSigned);
    if (token.Is(Symbol::kMinus)) {
        lexer.ScanToken(token);
        if (!isNumber()) return false;
        last = CodeOf(token.text);
        lexer.ScanToken(token);
    }
    // The ends may come in either order: `200-100` sets the same codes as `100-200`.
    if (warnings) warnings->SetWarningRange(std::min(first, last), std::max(first, last), level);
    return true;
}

}  // namespace orvak
