#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvak::client {

/// The styles open in terminal text, at most three, the innermost last. Opening one that is open first closes it and
/// every style inside it; closing one closes those inside it too, which stay closed.
class TerminalStyles {
public:
    enum class Style : char { kBold = 'b', kColor = 'c', kUnderline = 'u' };
    static constexpr size_t kMostOpen = 3;

    /// Writes the opening tag to `out`; `color` names the colour of a `kColor`.
    void Open(Style style, std::string& out, std::string_view color = {});
    void Close(Style style, std::string& out);
    void CloseAll(std::string& out);
    /// Opens the style when it is closed and closes it when it is open.
    void Toggle(Style style, std::string& out);
    bool IsOpen(Style style) const { return open.find(static_cast<char>(style)) != std::string::npos; }
    void Forget() { open.clear(); }

private:
    void CloseFrom(size_t depth, std::string& out);

    std::string open;
};

/// Turns the text of a terminal host into the client's tagged text: the bell becomes "<BEEP>" and the colour and
/// emphasis codes of terminals become tags. A code or a tag cut off at the end of one piece is held and finished
/// with the next, so pieces may end anywhere.
class TerminalText {
public:
    /// The tagged text of the next piece, which ends in "<CONTINUED>" since more may follow.
    std::string Convert(std::string_view text);
    /// Drops what is held and closes nothing: the start of a new connection.
    void Forget();

    TerminalStyles styles;

    /// Text held for the next piece does not grow beyond this; a longer run without an end is shown as it is.
    static constexpr size_t kMostHeld = 4096;

private:
    /// Where the code that begins at `at` ends, or npos when it is cut off.
    size_t ConvertEscape(std::string_view text, size_t at, std::string& out);
    void ApplyStyleCodes(std::span<const int> codes, std::string& out);

    std::string held;
};

}  // namespace orvak::client
