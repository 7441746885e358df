#pragma once

#include <string>
#include <string_view>

namespace pravik {

/// Text fit to be written to the player's terminal. Whatever the world or anybody else put into it, the only controls
/// that it holds are line ends, tabs and the codes of pravik's own styles, so that no text can move the cursor, clear
/// the screen, name the window or reach the clipboard. Every write to the terminal takes one.
class TerminalText {
public:
    TerminalText() = default;
    /// Any text, with every character that a terminal takes for a control left out but line ends and tabs. Text that
    /// is not UTF-8 is read as the world's single-byte text is.
    explicit TerminalText(std::string_view text);

    const std::string& Text() const { return text; }
    bool Empty() const { return text.empty(); }
    bool EndsWithLine() const { return text.ends_with('\n'); }

private:
    friend TerminalText PlainText(std::string_view text, bool styled);
    friend TerminalText EraseLineCode();
    struct Checked {};
    TerminalText(Checked, std::string checked) : text(std::move(checked)) {}

    std::string text;
};

/// The characters of a text that a terminal shows as they are, appended to `shown`: no control of C0 or C1, no DEL,
/// and nothing of a malformed sequence but the replacement character.
void AppendPrintable(std::string& shown, std::string_view text);

/// A text of the world without its markup: tags are dropped, line breaks and paragraphs become line ends, entities
/// become their characters, and characters that a terminal would take for controls are left out. With `styled`, bold,
/// underline and font colours become the terminal's own codes for them.
TerminalText PlainText(std::string_view text, bool styled = false);

/// Takes a terminal's cursor back to the start of its line and clears it.
TerminalText EraseLineCode();

/// The mark at the end of a text that the next one continues, as terminal hosts send it.
inline constexpr std::string_view kContinuedMark = "<CONTINUED>";

}  // namespace pravik
