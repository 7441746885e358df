/*
 * Turns file access off before any script is loaded, then hands each script to the base parser.
 */
#include "server/links/telnet/telnet_script_parser.h"

#include <utility>

namespace orvak::server {

TelnetScriptParser::TelnetScriptParser(Printer print) : print(std::move(print)) {
    SetFileAccess(ScriptFileAccess::kNone);
}

void TelnetScriptParser::Run(std::string_view script) {
    LoadStyled(nullptr, script);
}

}  // namespace orvak::server
