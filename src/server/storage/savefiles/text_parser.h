#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lexer/lexer.h"
#include "server/storage/savefiles/value_records.h"

namespace orvak::server {

/// The tokens of a savefile's text form, and the records that its values stand for. The text may come from a player:
/// it has no directives and no macros.
class SavefileTextParser final : private QXLexer {
public:
    /// The caller keeps the text alive.
    explicit SavefileTextParser(std::string_view text);

    const LexToken& Token() const { return token; }
    /// Steps to the next token; a line end is one.
    void Next() { NextToken(token); }
    /// The same past line ends.
    void NextInLine() { ScanToken(token); }
    void SkipStatementEnds();

    /// An equals sign that is not escaped.
    bool IsAtAssignment() const;
    bool IsAtName() const;
    /// Dots, numbers and words with nothing between them.
    std::string ParseName();

    /// One or more, with commas between them.
    [[nodiscard]] bool ParseValues(RecordWriter& writer);

    /// Notes what was missed, and gives false.
    bool Expected(std::string_view what);
    /// Logs a failure, also one of the lexer's or text that is left over. Gives whether there was none.
    [[nodiscard]] bool Finish(bool isParsed);

private:
    void RaiseErrorLevel(int) override { hasLexerError = true; }
    bool MayAccessFile(const std::string&) override { return false; }

    std::string_view Word() const;
    bool Accept(TokenKind kind);
    bool Expect(TokenKind kind);
    bool ExpectAssignment();
    bool IsAtListEnd();

    bool ParseValue();
    bool ParseWordValue();
    std::optional<float> ParseNumber();
    std::optional<std::string> ParseText();

    // What stands between the parentheses.
    bool ParseList();
    bool ParseAssociation();
    bool ParseMatrix();
    bool ParseOldAppearance();
    bool ParseAppearance();
    bool ParseReference();
    bool ParseFile();

    std::string_view source;
    LexToken token;
    RecordWriter* out = nullptr;
    uint32_t depth = 0;
    std::string errorText;
    bool hasLexerError = false;
};

}  // namespace orvak::server
