#pragma once

#include <cstdint>
#include <functional>

#include "builder/diagnostics/warning_states.h"
#include "builder/syntax/value_kind.h"
#include "lexer/lexer.h"

namespace orvak::builder {

struct SyntaxNode;

enum class ErrorLevel : int8_t { kNone = 0, kErrors = 1, kHalted = 2 };

/// Where the compiler's words go, and how the compile stands. The counts of errors and warnings are the lexer's.
struct DiagnosticState {
    using Sink = std::function<void(const char* text)>;

    // A sink that is not set drops its text.
    Sink outputText;
    Sink outputError;  ///< A diagnostic arrives in several pieces, and a literal within it through `outputText`.
    Sink noteUndefinedType;

    bool verbose = false;
    bool fullPaths = false;

    ErrorLevel errorLevel = ErrorLevel::kNone;
    uint32_t generationErrors = 0;  ///< Errors reported by `BuilderError` and its kin. The driver clears it.
    WarningStates warnings;

    bool IsHalted() const { return errorLevel == ErrorLevel::kHalted; }
    bool IsClean() const { return errorLevel == ErrorLevel::kNone; }
};

/// The compiler's lexer. It reports through `Diagnostics()`.
class ZalkBuilderLexer final : public QXLexer {
public:
    /// Receives the full path of each map, resource, script or interface file that an `#include` names.
    std::function<void(const char* path)> addProjectFile;

private:
    void PrintDebug(const char* text) override;
    void PrintError(const char* text) override;
    void RaiseErrorLevel(int level) override;
    void IncludeOtherFile(const char* path) override;
    bool IsVerbose() const override;
    bool ShowsFullPaths() const override;
    WarningPragmas* GetWarningPragmas() override;
};

// Those of the running compile.
DiagnosticState& Diagnostics();
ZalkBuilderLexer& Lexer();

/// `kNone` resets the level; any other level only ever raises it.
void BuilderSetErrorLevel(ErrorLevel level);

inline bool BuilderIsHalted() {
    return Diagnostics().IsHalted();
}

// Plain text to the two outputs; nothing is counted.
[[gnu::format(printf, 1, 2)]] void BuilderPrintText(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void BuilderPrintError(const char* format, ...);

/// Tells the front end about a path that names no type.
void NoteUndefinedType(const char* pathText);

// Reports at a node, or, for null, without a position. A node reports at most one error, and a warning only as its
// first report; a node at line 0 reports nothing. Each returns whether it printed a report at a node. An error, and a
// warning that a pragma has made one, is counted and raises the error level.
[[gnu::format(printf, 2, 3)]] bool BuilderError(const SyntaxNode* node, const char* format, ...);
[[gnu::format(printf, 3, 4)]] bool BuilderDiagnostic(const SyntaxNode* node, Warning warning, const char* format, ...);

/// "bad text", "bad proc" and so on.
bool BuilderBadValueError(const SyntaxNode* node, ValueKind expected);

/// Under the pragmas in force at the node, or, for null, under the current ones.
WarningLevel WarningLevelAt(const SyntaxNode* node, Warning warning);

// Reports at a place in the source. The error is always false, so that reporting and failing are one step; the
// warning tells whether it was printed.
[[gnu::format(printf, 2, 3)]] bool ParseErrorAt(SourcePosition position, const char* format, ...);
[[gnu::format(printf, 3, 4)]] bool ParseWarningAt(SourcePosition position, Warning warning, const char* format, ...);

}  // namespace orvak::builder
