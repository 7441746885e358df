#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/macro_table.h"

namespace orvak {

/// Keeps track of the brackets in macro text, where a `[` inside a text literal goes back to code until its `]`.
class EmbeddedBrackets {
public:
    enum class TextKind { kQuoted, kDocument };

    /// The next `Open` starts an expression inside a text of this kind.
    void Interrupt(TextKind kind) { interrupted.push_back({kind, std::exchange(depth, 0)}); }
    void Open() { ++depth; }

    /// The kind of text that goes on after this bracket, if any.
    std::optional<TextKind> Close() {
        if (--depth != 0 || interrupted.empty()) return std::nullopt;
        const Interruption resumed = interrupted.back();
        interrupted.pop_back();
        depth = resumed.outerDepth;
        return resumed.kind;
    }

    bool IsBalanced() const { return depth == 0; }

private:
    struct Interruption {
        TextKind kind;
        ptrdiff_t outerDepth;
    };

    ptrdiff_t depth = 0;
    std::vector<Interruption> interrupted;
};

/// Reads the arguments of one macro call straight from the lexer's characters.
class MacroArgumentReader {
public:
    explicit MacroArgumentReader(QXLexer& lexer) : lexer(lexer) {}

    /// Starts just after the macro's name. Nothing, with the input as it was, when no argument list follows.
    std::optional<std::vector<std::string>> ReadMacroArguments(const Macro& macro);

private:
    bool FindOpeningParenthesis();
    void ReadArgument(bool keepsCommas);
    void CopyCodeItem();
    void CopyText(EmbeddedBrackets::TextKind kind);
    void CopyCharText();
    void CopyTextCharacter();

    QXLexer& lexer;
    std::string argument;
    EmbeddedBrackets brackets;
};

}  // namespace orvak
