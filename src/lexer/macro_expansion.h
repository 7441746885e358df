#pragma once

#include <optional>
#include <string>

#include "lexer/lexer.h"
#include "lexer/macro_table.h"

namespace orvak {

/// Reads the arguments of a function-like macro, whose name the lexer has just passed, and substitutes them into its
/// body. Nothing when no arguments follow or, after an error, when they do not fit.
std::optional<std::string> ExpandMacroCall(QXLexer& lexer, const Macro& macro);

}  // namespace orvak
