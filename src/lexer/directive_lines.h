#pragma once

#include <string>

#include "lexer/lexer.h"

namespace orvak {

/// Reads the lines of directives straight from the lexer's characters, and passes over the branches that the
/// preprocessor does not take.
class DirectiveReader {
public:
    explicit DirectiveReader(QXLexer& lexer) : lexer(lexer) {}

    /// From the `#`, which is dropped, up to the line end.
    std::string CollectLine();

    /// Until a branch is taken again, acting on the directives on the way.
    void SkipInactive();

private:
    void CopyLiteralOrCharacter(std::string& text);
    void SkipInactiveItem();
    void SkipQuoted(int quote);
    void SkipTextDocument();

    QXLexer& lexer;
};

}  // namespace orvak
