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

void Parse(Compilation& compilation) {
    ParseSource(compilation.ParsingState(),
                compilation.options.updateMode ? ParseMode::kDeclarationsOnly : ParseMode::kEverything);
}

void ParseText(Compilation& compilation, std::string_view text) {
    if (text.empty() || compilation.diagnostics.IsHalted()) return;
    compilation.lexer.PushText(text);
    Parse(compilation);
}

std::string_view ConsumeWord(std::string_view& text) {
    return ConsumeWhile(text, [](char c) { return IsAsciiAlnum(c) || c == '_'; });
}

/// From after the "(" through the ")".
bool ConsumeParameters(std::string_view& text) {
    text = TrimLeadingSpace(text);
    // Takes a name or "..." on each turn, and ends after "..." or where no comma follows. "a,b)"
    // passes, but "a, b)" is refused, since no space may follow a comma. ")" alone passes as an
    // empty list.
    for (bool isLast = false; !isLast;) {
        isLast = ConsumePrefix(text, "...");
        if (!isLast) ConsumeWord(text);
        text = TrimLeadingSpace(text);
        isLast = isLast || !ConsumePrefix(text, ",");
        if (!isLast && IsAsciiSpace(CharAt(text, 0))) return false;
    }
    return ConsumePrefix(text, ")");
}

// Works on its own copy of the view, so the caller's head stays whole. Anything left after the
// name and parameters refuses it, as in "FOO BAR".
bool IsMacroHead(std::string_view head) {
    if (ConsumeWord(head).empty()) return false;
    if (ConsumePrefix(head, "(") && !ConsumeParameters(head)) return false;
    return TrimSpace(head).empty();
}

// No body gives "#define NAME", while the body "1" gives "#define NAME 1". A bad head is counted
// and raises the error level, which keeps the project from being read.
void DefineMacro(Compilation& compilation, const std::string& head, const std::optional<std::string>& body) {
    if (IsMacroHead(head)) {
        return ParseText(compilation, StrCat("#define ", head, body ? " " : "", body.value_or(""), "\n"));
    }
    compilation.report.PrintError("Bad #define in command line: %s\n", head.c_str());
    compilation.lexer.CountError();
    compilation.report.SetErrorLevel(ErrorLevel::kErrors);
}

void ParsePrelude(Compilation& compilation) {
    ParseText(compilation, compilation.warningPragmas);
    // The map gives the macros in the sorted order of their heads, not in the order the host added
    // them.
    for (const auto& [head, body] : compilation.macros) DefineMacro(compilation, head, body);
    ParseText(compilation, StandardDefinitions());
    // At line 0 nothing is ever reported.
    SetLocationTree(compilation.tree.root, {});
}

}  // namespace

void ParseProject(Compilation& compilation, const std::string& projectPath) {
    compilation.ClearProject();
    ParsePrelude(compilation);
    if (!compilation.diagnostics.IsClean()) return;

    compilation.report.PrintText("loading %s\n", std::string(GetFileName(projectPath)).c_str());
    if (!compilation.lexer.IncludeFile(projectPath)) {
        // A missing file is no error here, because `LoadProject` also accepts a map whose project
        // file does not exist.
        if (IsFile(projectPath)) compilation.report.Error(nullptr, "cannot open file %s", projectPath.c_str());
        return;
    }
    Parse(compilation);
    if (compilation.diagnostics.verbose) compilation.report.PrintText("Parsing stage complete.\n");
}

}  // namespace orvak::builder
