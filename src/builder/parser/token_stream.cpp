/*
 * Turns tokens into symbol paths and holds the less trivial steps of the token stream. ParsePath
 * and ParsePathText both rely on ReadPathElements, which appends names, separators and indexes
 * until a token does not fit. Lexer settings that a path or a TokenFile needs are switched by
 * objects that put the old ones back when they go out of scope, on errors too.
 */
#include "builder/parser/token_stream.h"

#include <cstdarg>

#include "builder/syntax/syntax_tree.h"
#include "utils/strings/format.h"

namespace orvak::builder {
namespace {

/// Inside a path, "1.2" is two indexes and a minus sign is never part of a number.
class PathNumberMode {
public:
    // Each setter returns the previous setting, which the destructor restores.
    explicit PathNumberMode(QXLexer& lexer)
        : lexer(lexer), hadFullNumbers(lexer.SetFullNumbers(false)), hadSignedNumbers(lexer.SetSignedNumbers(false)) {}

    ~PathNumberMode() {
        lexer.SetFullNumbers(hadFullNumbers);
        lexer.SetSignedNumbers(hadSignedNumbers);
    }

private:
    QXLexer& lexer;
    bool hadFullNumbers;
    bool hadSignedNumbers;
};

/// The path operator that the token is; `Symbol::kNone` when it is none or ends the path.
Symbol SeparatorAt(const TokenStream& tokens, PathLimits limits) {
    if (tokens.At(TokenKind::kDot)) return Symbol::kPathDot;
    if (tokens.At(TokenKind::kColon) && !limits.endsAtColon) return Symbol::kPathColon;
    if (tokens.At(Symbol::kDivide) && !limits.endsAtSlash) return Symbol::kPathSlash;
    return Symbol::kNone;
}

// `afterName` is true after a name or index, when only a separator may follow. `a/b.3` gives `a`,
// slash, `b`, dot, kPathIndex, 3. If nothing fits at the start, the path is unchanged and the
// result is still true.
bool ReadPathElements(TokenStream& tokens, SymbolPath& path, PathLimits limits) {
    const PathNumberMode mode(tokens.State().lexer);
    const size_t start = path.size();
    for (bool afterName = false; !afterName || !limits.isSingleName; tokens.NextInExpression()) {
        const bool isFirst = path.size() == start;
        // The limits do not apply to the first element, so with `endsAtSlash` the path `/a/b`
        // keeps its leading slash and ends before the second.
        const Symbol separator = SeparatorAt(tokens, isFirst ? PathLimits() : limits);
        if (separator != Symbol::kNone) {
            path.push_back(separator);
        } else if (AtName(tokens) && !afterName) {
            path.push_back(tokens.Token().symbol);
        } else if (tokens.At(TokenKind::kInteger) && !afterName && !isFirst) {
            const NumberLiteral index = ParseIntegerText(tokens.Token().text);
            if (!index.isValid || index.value > UINT32_MAX) return tokens.ParseError("bad number");
            // The number itself is stored as a Symbol after kPathIndex, hence the 32-bit limit;
            // that element must not be read as a name.
            path.insert(path.end(), {Symbol::kPathIndex, Symbol{static_cast<uint32_t>(index.value)}});
        } else {
            break;
        }
        if (path.size() > SyntaxTree::kMaxDepth) return tokens.ParseError("path is too long");
        afterName = separator == Symbol::kNone;
    }
    return true;
}

}  // namespace

bool TokenStream::SkipStatementEnd() {
    if (!At(TokenKind::kStatementEnd)) return false;
    NextPlain();
    return true;
}

void TokenStream::SkipBlank() {
    if (!At(TokenKind::kBlank)) return;
    Next();
    // The blank was a token of its own, so Next does not count it as space before the new token.
    blankBefore = true;
}

bool TokenStream::ParseError(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = StrFormatV(format, arguments);
    va_end(arguments);
    // The finished message goes through "%s", since token text in it may contain a percent sign.
    return state.report.ErrorAt(Position(), "%s", message.c_str());
}

// The flag changes before the file is opened, and is restored even if opening failed.
TokenFile::TokenFile(const ParseState& state, std::string_view name)
    : TokenStream(state), outerHashIsToken(state.lexer.ExchangeFlag(true)), input(state.lexer.OpenSourceFile(name)) {
    if (IsOpen()) NextPlain();
}

TokenFile::~TokenFile() {
    // Closes every input of the lexer, not just this file.
    if (IsOpen()) State().lexer.CloseAllInputs();
    State().lexer.ExchangeFlag(outerHashIsToken);
}

bool AtPath(const TokenStream& tokens) {
    return AtName(tokens) || SeparatorAt(tokens, {}) != Symbol::kNone;
}

bool ParsePath(TokenStream& tokens, SymbolPath& path, PathLimits limits) {
    // The number mode ends with this call, so the token after a blank is read under the caller's
    // settings: in `x 1.5` the number stays whole.
    if (!ReadPathElements(tokens, path, limits)) return false;
    tokens.SkipBlank();
    return true;
}

// Uses a stream of its own, so a caller's current token is untouched. An error yields the interned
// empty path.
const TypePath& ParsePathText(const ParseState& state, std::string_view text) {
    const NestedText input(state.lexer, text);
    TokenStream tokens(state);
    tokens.NextPlain();
    SymbolPath path;
    if (!ParsePath(tokens, path)) path.clear();
    return state.tree.paths.Intern(path);
}

}  // namespace orvak::builder
