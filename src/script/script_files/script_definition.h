#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "world_format/values/input_type.h"

namespace orvak {

/// One entry of a `ParseTypeTable`: what one argument of a command accepts.
struct ParseTypeEntry {
    InputTypes types;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
    /// The values that the argument may take, where a user fills them in (a fixed choice, say).
    std::vector<std::string> values;
};

/// What each argument of an alias, a macro or a verb accepts, in the order of the arguments.
class ParseTypeTable {
public:
    /// Makes `count` empty entries in place of the old ones; none, and a report, when there is no memory for them.
    void Resize(uint32_t count);
    void Free() { entries.clear(); }

    uint32_t Count() const { return static_cast<uint32_t>(entries.size()); }

    /// Null past the end.
    const ParseTypeEntry* GetEntry(uint32_t index) const { return index < entries.size() ? &entries[index] : nullptr; }
    ParseTypeEntry* GetEntry(uint32_t index) { return index < entries.size() ? &entries[index] : nullptr; }

private:
    std::vector<ParseTypeEntry> entries;
};

struct ScriptArgument {
    std::string name;
    InputTypes types;  ///< The words after `as`.
    uint8_t flag = 0;  ///< Copied into the parse type's second flag; the parser leaves it 0.
};

/// A macro or an alias of a script file, as its parser hands it over. Texts that the script can set to `null` are
/// optional. The command texts are alias code (alias_code.h).
struct ScriptDefinition {
    /// An alias's command word; a macro's key, such as "F1", "7" or "CTRL+SHIFT+1".
    std::optional<std::string> name;
    std::optional<std::string> desc;
    std::optional<std::string> category;
    std::optional<std::string> returnCode;
    /// The source of the returned text when it was written as a quoted text.
    std::optional<std::string> returnText;
    /// For a macro, the set that its statement named.
    std::optional<std::string> macroSet;

    uint8_t flags = 0;  ///< The parser neither sets nor reads it.
    uint8_t hidden = 0;
    uint8_t popupMenu = 1;
    std::vector<ScriptArgument> arguments;
    int32_t ownerIndex = -1;    ///< The parser leaves it alone, for the user of the definition.
    ParseTypeTable parseTypes;  ///< One entry for each argument, once the definition is complete.
};

}  // namespace orvak
