#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "script/script_files/script_parser.h"

namespace orvak::server {

class FlashLink;

/// Reads the world's client script for a browser: its macros become the browser's key bindings, translated to the
/// browser's key names, and its html blocks are kept for the page, their style sheets going to the link's printer.
/// Aliases and errors have no use there.
class FlashScriptParser final : public ScriptParser {
public:
    explicit FlashScriptParser(FlashLink& link);

    /// Old-style keys are bound with ALT as well; a script's "old_macros" and "new_macros" switch it for good.
    void SetOldStyle(bool on) { isOldStyle = on; }
    bool IsOldStyle() const { return isOldStyle; }

    /// The html blocks of the scripts read since `ClearHtml`.
    const std::string& Html() const { return html; }
    void ClearHtml() { html.clear(); }

private:
    void OutputError(std::string_view) override {}
    void OutputText(std::string_view text) override;
    void AddAlias(std::unique_ptr<Definition>) override {}
    void AddMacro(std::unique_ptr<Definition> definition) override;

    FlashLink& link;
    std::string html;
    bool isOldStyle = false;
};

/// A macro's command as the browser is to type it: "\n" is a line break, "\..." stays, and any other escaped
/// character stands for itself.
std::string UnescapeMacroCommand(std::string_view command);

}  // namespace orvak::server
