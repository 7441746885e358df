#include "builder/definitions/script_checks.h"

#include <algorithm>

#include "builder/database/resource_files.h"
#include "builder/database/world_database.h"
#include "builder/diagnostics/diagnostics.h"
#include "utils/strings/ascii.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"

namespace orvak::builder {
namespace {

bool IsWebAddress(std::string_view path) {
    return StartsWithNoCase(path, "http:") || StartsWithNoCase(path, "https:");
}

void CheckScriptText(FileIndex file, std::string_view sourceName, uint32_t line, std::string_view text) {
    CompileScriptParser parser;
    parser.printer.scriptFile = file;
    parser.PlaceText(sourceName, line);
    parser.Load(nullptr, text);
}

}  // namespace

std::string ScriptTextPrinter::ValidateResourceFile(std::string_view path) {
    if (IsWebAddress(path)) return {};
    const ResolvedResource resource = ResolveResourceFile(path, scriptFile);
    return resource.message ? resource.message : "";
}

void CompileScriptParser::PlaceText(std::string_view fileName, uint32_t firstLine) {
    placeName = fileName;
    placeOffset = firstLine > 0 ? firstLine - 1 : 0;
    SetSourceName(fileName, static_cast<int32_t>(placeOffset));
}

std::string CompileScriptParser::PlacedText(std::string_view text) const {
    if (placeName.empty() || !text.starts_with(':')) return std::string(text);
    std::string_view rest = text.substr(1);
    const std::string_view digits = ConsumeWhile(rest, IsAsciiDigit);
    if (digits.empty() || !rest.starts_with(':')) return std::string(text);
    const uint32_t line = static_cast<uint32_t>(ParseInt32(digits).value) + placeOffset;
    return StrCat(placeName, ":", std::to_string(line), rest);
}

void CompileScriptParser::OutputError(std::string_view text) {
    const std::string placed = PlacedText(text);
    BuilderPrintError("%s", placed.c_str());
    Lexer().CountError();
    BuilderSetErrorLevel(ErrorLevel::kErrors);
}

void CompileScriptParser::OutputText(std::string_view text) {
    printer.PrintText(text);
    const std::optional<MarkupError>& error = printer.GetError();
    if (!error) return;
    // The printer counts its positions from 1.
    const size_t offset = std::min(error->offset > 0 ? error->offset - 1 : 0, text.size());
    const auto linesAfter = static_cast<int32_t>(std::ranges::count(text.substr(offset), '\n'));
    ErrorAtLine(error->message, -linesAfter);
}

void CheckScriptValue(Value value, SourcePosition position) {
    if (value.IsString()) {
        const std::string text(Database().strings.Text(value.datum));
        CheckScriptText(position.file, Lexer().GetFilePath(position.file), position.line, text);
        return;
    }
    if (!value.Is(ValueTag::kResource)) return;
    const CacheEntry* entry = Resources().table.GetEntry(value.datum);
    if (!entry) return;
    const std::optional<std::vector<uint8_t>> contents = Resources().table.ReadContents(value.datum);
    if (!contents) return;
    const std::string text(contents->begin(), contents->end());
    CheckScriptText(kNoFile, entry->name, 1, text);
}

}  // namespace orvak::builder
