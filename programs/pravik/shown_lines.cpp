/*
 * Flattens world text and typed text to one line through a shared helper, and separately decodes
 * command words into the text they stand for.
 */
#include "shown_lines.h"

#include <algorithm>

#include "plain_text.h"
#include "utils/game_text/command_words.h"

namespace pravik {

using namespace orvak;

namespace {

/// A text shown on one line: its line ends and tabs made spaces.
std::string OnOneLine(std::string shown) {
    std::ranges::replace(shown, '\n', ' ');
    std::ranges::replace(shown, '\t', ' ');
    return shown;
}

}  // namespace

std::string ShownLine(std::string_view text) {
    // Trimming comes last, so spaces made from line ends at either edge go too.
    return std::string(TrimSpace(OnOneLine(PlainText(text).Text())));
}

std::string TypedLine(std::string_view text) {
    return OnOneLine(TerminalText(text).Text());
}

std::string WordText(std::string_view word) {
    if (word.starts_with('"') || word.starts_with('\'')) return UnquoteCommandWord(word);
    std::string text;
    for (size_t at = 0; at < word.size(); ++at) {
        // A backslash at the very end has nothing to keep and stays itself; a\-b-c gives "a-b c".
        if (word[at] == '\\' && at + 1 < word.size()) {
            text += word[++at];
            continue;
        }
        text += word[at] == '-' ? ' ' : word[at];
    }
    return text;
}

}  // namespace pravik
