#pragma once

#include <string_view>

namespace orvak {

class QXLexer;
class QXPreprocessor;

/// The truth of what follows `#if` or `#elif`. A fault is reported, and the value computed up to it decides.
bool EvaluateCondition(QXLexer& lexer, QXPreprocessor& preprocessor, std::string_view text);

}  // namespace orvak
