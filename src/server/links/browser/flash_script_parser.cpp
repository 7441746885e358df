/*
 * Turns macros into key bindings on the link's client and collects html text for the page. Both
 * come in through overrides of the base parser's output methods. Bindings go to the client the
 * link holds at that moment, and without one a macro is dropped. The old-style flag carries over
 * from macro to macro, so their order in the script matters.
 */
#include "server/links/browser/flash_script_parser.h"

#include "server/links/browser/flash_link.h"
#include "server/players/browser/browser_macros.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kOldStyleKeys = "+REP+OLDSTYLE";

}  // namespace

FlashScriptParser::FlashScriptParser(FlashLink& link) : link(link) {
    SetFileAccess(ScriptFileAccess::kNone);
}

void FlashScriptParser::OutputText(std::string_view text) {
    html += text;
    FlashTextPrinter& printer = link.Printer();
    // Printed only for its effect on the printer: the resulting HTML is dropped, as the page gets
    // the raw text.
    printer.PrintText(text);
    printer.TakeHtml();
}

void FlashScriptParser::AddMacro(std::unique_ptr<Definition> definition) {
    ServerClient* client = link.Client();
    if (!definition || !definition->name || !client) return;
    const std::string& key = *definition->name;
    if (EqualsNoCase(key, "old_macros")) isOldStyle = true;
    if (EqualsNoCase(key, "new_macros")) isOldStyle = false;
    const std::string command = UnescapeMacroCommand(definition->returnText.value_or(""));
    if (!isOldStyle) return AddClientMacro(client->webMacros, {key, command}, true);
    // F1 is bound as ALT+F1+REP+OLDSTYLE and F1+REP+OLDSTYLE, but a one-character key only in the
    // ALT form.
    AddClientMacro(client->webMacros, {"ALT+" + key + std::string(kOldStyleKeys), command}, true);
    if (key.size() > 1) AddClientMacro(client->webMacros, {key + std::string(kOldStyleKeys), command}, true);
}

// A backslash that ends the command is dropped.
std::string UnescapeMacroCommand(std::string_view command) {
    std::string out;
    for (size_t at = 0; at < command.size(); ++at) {
        if (command[at] != '\\') {
            out += command[at];
        } else if (command.substr(at + 1).starts_with("...")) {
            out += "\\...";
            at += 3;
        } else if (at + 1 < command.size()) {
            out += command[at + 1] == 'n' ? '\n' : command[at + 1];
            ++at;
        }
    }
    return out;
}

}  // namespace orvak::server
