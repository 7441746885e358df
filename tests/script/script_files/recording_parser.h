#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_files/script_parser.h"
#include "utils/markup/text_printer.h"

namespace orvak::test {

/// A script parser that keeps all that it is handed.
class RecordingParser : public ScriptParser {
public:
    /// Loads a text, and gives the errors.
    std::string LoadText(std::string_view text) {
        Load(nullptr, text);
        return errors;
    }

    std::string errors;
    std::string texts;
    std::vector<std::unique_ptr<Definition>> aliases;
    std::vector<std::unique_ptr<Definition>> macros;
    std::vector<std::pair<std::string, std::string>> configs;
    /// Where the texts are printed, when it is set.
    QXTextPrinter* printer = nullptr;

protected:
    void OutputError(std::string_view text) override { errors += text; }
    void OutputText(std::string_view text) override {
        texts += text;
        if (printer) printer->PrintText(text);
    }
    void AddAlias(std::unique_ptr<Definition> definition) override { aliases.push_back(std::move(definition)); }
    void AddMacro(std::unique_ptr<Definition> definition) override { macros.push_back(std::move(definition)); }
    void SetConfig(std::string_view name, std::string_view value) override { configs.emplace_back(name, value); }
};

}  // namespace orvak::test
