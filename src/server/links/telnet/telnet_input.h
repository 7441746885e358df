#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvak::server {

/// Turns what a terminal sends, in pieces of any size, into lines: takes out the telnet commands and applies
/// backspaces. The first line end that it sees is the terminator from then on. Its commands are read a byte at a time,
/// so that one which a piece ends in the middle of goes on with the next, and none can claim more than has come; the
/// plain text between them is kept a run at a time.
class TelnetInput {
public:
    /// For a terminal whose first line end has been read already.
    void SetLineTerminator(std::string_view lineEnd);

    void Feed(std::string_view bytes);

    /// The next complete line, without its end.
    std::optional<std::string> TakeLine();
    /// The width that the terminal has reported since the last call.
    std::optional<uint16_t> TakeWindowWidth() { return std::exchange(reportedWidth, std::nullopt); }

    /// How much has been typed and not taken.
    size_t HeldBytes() const { return typed.size() - lineStart; }
    /// The memory that holds it: none when nothing is held, and of the memory kept for the next line, only what it
    /// fills, since closing the link would free no more than that of what it held.
    size_t HeldMemory() const;

private:
    enum class State : uint8_t {
        kText,
        kCommand,
        kOption,
        kSubnegotiationOption,
        kWindowSize,
        kWindowSizeEscape,
        kSubnegotiationTail,
        kSubnegotiationEnd,
    };

    State Step(uint8_t byte);
    State ReadText(uint8_t byte);
    State ReadCommand(uint8_t byte);
    State AddWindowSizeByte(uint8_t byte);
    State EndSubnegotiation(uint8_t byte);
    void ReportWindowSize();
    void EraseLastByte();
    void LearnTerminator();
    void SkipRestOfLineEnd();

    State state = State::kText;
    std::array<uint8_t, 4> windowSize{};
    size_t windowSizeLength = 0;
    std::optional<uint16_t> reportedWidth;

    std::string typed;
    size_t lineStart = 0;
    size_t searched = 0;  ///< No terminator begins before this.
    std::string terminator;
    bool isAfterLineEnd = false;
};

}  // namespace orvak::server
