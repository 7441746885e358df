#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "builder/database/resource_files.h"
#include "builder/diagnostics/diagnostics.h"
#include "builder/diagnostics/warning_states.h"
#include "builder/names/generation.h"
#include "lexer/token.h"
#include "script/script_files/script_parser.h"
#include "utils/markup/text_printer.h"
#include "world_format/values/value.h"

// Scripts that a world hands its players are checked when it is compiled, and the files that their html names are
// packed with it.

namespace orvak::builder {

/// Packs the files that html names, beside the script that names them. Addresses on the web are left for the player's
/// client to fetch.
class ScriptTextPrinter : public QXTextPrinter {
public:
    explicit ScriptTextPrinter(ResourceFiles& resources) : resources(resources) {}

    FileIndex scriptFile = kNoFile;

private:
    std::string ValidateResourceFile(std::string_view path) override;

    ResourceFiles& resources;
};

/// Reports a script's faults as the compiler's, at the script's lines; its definitions are only checked and dropped.
class CompileScriptParser : public ScriptParser {
public:
    CompileScriptParser(Reporter& report, QXLexer& lexer, ResourceFiles& resources)
        : printer(resources), report(report), lexer(lexer) {}

    ScriptTextPrinter printer;

private:
    void OutputError(std::string_view text) override;
    void OutputText(std::string_view text) override;
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition>) override {}

    Reporter& report;
    QXLexer& lexer;
};

/// The check of a `script` setting: a text, written in the file and at the line given, or a script file that has been
/// packed. Other values are not scripts.
void CheckScriptValue(const Generation& compile, Value value, SourcePosition position);

}  // namespace orvak::builder
