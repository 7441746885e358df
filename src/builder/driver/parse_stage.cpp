#include "builder/driver/parse_stage.h"

#include <string_view>

#include "builder/driver/compilation.h"
#include "builder/driver/standard_definitions.h"
#include "builder/parser/parser.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::builder {
namespace {

void Parse() {
    ParseSource(Options().updateMode ? ParseMode::kDeclarationsOnly : ParseMode::kEverything);
}

void ParseText(std::string_view text) {
    if (text.empty() || BuilderIsHalted()) return;
    Lexer().PushText(text);
    Parse();
}

std::string_view ConsumeWord(std::string_view& text) {
    return ConsumeWhile(text, [](char c) { return IsAsciiAlnum(c) || c == '_'; });
}

/// From after the "(" through the ")".
bool ConsumeParameters(std::string_view& text) {
    text = TrimLeadingSpace(text);
    for (bool isLast = false; !isLast;) {
        isLast = ConsumePrefix(text, "...");
        if (!isLast) ConsumeWord(text);
        text = TrimLeadingSpace(text);
        isLast = isLast || !ConsumePrefix(text, ",");
        if (!isLast && IsAsciiSpace(CharAt(text, 0))) return false;
    }
    return ConsumePrefix(text, ")");
}

bool IsMacroHead(std::string_view head) {
    if (ConsumeWord(head).empty()) return false;
    if (ConsumePrefix(head, "(") && !ConsumeParameters(head)) return false;
    return TrimSpace(head).empty();
}

void DefineMacro(const std::string& head, const std::optional<std::string>& body) {
    if (IsMacroHead(head)) return ParseText(StrCat("#define ", head, body ? " " : "", body.value_or(""), "\n"));
    BuilderPrintError("Bad #define in command line: %s\n", head.c_str());
    Lexer().CountError();
    BuilderSetErrorLevel(ErrorLevel::kErrors);
}

void ParsePrelude(const Compilation& compilation) {
    ParseText(compilation.warningPragmas);
    for (const auto& [head, body] : compilation.macros) DefineMacro(head, body);
    ParseText(StandardDefinitions());
    // At line 0 nothing is ever reported.
    SetLocationTree(Tree().root, {});
}

}  // namespace

void ParseProject(const std::string& projectPath) {
    Compilation& compilation = ActiveCompilation();
    compilation.ClearProject();
    ParsePrelude(compilation);
    if (Diagnostics().errorLevel != ErrorLevel::kNone) return;

    BuilderPrintText("loading %s\n", std::string(GetFileName(projectPath)).c_str());
    if (!Lexer().IncludeFile(projectPath)) {
        if (IsFile(projectPath)) BuilderError(nullptr, "cannot open file %s", projectPath.c_str());
        return;
    }
    Parse();
    if (Diagnostics().verbose) BuilderPrintText("Parsing stage complete.\n");
}

}  // namespace orvak::builder
