/*
 * Runs a script through the script parser at compile time. CheckScriptValue takes the text from a
 * string or a packed file and loads it into a CompileScriptParser, whose printer resolves the
 * files that the markup names. The parser's errors raise the compiler's error count and error
 * level.
 */
#include "builder/definitions/script_checks.h"

#include <algorithm>

#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::builder {
namespace {

bool IsWebAddress(std::string_view path) {
    return StartsWithNoCase(path, "http:") || StartsWithNoCase(path, "https:");
}

/// A script written inside a file has its faults reported there, from the line on which it begins.
void CheckScriptText(const Generation& compile, FileIndex file, std::string_view sourceName, uint32_t firstLine,
                     std::string_view text) {
    CompileScriptParser parser(compile.report, compile.lexer, compile.resources);
    // The file and the source name have to be set before Load, which does the parsing: resource
    // paths are resolved against this file on the way.
    parser.printer.scriptFile = file;
    parser.SetSourceName(sourceName, firstLine > 0 ? static_cast<int32_t>(firstLine - 1) : 0);
    parser.Load(nullptr, text);
}

}  // namespace

std::string ScriptTextPrinter::ValidateResourceFile(std::string_view path) {
    if (IsWebAddress(path)) return {};
    const ResolvedResource resource = resources.Resolve(path, scriptFile);
    return resource.message ? resource.message : "";
}

void CompileScriptParser::OutputError(std::string_view text) {
    report.PrintError("%.*s", static_cast<int>(text.size()), text.data());
    lexer.CountError();
    report.SetErrorLevel(ErrorLevel::kErrors);
}

void CompileScriptParser::OutputText(std::string_view text) {
    printer.PrintText(text);
    const std::optional<MarkupError>& error = printer.GetError();
    if (!error) return;
    // The printer counts its positions from 1.
    const size_t offset = std::min(error->offset > 0 ? error->offset - 1 : 0, text.size());
    // The line is given backwards from the end of the text: a fault with two newlines after it is
    // reported at -2.
    const auto linesAfter = static_cast<int32_t>(std::ranges::count(text.substr(offset), '\n'));
    ErrorAtLine(error->message, -linesAfter);
}

void CheckScriptValue(const Generation& compile, Value value, SourcePosition position) {
    if (value.IsString()) {
        const std::string text(compile.database.strings.Text(value.datum));
        CheckScriptText(compile, position.file, compile.lexer.GetSourceFiles().PathOf(position.file), position.line,
                        text);
        return;
    }
    if (!value.Is(ValueTag::kResource)) return;
    const CacheEntry* entry = compile.resources.table.GetEntry(value.datum);
    // A resource without an entry or readable contents is passed over here without a report.
    if (!entry) return;
    const std::optional<std::vector<uint8_t>> contents = compile.resources.table.ReadContents(value.datum);
    if (!contents) return;
    const std::string text(contents->begin(), contents->end());
    CheckScriptText(compile, kNoFile, entry->name, 1, text);
}

}  // namespace orvak::builder
