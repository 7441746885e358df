#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lexer/symbol.h"

namespace orvak {

/// Numbers the files that one lexer has opened.
using FileIndex = uint32_t;
inline constexpr FileIndex kNoFile = 0xFFFF;

enum class TokenKind : uint8_t {
    kComma,
    kDot,
    kLeftParen,
    kRightParen,
    kLeftBrace,
    kRightBrace,
    kLeftBracket,
    kRightBracket,
    kStatementEnd,
    kColon,
    kBlank,     ///< Only from `QXLexer::NextExprToken`.
    kHash,      ///< Only while directives are off.
    kCharText,  ///< In single quotes: the name of a resource file.
    kText,      ///< In double quotes, or a text document. Escapes and embedded expressions stand as written.
    kRawText,
    kFloat,
    kInteger,
    kWord,  ///< A name, keyword or operator.
    kNullSafeBracket,
    kEnd,
};

struct LexToken {
    TokenKind kind = TokenKind::kEnd;
    Symbol symbol = Symbol::kNone;  ///< Of a word; `kNone` for every other kind.
    bool fromLayout = false;        ///< A `;`, `{` or `}` that stands for a line end or a change of indentation.
    uint32_t line = 0;              ///< For a token from the layout, the line that ended.
    FileIndex file = kNoFile;
    std::string text;  ///< Of a text or number; meaningless for every other kind.

    bool Is(TokenKind wanted) const { return kind == wanted; }
    bool Is(Symbol wanted) const { return symbol == wanted; }
    bool IsNumber() const { return kind == TokenKind::kFloat || kind == TokenKind::kInteger; }
    bool IsLineEnd() const { return kind == TokenKind::kStatementEnd && fromLayout; }
};

/// The closer of an opening bracket and the opener of a closing one; any other kind unchanged.
TokenKind MatchingBracket(TokenKind kind);

/// How a token of this kind is written; "end of file" for the kinds that have no fixed text.
const char* TokenKindText(TokenKind kind);

struct NumberLiteral {
    double value = 0;  ///< As far as the text could be read.
    bool isValid = true;
};

/// Converts the text of any number token: decimal, `0x` hexadecimal, `0` octal, `1.#INF` and `1.#IND`.
NumberLiteral ParseNumberText(std::string_view text);

/// Converts a decimal, `0x` hexadecimal or `0` octal integer.
NumberLiteral ParseIntegerText(std::string_view text);

}  // namespace orvak
