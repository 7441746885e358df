#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace orvak::test {

/// A lexer that keeps what it is told.
class TestLexer : public QXLexer {
public:
    TestLexer() { SetFullNumbers(); }

    /// The statement tokens up to the end of the input, with blanks between them. A run of line ends shows as one `;`,
    /// and none shows at the start.
    std::string Drain() {
        std::string shown;
        LexToken token;
        bool afterLineEnd = true;
        for (NextToken(token); !token.Is(TokenKind::kEnd); NextToken(token)) {
            if (!afterLineEnd || !token.IsLineEnd()) shown += (shown.empty() ? "" : " ") + GetTokStr(token);
            afterLineEnd = token.IsLineEnd();
        }
        return shown;
    }

    std::string Scan(std::string_view source) {
        PushMacroText(source);
        SetLine(1);
        return Drain();
    }

    std::string messages;
    std::vector<std::string> otherFiles;

private:
    void PrintError(const char* text) override { messages += text; }
    void IncludeOtherFile(const char* path) override { otherFiles.push_back(path); }
};

}  // namespace orvak::test
