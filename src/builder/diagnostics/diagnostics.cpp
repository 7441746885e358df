#include "builder/diagnostics/diagnostics.h"

#include <cstdarg>
#include <string>

#include "builder/syntax/syntax_node.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

void Send(const DiagnosticState::Sink& sink, const std::string& text) {
    if (sink && !text.empty()) sink(text.c_str());
}

void SendError(const std::string& text) {
    Send(Diagnostics().outputError, text);
}

std::string PlaceText(SourcePosition position) {
    return StrFormat("%s:%u:", Lexer().GetDiagnosticFileName(position.file).c_str(), position.line);
}

const char* SeverityText(WarningLevel level) {
    return level == WarningLevel::kWarn ? "warning" : "error";
}

std::string NumberedPrefix(SourcePosition position, Warning warning, WarningLevel level) {
    return StrCat(PlaceText(position), SeverityText(level), " (", WarningNameByCode(warning), "): ");
}

void Count(WarningLevel level) {
    if (level == WarningLevel::kWarn) return Lexer().CountWarning();
    Lexer().CountError();
    BuilderSetErrorLevel(ErrorLevel::kErrors);
}

/// Names that start with a dot are the compiler's own, and would mean nothing to an author.
void SendSubject(const SyntaxNode& node, const char* separator) {
    const std::string_view name = ViewOf(Lexer().GetSymbolName(node.symbol));
    if (!name.starts_with('.')) SendError(std::string(name));
    SendError(separator);
    Send(Diagnostics().outputText, LiteralText(node));
}

void SendMessage(const std::string& message) {
    SendError(message);
    SendError("\n");
}

/// The report of the later stages, after its subject.
void FinishReport(const SyntaxNode* node, WarningLevel level, const std::string& message) {
    if (node) node->flags.Set(level == WarningLevel::kWarn ? NodeFlag::kReportedWarning : NodeFlag::kReportedError);
    if (level != WarningLevel::kWarn) ++Diagnostics().generationErrors;
    Count(level);
    SendError(": ");
    SendMessage(message);
}

bool ReportError(const SyntaxNode* node, const char* prefix, const char* separator, const std::string& message) {
    if (node && node->IsSilenced()) return false;
    SendError(node ? PlaceText(node->position) + prefix : "error");
    if (node) SendSubject(*node, separator);
    FinishReport(node, WarningLevel::kError, message);
    return node != nullptr;
}

}  // namespace

void ZalkBuilderLexer::PrintDebug(const char* text) {
    Send(Diagnostics().outputText, text);
}

void ZalkBuilderLexer::PrintError(const char* text) {
    SendError(text);
}

void ZalkBuilderLexer::RaiseErrorLevel(int level) {
    BuilderSetErrorLevel(static_cast<ErrorLevel>(level));
}

void ZalkBuilderLexer::IncludeOtherFile(const char* path) {
    if (addProjectFile) addProjectFile(path);
}

bool ZalkBuilderLexer::IsVerbose() const {
    return Diagnostics().verbose;
}

bool ZalkBuilderLexer::ShowsFullPaths() const {
    return Diagnostics().fullPaths;
}

WarningPragmas* ZalkBuilderLexer::GetWarningPragmas() {
    return &Diagnostics().warnings;
}

void BuilderSetErrorLevel(ErrorLevel level) {
    ErrorLevel& current = Diagnostics().errorLevel;
    if (level == ErrorLevel::kNone || level > current) current = level;
}

void BuilderPrintText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Send(Diagnostics().outputText, StrFormatV(format, arguments));
    va_end(arguments);
}

void BuilderPrintError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    SendError(StrFormatV(format, arguments));
    va_end(arguments);
}

void NoteUndefinedType(const char* pathText) {
    Send(Diagnostics().noteUndefinedType, pathText);
}

bool BuilderError(const SyntaxNode* node, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string message = StrFormatV(format, arguments);
    va_end(arguments);
    return ReportError(node, "error: ", "", message);
}

bool BuilderBadValueError(const SyntaxNode* node, ValueKind expected) {
    return ReportError(node, "error:", " ", StrCat("bad ", ValueKindName(expected)));
}

WarningLevel WarningLevelAt(const SyntaxNode* node, Warning warning) {
    const WarningStates& states = Diagnostics().warnings;
    return states.GetLevel(node ? node->position.warnings : states.CurrentWarningState(), warning);
}

bool BuilderDiagnostic(const SyntaxNode* node, Warning warning, const char* format, ...) {
    const WarningLevel level = WarningLevelAt(node, warning);
    if (level == WarningLevel::kIgnore || (node && node->IsSilenced())) return false;
    if (level == WarningLevel::kWarn && node && node->flags.Has(NodeFlag::kReportedWarning)) return false;

    if (node) {
        SendError(NumberedPrefix(node->position, warning, level));
        SendSubject(*node, "");
    } else {
        SendError(StrFormat("%s (%d)", SeverityText(level), ToUnderlying(warning)));
    }
    va_list arguments;
    va_start(arguments, format);
    FinishReport(node, level, StrFormatV(format, arguments));
    va_end(arguments);
    return node != nullptr;
}

bool ParseErrorAt(SourcePosition position, const char* format, ...) {
    SendError(PlaceText(position) + "error: ");
    va_list arguments;
    va_start(arguments, format);
    SendMessage(StrFormatV(format, arguments));
    va_end(arguments);
    Count(WarningLevel::kError);
    return false;
}

bool ParseWarningAt(SourcePosition position, Warning warning, const char* format, ...) {
    const WarningLevel level = Diagnostics().warnings.GetLevel(position.warnings, warning);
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
