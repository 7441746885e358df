/*
 * Reads typed words and tells which files an argument's type bits accept.
 */
#include "client/commands/argument_types.h"

#include "utils/game_text/command_words.h"
#include "utils/resources/rsc_type.h"

namespace orvak::client::arg_types {

std::string_view WordAt(std::string_view text) {
    return FirstCommandWord(text).text;
}

bool IsCompleteWord(std::string_view text) {
    while (!text.empty()) {
        const CommandWord word = FirstCommandWord(text);
        // One open word decides for the whole text; empty text has none and so counts as complete.
        if (!word.isClosed) return false;
        text = SkipCommandWordAndSpace(text);
    }
    return true;
}

bool ArgTypeAcceptsFile(uint32_t mask, std::string_view name) {
    // The general file bit accepts a name whatever its extension. Without it the extension
    // decides, and sound arguments take music too.
    if (mask & kFile) return true;
    const RscType type = GetRscTypeByExt(name);
    if ((mask & kIcon) && IsPictureRscType(type)) return true;
    return (mask & kSound) && (type == RscType::kSound || type == RscType::kMusic);
}

void FilterFilesByArgType(uint32_t mask, std::vector<std::string>& paths) {
    std::erase_if(paths, [mask](const std::string& path) {
        const size_t nameStart = path.find_last_of('/');
        // A path that ends in "/" has its last slash at size - 1, so no name is left after it.
        const bool named = nameStart == std::string::npos ? !path.empty() : nameStart + 1 < path.size();
        return !named || !ArgTypeAcceptsFile(mask, path);
    });
}

bool IsPending(Cid cid) {
    return cid.kind == CidKind::kWorldList || cid.kind == CidKind::kServerList;
}

}  // namespace orvak::client::arg_types
