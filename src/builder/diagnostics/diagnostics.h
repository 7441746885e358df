#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
    uint32_t generationErrors = 0;  ///< Errors reported through `Reporter::Error` and its kin. The driver clears it.
    WarningStates warnings;

    bool IsHalted() const { return errorLevel == ErrorLevel::kHalted; }
    bool IsClean() const { return errorLevel == ErrorLevel::kNone; }
};

/// The compiler's lexer. It reports into the state that it is given, which must outlive it.
class ZalkBuilderLexer final : public QXLexer {
public:
    explicit ZalkBuilderLexer(DiagnosticState& state) : state(state) {}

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

    DiagnosticState& state;
};

/// How the stages of one compile report: each holds the compile's reporter and hands it to its helpers. Places in the
/// source are named through the lexer, and errors and warnings are counted there too.
class Reporter {
public:
    Reporter(DiagnosticState& state, QXLexer& lexer) : state(state), lexer(lexer) {}

    const DiagnosticState& State() const { return state; }
    /// The lexer whose names of symbols the reports use.
    const QXLexer& Symbols() const { return lexer; }
    bool IsHalted() const { return state.IsHalted(); }
    bool IsVerbose() const { return state.verbose; }
    uint32_t GenerationErrors() const { return state.generationErrors; }

    /// `kNone` resets the level; any other level only ever raises it.
    void SetErrorLevel(ErrorLevel level);

    // Plain text to the two outputs; nothing is counted.
    [[gnu::format(printf, 2, 3)]] void PrintText(const char* format, ...) const;
    [[gnu::format(printf, 2, 3)]] void PrintError(const char* format, ...) const;

    /// Tells the front end about a path that names no type.
    void NoteUndefinedType(const char* pathText) const;

    // Reports at a node, or, for null, without a position. A node reports at most one error, and a warning only as its
    // first report; a node at line 0 reports nothing. Each returns whether it printed a report at a node. An error,
    // and a warning that a pragma has made one, is counted and raises the error level.
    [[gnu::format(printf, 3, 4)]] bool Error(const SyntaxNode* node, const char* format, ...);
    [[gnu::format(printf, 4, 5)]] bool Diagnostic(const SyntaxNode* node, Warning warning, const char* format, ...);

    /// "bad text", "bad proc" and so on.
    bool BadValueError(const SyntaxNode* node, ValueKind expected);

    /// Under the pragmas in force at the node, or, for null, under the current ones.
    WarningLevel WarningLevelAt(const SyntaxNode* node, Warning warning) const;

    // Reports at a place in the source. The error is always false, so that reporting and failing are one step; the
    // warning tells whether it was printed.
    [[gnu::format(printf, 3, 4)]] bool ErrorAt(SourcePosition position, const char* format, ...);
    [[gnu::format(printf, 4, 5)]] bool WarningAt(SourcePosition position, Warning warning, const char* format, ...);

private:
    void Send(const DiagnosticState::Sink& sink, const std::string& text) const;
    void SendError(const std::string& text) const { Send(state.outputError, text); }
    void SendSubject(const SyntaxNode& node, const char* separator) const;
    void SendMessage(const std::string& message) const;
    std::string PlaceText(SourcePosition position) const;
    std::string NumberedPrefix(SourcePosition position, Warning warning, WarningLevel level) const;
    void Count(WarningLevel level);
    void FinishReport(const SyntaxNode* node, WarningLevel level, const std::string& message);
    bool ReportError(const SyntaxNode* node, const char* prefix, const char* separator, const std::string& message);

    DiagnosticState& state;
    QXLexer& lexer;
};

}  // namespace orvak::builder
