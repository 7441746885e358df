#pragma once

#include <string>
#include <string_view>

#include "builder/diagnostics/diagnostics.h"
#include "builder/parser/parser.h"
#include "builder/syntax/type_path.h"
#include "lexer/lexer.h"

namespace orvak::builder {

/// A parser's view of the compiler's lexer: the current token, and the three ways to step to the next. The token is
/// the end of input until the first step.
class TokenStream {
public:
    explicit TokenStream(const ParseState& state) : state(state) {}

    /// What the stream reads from, and the tree and reporter that go with it.
    const ParseState& State() const { return state; }
    Reporter& Report() const { return state.report; }

    const LexToken& Token() const { return token; }
    bool At(TokenKind kind) const { return token.kind == kind; }
    bool At(Symbol symbol) const { return token.symbol == symbol; }
    bool BlankBefore() const { return blankBefore; }

    /// The current token as a message shows it.
    std::string Text() const { return state.lexer.GetTokStr(token); }
    SourcePosition Position() const { return {token.line, token.file, warnings.CurrentWarningState()}; }

    /// Stops at a line end or `;`.
    void Next() {
        state.lexer.TakeSpaceBefore();
        state.lexer.NextToken(token);
        blankBefore = state.lexer.TakeSpaceBefore();
    }

    /// Skips line ends and `;`.
    void NextPlain() {
        state.lexer.TakeSpaceBefore();
        state.lexer.ScanToken(token);
        blankBefore = state.lexer.TakeSpaceBefore();
    }

    /// Stops at a blank too.
    void NextInExpression() {
        state.lexer.TakeSpaceBefore();
        state.lexer.NextExprToken(token);
        blankBefore = state.lexer.TakeSpaceBefore();
    }

    /// Steps over the current token when it is an end of statement, and tells whether it was.
    bool SkipStatementEnd();

    /// Steps over the current token when it is a blank.
    void SkipBlank();

    /// The current number, "-1", becomes "1".
    void DropSign() { token.text.erase(0, 1); }

    /// Given the word `operator`, makes it `operator+` or the like when that is what the source says.
    void CompleteOperatorName() { state.lexer.CompleteOperatorName(token); }

    /// Reports at the current token. Always false, so that reporting and failing are one step.
    [[gnu::format(printf, 2, 3)]] bool ParseError(const char* format, ...) const;

private:
    ParseState state;
    const WarningStates& warnings = state.report.State().warnings;
    LexToken token;
    bool blankBefore = false;
};

/// Reads a map or public-symbol file for as long as it lives: `#` starts no directive, numbers may have fractions, and
/// the first token is current. It must be the lexer's only input.
class TokenFile : public TokenStream {
public:
    TokenFile(const ParseState& state, std::string_view name);
    ~TokenFile();

    TokenFile(const TokenFile&) = delete;
    TokenFile& operator=(const TokenFile&) = delete;

    bool IsOpen() const { return input != InputId::kNone; }

private:
    bool outerHashIsToken;
    InputId input;
};

/// Where a path ends, other than at a blank or a token that no path holds.
struct PathLimits {
    bool endsAtSlash = false;
    bool endsAtColon = false;
    bool isSingleName = false;
};

/// Whether the current token is a word that a path can hold.
inline bool AtName(const TokenStream& tokens) {
    const Symbol symbol = tokens.Token().symbol;
    // Most names are the source's own, which follow every predefined symbol.
    if (symbol > kLastPredefinedSymbol) return true;
    // An escaped word can spell one of the compiler's own symbols.
    return symbol != Symbol::kNone && !IsOperator(symbol) && !IsPathOperator(symbol) && !IsInternalSymbol(symbol);
}

/// Whether the current token can start a path.
bool AtPath(const TokenStream& tokens);

/// Appends the path at the current token, and steps over a blank after it. False after an error.
[[nodiscard]] bool ParsePath(TokenStream& tokens, SymbolPath& path, PathLimits limits = {});

/// The path that the text spells.
const TypePath& ParsePathText(const ParseState& state, std::string_view text);

}  // namespace orvak::builder
