#pragma once

#include <string_view>

#include "script/script_files/script_parser.h"
#include "utils/addresses/query_params.h"

// The settings that the world's client scripts give the browser client. "/query" lists them, and the web server serves
// the files that they name. They are read once, on first need, and kept while the world runs. World thread only.

namespace orvak::server {

/// Reads the world's client scripts, unless that has been done.
void LoadWebClientScripts();

/// As the scripts left them, and as the routes add to them.
const QueryParams& WebClientParameters();
void SetWebClientParameter(std::string_view name, std::string_view value);

/// Reads a script for its settings alone: a browser has its macros from its own link.
class HttpScriptParser final : public ScriptParser {
public:
    HttpScriptParser();

private:
    void OutputError(std::string_view) override {}
    void OutputText(std::string_view) override {}
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition>) override {}
    void SetConfig(std::string_view name, std::string_view value) override;
};

}  // namespace orvak::server
