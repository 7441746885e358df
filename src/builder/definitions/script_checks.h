#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "builder/diagnostics/warning_states.h"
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
    FileIndex scriptFile = kNoFile;

private:
    std::string ValidateResourceFile(std::string_view path) override;
};

/// Reports a script's faults as the compiler's, at the script's lines; its definitions are only checked and dropped.
class CompileScriptParser : public ScriptParser {
public:
    ScriptTextPrinter printer;

private:
    void OutputError(std::string_view text) override;
    void OutputText(std::string_view text) override;
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition>) override {}
};

/// The check of a `script` setting: a text, written in the file and at the line given, or a script file that has been
/// packed. Other values are not scripts.
void CheckScriptValue(Value value, SourcePosition position);

}  // namespace orvak::builder
