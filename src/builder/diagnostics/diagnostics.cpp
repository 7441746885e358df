#include "builder/diagnostics/diagnostics.h"

#include <cstdarg>
#include <string>

#include "builder/syntax/syntax_node.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

// Every level but `kWarn` reads as an error, so callers must leave on `kIgnore` before they ask.
const char* SeverityText(WarningLevel level) {
    return level == WarningLevel::kWarn ? "warning" : "error";
}

void SendTo(const DiagnosticState::Sink& sink, const std::string& text) {
    if (sink && !text.empty()) sink(text.c_str());
}

void RaiseLevel(DiagnosticState& state, ErrorLevel level) {
    // Levels are compared by their numbers: `kErrors` after `kHalted` changes nothing, while
    // `kNone` is always stored.
    if (level == ErrorLevel::kNone || level > state.errorLevel) state.errorLevel = level;
}

}  // namespace

void ZalkBuilderLexer::PrintDebug(const char* text) {
    // The text becomes a `std::string` on the way, so it must not be null.
    SendTo(state.outputText, text);
}

void ZalkBuilderLexer::PrintError(const char* text) {
    SendTo(state.outputError, text);
}

void ZalkBuilderLexer::RaiseErrorLevel(int level) {
    // A level of 0 is `kNone` and therefore resets the state instead of raising it.
    RaiseLevel(state, static_cast<ErrorLevel>(level));
}

void ZalkBuilderLexer::IncludeOtherFile(const char* path) {
    if (addProjectFile) addProjectFile(path);
}

bool ZalkBuilderLexer::IsVerbose() const {
    return state.verbose;
}

bool ZalkBuilderLexer::ShowsFullPaths() const {
    return state.fullPaths;
}

WarningPragmas* ZalkBuilderLexer::GetWarningPragmas() {
    return &state.warnings;
}

void Reporter::Send(const DiagnosticState::Sink& sink, const std::string& text) const {
    SendTo(sink, text);
}

std::string Reporter::PlaceText(SourcePosition position) const {
    return StrFormat("%s:%u:", lexer.GetDiagnosticFileName(position.file).c_str(), position.line);
}

std::string Reporter::NumberedPrefix(SourcePosition position, Warning warning, WarningLevel level) const {
    return StrCat(PlaceText(position), SeverityText(level), " (", WarningNameByCode(warning), "): ");
}

void Reporter::Count(WarningLevel level) {
    // A warning leaves the error level alone; only an error raises it.
    if (level == WarningLevel::kWarn) return lexer.CountWarning();
    lexer.CountError();
    SetErrorLevel(ErrorLevel::kErrors);
}

/// Names that start with a dot are the compiler's own, and would mean nothing to an author. Without a separator of its
/// own, a node that shows both a name and a value, such as `continue lab`, gets a blank between them, so that the two
/// words do not read as one that the source never held.
void Reporter::SendSubject(const SyntaxNode& node, const char* separator) const {
    const std::string_view name = ViewOf(lexer.GetSymbolName(node.symbol));
    const std::string value = LiteralText(lexer, node);
    const bool showsName = !name.empty() && !name.starts_with('.');
    if (showsName) SendError(std::string(name));
    // `separator` must not be null, since its first character is read. For a name `continue` and a
    // value `lab`, an empty separator becomes a blank, giving `continue lab`.
    SendError(*separator == '\0' && showsName && !value.empty() ? " " : separator);
    Send(state.outputText, value);
}

/// Some messages carry their own line end, and get no second one.
void Reporter::SendMessage(const std::string& message) const {
    SendError(message);
    if (!message.ends_with('\n')) SendError("\n");
}

/// The report of the later stages, after its subject.
void Reporter::FinishReport(const SyntaxNode* node, WarningLevel level, const std::string& message) {
    if (node) node->flags.Set(level == WarningLevel::kWarn ? NodeFlag::kReportedWarning : NodeFlag::kReportedError);
    // Only reports that pass through here add to this count; those of `ErrorAt` and `WarningAt`
    // reach the lexer's count alone.
    if (level != WarningLevel::kWarn) ++state.generationErrors;
    Count(level);
    SendError(": ");
    SendMessage(message);
}

bool Reporter::ReportError(const SyntaxNode* node, const char* prefix, const char* separator,
                           const std::string& message) {
    if (node && node->IsSilenced()) return false;
    SendError(node ? PlaceText(node->position) + prefix : "error");
    if (node) SendSubject(*node, separator);
    FinishReport(node, WarningLevel::kError, message);
    // False without a node even though the message was printed, so a caller that adds a second
    // report does so only after one with a place.
    return node != nullptr;
}

void Reporter::SetErrorLevel(ErrorLevel level) {
    RaiseLevel(state, level);
}

void Reporter::PrintText(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    Send(state.outputText, StrFormatV(format, arguments));
    va_end(arguments);
}

void Reporter::PrintError(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    SendError(StrFormatV(format, arguments));
    va_end(arguments);
}

void Reporter::NoteUndefinedType(const char* pathText) const {
    Send(state.noteUndefinedType, pathText);
}

bool Reporter::Error(const SyntaxNode* node, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = StrFormatV(format, arguments);
    va_end(arguments);
    return ReportError(node, "error: ", "", message);
}

bool Reporter::BadValueError(const SyntaxNode* node, ValueKind expected) {
    // The prefix has no blank at its end because the separator supplies one: a literal 5 without a
    // name prints as `error: 5: bad` and the kind.
    return ReportError(node, "error:", " ", StrCat("bad ", ValueKindName(expected)));
}

WarningLevel Reporter::WarningLevelAt(const SyntaxNode* node, Warning warning) const {
    const WarningStates& states = state.warnings;
    return states.GetLevel(node ? node->position.Warnings() : states.CurrentWarningState(), warning);
}

bool Reporter::Diagnostic(const SyntaxNode* node, Warning warning, const char* format, ...) {
    const WarningLevel level = WarningLevelAt(node, warning);
    if (level == WarningLevel::kIgnore || (node && node->IsSilenced())) return false;
    if (level == WarningLevel::kWarn && node && node->flags.Has(NodeFlag::kReportedWarning)) return false;

    if (node) {
        SendError(NumberedPrefix(node->position, warning, level));
        SendSubject(*node, "");
    } else {
        // Without a node, the warning is shown by its number and not by its name.
        SendError(StrFormat("%s (%d)", SeverityText(level), ToUnderlying(warning)));
    }
    // The arguments are opened only after the early returns, so each `va_start` meets its
    // `va_end`.
    va_list arguments;
    va_start(arguments, format);
    FinishReport(node, level, StrFormatV(format, arguments));
    va_end(arguments);
    return node != nullptr;
}

bool Reporter::ErrorAt(SourcePosition position, const char* format, ...) {
    SendError(PlaceText(position) + "error: ");
    va_list arguments;
    va_start(arguments, format);
    SendMessage(StrFormatV(format, arguments));
    va_end(arguments);
    // Counts the error without touching `generationErrors` or any node's flags, so a later report
    // at a node in the same place still prints.
    Count(WarningLevel::kError);
    return false;
}

bool Reporter::WarningAt(SourcePosition position, Warning warning, const char* format, ...) {
    const WarningLevel level = state.warnings.GetLevel(position.warnings, warning);
    if (level == WarningLevel::kIgnore) return false;
    SendError(NumberedPrefix(position, warning, level));
    va_list arguments;
    va_start(arguments, format);
    SendMessage(StrFormatV(format, arguments));
    va_end(arguments);
    Count(level);
    return true;
}

}  // namespace orvak::builder
