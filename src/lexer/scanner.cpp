/*
 * Turns the current input into tokens, one per call. NextToken and NextExprToken hand out a
 * pending close first, then look for what ends a statement, and leave the rest to ScanToken, which
 * goes on until something yields a token. The methods share `current`, the character being looked
 * at, and `cursor`, which points just past it. Code that slices the buffer therefore starts at
 * `cursor - 1`, moves `cursor` and calls Advance to load `current` again. A word that is a macro
 * pushes its replacement as a new input, and the same scan carries on in that.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "lexer/characters.h"
#include "lexer/lexer.h"
#include "lexer/preprocessor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

// The budget of one ScanToken call. The count is lowered before it is tested, so 999 expansions go
// through and the 1000th is refused.
constexpr int kMaxExpansionsPerToken = 1000;
constexpr int kMaxNumberSuffix = 3;

// Two spellings may share a symbol: `!=` and `<>` both give `kNotEqual`.
struct OperatorSpelling {
    std::string_view text;
    Symbol symbol;
};

/// Sorted by first character, and of those that share it, each after all that it is the start of.
constexpr OperatorSpelling kOperators[] = {
    {"!=", Symbol::kNotEqual},
    {"!", Symbol::kNot},
    {"%%=", Symbol::kFloatModuloAssign},
    {"%%", Symbol::kFloatModulo},
    {"%=", Symbol::kModuloAssign},
    {"%", Symbol::kModulo},
    {"&&=", Symbol::kAndAssign},
    {"&&", Symbol::kAnd},
    {"&=", Symbol::kBitAndAssign},
    {"&", Symbol::kBitAnd},
    {"*=", Symbol::kMultiplyAssign},
    {"**", Symbol::kPower},
    {"*", Symbol::kMultiply},
    {"+=", Symbol::kAddAssign},
    {"++", Symbol::kIncrement},
    {"+", Symbol::kPlus},
    {"-=", Symbol::kSubtractAssign},
    {"--", Symbol::kDecrement},
    {"-", Symbol::kMinus},
    {"/=", Symbol::kDivideAssign},
    {"/", Symbol::kDivide},
    {"::", Symbol::kScope},
    {":=", Symbol::kColonAssign},
    {"<<=", Symbol::kShiftLeftAssign},
    {"<<", Symbol::kShiftLeft},
    {"<=", Symbol::kLessEqual},
    {"<>", Symbol::kNotEqual},
    {"<", Symbol::kLess},
    {"==", Symbol::kEqual},
    {"=", Symbol::kAssign},
    {">=", Symbol::kGreaterEqual},
    {">>=", Symbol::kShiftRightAssign},
    {">>", Symbol::kShiftRight},
    {">", Symbol::kGreater},
    {"?.", Symbol::kNullSafeDot},
    {"?:", Symbol::kNullSafeColon},
    {"?", Symbol::kConditional},
    {"^=", Symbol::kBitXorAssign},
    {"^", Symbol::kBitXor},
    {"|=", Symbol::kBitOrAssign},
    {"||=", Symbol::kOrAssign},
    {"||", Symbol::kOr},
    {"|", Symbol::kBitOr},
    {"~=", Symbol::kEquivalent},
    {"~!", Symbol::kNotEquivalent},
    {"~", Symbol::kBitNot},
};

/// Where the spellings that start with each character stand in `kOperators`.
struct OperatorRun {
    // Eight bits hold this index as long as `kOperators`, now 46 entries, does not outgrow 256.
    uint8_t first = 0;
    // Zero for a character that starts no operator; `first` then means nothing.
    uint8_t count = 0;
};

constexpr std::array<OperatorRun, 256> kOperatorRuns = [] {
    std::array<OperatorRun, 256> runs{};
    for (size_t i = 0; i < std::size(kOperators); ++i) {
        OperatorRun& run = runs[static_cast<unsigned char>(kOperators[i].text[0])];
        // Only the first entry met sets `first`, so the entries of one character must stand
        // together. `%` gets first 2 and count 4.
        if (run.count++ == 0) run.first = static_cast<uint8_t>(i);
    }
    return runs;
}();

/// The characters that stand after the first in some spelling. An operator followed by none of them is one character
/// long, the last of its run.
constexpr std::array<bool, 256> kOperatorTails = [] {
    std::array<bool, 256> tails{};
    for (const auto& [text, symbol] : kOperators) {
        // One table serves all operators, so it can say yes to a pair that is no spelling: `*-`
        // passes because of `--`, and the search in ScanOperator then settles on `*`.
        for (const char c : text.substr(1)) tails[static_cast<unsigned char>(c)] = true;
    }
    return tails;
}();

/// What can start a number, a text or a file name.
constexpr bool MayStartLiteral(int c) {
    // Only a quick filter. ScanLiteral still looks at the next character and may decline, as for a
    // `{` with no quote after it.
    return IsAsciiDigit(c) || c == '-' || c == '"' || c == '{' || c == '\'' || c == '@';
}

/// The spellings are a few characters long, too short to be worth a call to compare.
bool StartsWith(std::string_view ahead, std::string_view text) {
    if (ahead.size() < text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (ahead[i] != text[i]) return false;
    }
    return true;
}

/// What may follow `operator` in the name of a proc, each after all that it is the start of.
constexpr std::string_view kOverloadableOperators[] = {
    "\"\"", "%%=", "%%", "%=", "%",  "<<=", "<<", "<=", "<",  ">>=", ">>", ">=", ">",  "&=",  "&",  "^=", "^",  "|=",
    "|",    "**",  "*=", "*",  "++", "+=",  "+",  "--", "-=", "-",   "/=", "/",  ":=", "[]=", "[]", "~=", "~!", "~",
};

}  // namespace

void QXLexer::NextToken(LexToken& token) {
    if (TakePendingClose(token)) return;
    do {
        // Blanks may follow a comment and another comment may follow them, so the two are skipped
        // in turn until neither is left.
        for (; IsBlank(current); Advance()) spaceBefore = true;
    } while (SkipComment());
    if (!ScanStatementPunctuation(token)) ScanToken(token);
}

// Unlike NextToken, reports the blanks before a token, one kBlank for each character, so two
// spaces give two tokens. Blanks that ScanToken meets later, such as those after an expansion, are
// still passed over.
void QXLexer::NextExprToken(LexToken& token) {
    if (TakePendingClose(token)) return;
    while (SkipComment()) continue;
    if (IsBlank(current)) {
        BeginToken(token, TokenKind::kBlank);
        spaceBefore = true;
        Advance();
    } else if (!ScanStatementPunctuation(token)) {
        ScanToken(token);
        if (token.Is(Symbol::kOperator)) CompleteOperatorName(token);
    }
}

// LineLayout decides what token a line break becomes. The end of input is not handled here: the
// result is false, and ScanToken deals with it.
bool QXLexer::ScanStatementPunctuation(LexToken& token) {
    if (current == '\n') {
        LineLayout(token);
        return true;
    }
    if (current != ';') return false;
    BeginToken(token, TokenKind::kStatementEnd);
    Advance();
    return true;
}

void QXLexer::ScanToken(LexToken& token) {
    if (TakePendingClose(token)) return;
    // The budget lasts for the whole loop, so expansions that lead to further macros before any
    // token comes out all draw on it.
    for (int expansionsLeft = kMaxExpansionsPerToken;;) {
        // A backslash before anything but a line break starts a name whose first character is
        // escaped.
        if (IsNameStart(current) || (current == '\\' && Peek() != '\n')) {
            if (ScanWord(token, expansionsLeft)) return;
        } else if (IsBlank(current) || current == ';') {
            // A semicolon counts as white space here, since NextToken and NextExprToken have
            // already taken one that stood first.
            spaceBefore = true;
            Advance();
        } else if (current == '\n' || current == kEndOfInput) {
            spaceBefore = true;
            LineLayout(token);
            // The end of a statement is dropped and the scan goes on, so a line break after an
            // expansion that gave no token does not end the statement. Any other token from
            // LineLayout is handed out.
            if (!token.Is(TokenKind::kStatementEnd)) return;
        } else if (current == '\\') {
            Advance();
            // Takes the line break along with the indentation of the next line, so a continued
            // line does not reach LineLayout.
            SkipWhiteSpace();
        } else if (current == '#' && !modes.hashIsToken) {
            RunDirective();
        } else if (!SkipComment()) {
            // The order matters: `{"` must be tried as a text before `{` opens a block, and `-5`
            // as a number, where signs are allowed, before `-` is taken as an operator.
            if ((MayStartLiteral(current) && ScanLiteral(token)) || ScanPunctuation(token) || ScanOperator(token))
                return;
            SkipUnexpectedCharacter();
        }
    }
}

bool QXLexer::ScanLiteral(LexToken& token) {
    if (IsAsciiDigit(current) || (current == '-' && modes.signedNumbers && IsAsciiDigit(Peek()))) {
        ScanNumber(token);
    } else if (current == '"' || (current == '{' && Peek() == '"')) {
        ScanTextToken(token, current == '{');
    } else if (current == '\'' || current == '@') {
        const bool isRaw = current == '@';
        BeginToken(token, TokenKind::kCharText);
        // The scanning methods append to the text, so what a reused token still holds would end up
        // in front.
        token.text.clear();
        Advance();
        if (isRaw) {
            token.kind = ScanRawText(token.text);
        } else if (!ScanCharText(token.text)) {
            // ScanCharText is false only at the end of input; a text cut off by a line break stays
            // a kCharText.
            token.kind = TokenKind::kEnd;
        }
    } else {
        return false;
    }
    return true;
}

bool QXLexer::ScanPunctuation(LexToken& token) {
    switch (current) {
        case ',': BeginToken(token, TokenKind::kComma); break;
        case '.': BeginToken(token, TokenKind::kDot); break;
        case '[': BeginToken(token, TokenKind::kLeftBracket); break;
        case ']': BeginToken(token, TokenKind::kRightBracket); break;
        case '#': BeginToken(token, TokenKind::kHash); break;
        case '(':
            BeginToken(token, TokenKind::kLeftParen);
            ++layout.parenthesisDepth;
            break;
        case ')':
            BeginToken(token, TokenKind::kRightParen);
            --layout.parenthesisDepth;
            break;
        case '{':
            BeginToken(token, TokenKind::kLeftBrace);
            OpenBlock(BlockOpener::kBrace);
            break;
        case '}':
            BeginToken(token, TokenKind::kRightBrace);
            CloseBlock(BlockOpener::kBrace);
            break;
        case ':':
            // `::` and `:=` are left to ScanOperator. A lone colon has to be taken here, as
            // `kOperators` has no spelling for it.
            if (Peek() == ':' || Peek() == '=') return false;
            BeginToken(token, TokenKind::kColon);
            break;
        case '?':
            if (Peek() != '[') return false;
            BeginToken(token, TokenKind::kNullSafeBracket);
            // Steps over the `?`; the Advance after the switch then takes the `[`.
            Advance();
            break;
        default: return false;
    }
    Advance();
    return true;
}

bool QXLexer::ScanOperator(LexToken& token) {
    const std::string_view ahead(cursor - 1, limit);
    const OperatorRun run = kOperatorRuns[static_cast<unsigned char>(ahead[0])];
    const auto spellings = std::span(kOperators).subspan(run.first, run.count);
    const bool isShort = ahead.size() == 1 || !kOperatorTails[static_cast<unsigned char>(ahead[1])];
    // The count is tested first because `back()` of an empty span is undefined. The length test
    // keeps out runs that have no single-character spelling: the last one for `:` is `:=`.
    if (isShort && run.count > 0 && spellings.back().text.size() == 1) {
        BeginToken(token, TokenKind::kWord, spellings.back().symbol);
        Advance();
        return true;
    }
    // The first match is the longest because longer spellings come earlier in a run. For `<<=`,
    // `<<` and `<` would match too but are not reached.
    for (const auto& [text, symbol] : spellings) {
        if (!StartsWith(ahead, text)) continue;
        BeginToken(token, TokenKind::kWord, symbol);
        // `cursor` is already one past the start, so it moves by one less than the length. For
        // `<<=` it moves by 2, and Advance loads the character after the operator.
        cursor += text.size() - 1;
        Advance();
        return true;
    }
    return false;
}

// Consumes the character as well as reporting it; otherwise the loop in ScanToken would meet it
// again for ever.
void QXLexer::SkipUnexpectedCharacter() {
    if (IsAsciiPrint(current)) {
        Error("unexpected character '%c' (ascii %d)", current, current);
    } else {
        Error("unexpected character (ascii %d)", current);
    }
    Advance();
}

/// False when the word was a macro, whose expansion is now the input.
bool QXLexer::ScanWord(LexToken& token, int& expansionsLeft) {
    BeginToken(token, TokenKind::kWord);
    token.symbol = ReadWord();
    // The word stays the token unless all three steps agree to replace it. An expansion that is
    // refused as runaway also leaves the word as an ordinary token.
    return !modes.expandsMacros || !preprocessor->MayReplace(token.symbol) ||
           !ExpandMacro(token.symbol, expansionsLeft);
}

/// Whether the word was a macro, whose expansion is now the input.
bool QXLexer::ExpandMacro(Symbol word, int& expansionsLeft) {
    std::optional<MacroReplacement> replacement = preprocessor->GetMacroReplacement(word);
    if (!replacement) return false;
    // Tested before PushInput, so the stack of inputs does not grow beyond `kMaxInputs` here.
    if (inputCount >= kMaxInputs) {
        AbandonExpansions("infinitely recursive macro suspected");
        return false;
    }
    if (--expansionsLeft == 0 || replacement->computed.size() > kMaxExpansionSize) {
        AbandonExpansions("macro recursion level too deep");
        return false;
    }
    Input& input = PushInput(line, file, true);
    input.isExpansion = true;
    input.ownedText = std::move(replacement->computed);
    // The view is taken after the text has moved into `input`, which then owns what is read. With
    // no computed text the stored one is read in place, so it must outlive the input.
    StartReading(input, input.ownedText.empty() ? replacement->stored : input.ownedText);
    return true;
}

/// What is left of a runaway expansion could take for ever to read.
void QXLexer::AbandonExpansions(const char* reason) {
    // The inputs are popped down to the first that is not an expansion, so reading resumes in the
    // text that used the outermost macro.
    Error("%s", reason);
    while (inputCount > 0 && Top().isExpansion) PopInput();
}

Symbol QXLexer::ReadWord() {
    const char* start = cursor - 1;
    const char* end = start;
    while (end != limit && IsNameByte(*end)) ++end;
    // Such a word cannot be taken as one slice. `cursor` has not moved yet, so ReadEscapedWord
    // reads it again from its first character.
    if (end == limit || *end == '\\') return ReadEscapedWord();
    const Symbol word = Intern({start, end});
    cursor = end;
    Advance();
    return word;
}

// Builds the name a character at a time. A backslash before a line break joins the name to what
// follows the white space, `\n` and `\t` stand for control characters, and any other escaped
// character stands for itself: `a\-b` gives the name `a-b`.
Symbol QXLexer::ReadEscapedWord() {
    std::string word;
    for (;;) {
        while (IsNameCharacter(current)) Take(word);
        if (!Accept('\\') || current == kEndOfInput) return Intern(word);
        if (current == '\n') {
            SkipWhiteSpace();
        } else {
            word += current == 'n' ? '\n' : current == 't' ? '\t' : static_cast<char>(current);
            Advance();
        }
    }
}

// Expects a digit, or a minus before one, as ScanLiteral has checked. The token keeps the
// spelling; nothing is converted to a value here.
void QXLexer::ScanNumber(LexToken& token) {
    BeginToken(token, TokenKind::kInteger);
    std::string& text = token.text;
    text.clear();
    if (current == '-') Take(text);
    Take(text);
    // Only the first digit has been taken, so `0x1F` and `-0x1F` are hexadecimal, but `10x` ends
    // after `10`. A hexadecimal number has no tail.
    if (text.back() == '0' && current == 'x') {
        do Take(text);
        while (IsHexDigit(current));
        return;
    }
    while (IsAsciiDigit(current)) Take(text);
    if (modes.fullNumbers && ScanNumberTail(text)) token.kind = TokenKind::kFloat;
}

/// The fraction, and the exponent or a suffix such as "#INF". False when there is none.
bool QXLexer::ScanNumberTail(std::string& text) {
    // Any growth beyond this length makes the number a float, even a bare dot: `1.` is one, and
    // `1.5e-3` grows from 1 character to 6.
    const size_t integerLength = text.size();
    if (current == '.') {
        do Take(text);
        while (IsAsciiDigit(current));
    }
    if (current == 'e' || current == 'E') {
        Take(text);
        if (current == '+' || current == '-') Take(text);
        while (IsAsciiDigit(current)) Take(text);
    } else if (current == '#') {
        Take(text);
        for (int i = 0; i < kMaxNumberSuffix && IsAsciiUpper(current); ++i) Take(text);
    }
    return text.size() > integerLength;
}

// Turns the word `operator` and the spelling after it into one name, such as `operator+`. Without
// a spelling the token stays as it was.
void QXLexer::CompleteOperatorName(LexToken& token) {
    const std::string spelling = ReadOperatorSpelling();
    if (!spelling.empty()) token.symbol = Intern("operator" + spelling);
}

/// Reads nothing unless an operator and then an opening parenthesis follow.
std::string QXLexer::ReadOperatorSpelling() {
    if (current == kEndOfInput) return "";
    const std::string_view ahead(cursor - 1, limit);
    const auto* spelling =
        std::ranges::find_if(kOverloadableOperators, [&](auto text) { return ahead.starts_with(text); });
    if (spelling == std::end(kOverloadableOperators)) return "";
    // Blanks may stand between the spelling and the parenthesis, but not before the spelling. For
    // `[]= (` the spelling has 3 characters and `next` is 4; the Advance below then makes `(` the
    // current character, left for the next token.
    const size_t next = ahead.find_first_not_of(" \t", spelling->size());
    if (CharAt(ahead, next) != '(') return "";
    cursor += next - 1;
    Advance();
    return std::string(*spelling);
}

// Takes line breaks too, which is what lets its callers join lines.
void QXLexer::SkipWhiteSpace() {
    while (IsAsciiSpace(current)) Advance();
}

bool QXLexer::SkipCommentAfterSlash() {
    const int next = Peek();
    if (next == '/') {
        SkipLineComment();
    } else if (next == '*') {
        SkipBlockComment();
    } else {
        return false;
    }
    return true;
}

void QXLexer::SkipLineComment() {
    while (current != '\n' && current != kEndOfInput) {
        // Steps over a backslash so that the Advance below takes whatever follows it, even a line
        // break: the comment then goes on in the next line. An unescaped line break is left for
        // the caller.
        Accept('\\');
        Advance();
    }
}

void QXLexer::SkipBlockComment() {
    const SourcePlace first = Here();
    size_t depth = 0;
    do {
        if (current == kEndOfInput) {
            ErrorAt(first, "end of file reached inside of comment");
            if (!isLastMessagePrinted) return;
            PrintError(StrFormat("%s:%u: beginning of comment\n", files.DisplayNameOf(first.file).c_str(), first.line)
                           .c_str());
            return;
        }
        if (current == '/' && Peek() == '/') {
            SkipLineComment();
            continue;
        }
        const bool opens = current == '/' && Peek() == '*';
        if (opens || (current == '*' && Peek() == '/')) {
            depth = opens ? depth + 1 : depth - 1;
            Advance();
        }
        Advance();
    } while (depth > 0);
}

// For showing a token, not for rebuilding the source: a document comes out in plain quotes, and a
// raw text in `@"` and `"` whatever its delimiter was.
std::string QXLexer::GetTokStr(const LexToken& token) const {
    switch (token.kind) {
        case TokenKind::kCharText: return StrCat("'", token.text, "'");
        case TokenKind::kText: return StrCat("\"", token.text, "\"");
        case TokenKind::kRawText: return StrCat("@\"", token.text, "\"");
        case TokenKind::kFloat:
        case TokenKind::kInteger: return token.text;
        case TokenKind::kWord: return std::string(ViewOf(GetSymbolName(token.symbol)));
        default: return TokenKindText(token.kind);
    }
}

}  // namespace orvak
