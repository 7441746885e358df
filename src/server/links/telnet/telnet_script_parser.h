#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "script/script_files/script_parser.h"

namespace orvak::server {

/// Reads the client scripts that a world sends to a terminal. A terminal has no use for macros and aliases, so only
/// what the script prints reaches it: its html blocks and its errors. The script may not read the server's files,
/// since whatever it printed would go to the player.
class TelnetScriptParser final : public ScriptParser {
public:
    using Printer = std::function<void(std::string_view text)>;

    explicit TelnetScriptParser(Printer print);

    void Run(std::string_view script);

private:
    void OutputError(std::string_view text) override { print(text); }
    void OutputText(std::string_view text) override { print(text); }
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition>) override {}

    Printer print;
};

}  // namespace orvak::server
