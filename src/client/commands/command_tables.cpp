/*
 * Turns a typed line into a position in a command table; where two entries match, the earlier one
 * wins.
 */
#include "client/commands/command_tables.h"

#include "utils/game_text/command_words.h"

namespace orvak::client {

std::optional<size_t> FindCommandInTable(std::string_view line, std::span<const ConsoleCommand> table,
                                         bool withHidden) {
    const bool lineIsHidden = line.starts_with('.');
    for (size_t index = 0; index < table.size(); ++index) {
        const std::string_view name = table[index].name;
        // Only the line's first character counts, so " .quit" with a leading space skips the
        // dotted entries unless withHidden.
        if (name.starts_with('.') && !lineIsHidden && !withHidden) continue;
        if (TextHasNameAt(line, name)) return index;
    }
    return std::nullopt;
}

std::string_view CommandArgument(std::string_view line) {
    return SkipCommandWordAndSpace(line);
}

}  // namespace orvak::client
