#pragma once

namespace orvak::builder {

enum class ParseMode {
    kEverything,
    kDeclarationsOnly,  ///< The statements of proc bodies are read but left out of the tree.
};

/// Makes `Lexer()`, `Tree()`, `Names()` and the warning states ready for another project.
void BeginParse();

/// Reads what has been pushed on `Lexer()` into `Tree()`, up to its end or the first statement that cannot be read, and
/// closes all inputs. False when it stopped early; lesser errors show only in the error level.
bool ParseSource(ParseMode mode = ParseMode::kEverything);

}  // namespace orvak::builder
