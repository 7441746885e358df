#pragma once

#include "builder/diagnostics/diagnostics.h"
#include "builder/syntax/syntax_tree.h"
#include "lexer/lexer.h"

namespace orvak::builder {

enum class ParseMode {
    kEverything,
    kDeclarationsOnly,  ///< The statements of proc bodies are read but left out of the tree.
};

/// What a parser works on: the compile's lexer, which it reads from, the tree that it reads into, and the reporter of
/// its errors. They belong to the compile.
struct ParseState {
    QXLexer& lexer;
    SyntaxTree& tree;
    Reporter& report;
};

/// Makes the lexer and the tree ready for another project. What is kept about the old tree elsewhere, as the name
/// lookup's tables, its owner clears first.
void BeginParse(const ParseState& state);

/// Reads what has been pushed on the lexer into the tree, up to its end or the first statement that cannot be read, and
/// closes all inputs. False when it stopped early; lesser errors show only in the error level.
bool ParseSource(const ParseState& state, ParseMode mode = ParseMode::kEverything);

}  // namespace orvak::builder
