#include "server/links/telnet/telnet_input.h"

#include <algorithm>
#include <cstring>

#include "server/links/telnet/telnet_codes.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak::server {
namespace {

/// What is kept of the memory of earlier lines, for the next.
constexpr size_t kKeptMemory = 4096;

bool IsLineEndByte(char c) {
    return c == '\r' || c == '\n';
}

/// A byte that typed text does not simply keep.
bool IsSpecialInText(char c) {
    const auto byte = static_cast<uint8_t>(c);
    return byte == telnet::kCommand || c == '\b' || c == '\0';
}

/// Whether any of the eight bytes of a word is `byte`.
constexpr bool HasByte(uint64_t word, uint8_t byte) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    const uint64_t differences = word ^ (kOnes * byte);
    return ((differences - kOnes) & ~differences & kHighs) != 0;
}

/// How many bytes at the start are kept as they stand. Eight at a time, since a crowd of typists can fill a turn's
/// share of input with plain text.
size_t PlainRunLength(std::string_view bytes) {
    size_t plain = 0;
    for (uint64_t word; plain + sizeof word <= bytes.size(); plain += sizeof word) {
        std::memcpy(&word, bytes.data() + plain, sizeof word);
        if (HasByte(word, telnet::kCommand) || HasByte(word, '\b') || HasByte(word, '\0')) break;
    }
    return plain + static_cast<size_t>(std::ranges::find_if(bytes.substr(plain), IsSpecialInText) -
                                       bytes.substr(plain).begin());
}

void ReportBadSubnegotiation() {
    InternalBugPrinter("TELNET SB incorrectly terminated\n");
}

}  // namespace

size_t TelnetInput::HeldMemory() const {
    const size_t held = HeldBytes();
    if (held == 0) return 0;
    return typed.capacity() > kKeptMemory ? typed.capacity() : held;
}

void TelnetInput::SetLineTerminator(std::string_view lineEnd) {
    terminator = lineEnd;
    isAfterLineEnd = !lineEnd.empty();
}

void TelnetInput::Feed(std::string_view bytes) {
    typed.erase(0, lineStart);
    searched -= std::exchange(lineStart, 0);
    // The memory of a long line that has been taken goes with it.
    if (typed.capacity() > kKeptMemory && typed.size() < typed.capacity() / 4) typed.shrink_to_fit();
    while (!bytes.empty()) {
        // Most of what a terminal sends is plain text, which is kept a run at a time rather than byte by byte.
        if (state == State::kText) {
            const size_t plain = PlainRunLength(bytes);
            typed.append(bytes.substr(0, plain));
            bytes.remove_prefix(plain);
            if (bytes.empty()) break;
        }
        state = Step(static_cast<uint8_t>(bytes.front()));
        bytes.remove_prefix(1);
    }
}

TelnetInput::State TelnetInput::Step(uint8_t byte) {
    switch (state) {
        case State::kText: return ReadText(byte);
        case State::kCommand: return ReadCommand(byte);
        case State::kOption: return State::kText;
        case State::kSubnegotiationOption:
            windowSize = {};
            windowSizeLength = 0;
            return byte == telnet::kWindowSizeOption ? State::kWindowSize : State::kSubnegotiationTail;
        case State::kWindowSize: return byte == telnet::kCommand ? State::kWindowSizeEscape : AddWindowSizeByte(byte);
        case State::kWindowSizeEscape:
            if (byte == telnet::kCommand) return AddWindowSizeByte(byte);
            ReportWindowSize();
            return EndSubnegotiation(byte);
        case State::kSubnegotiationTail:
            if (byte == telnet::kCommand) return State::kSubnegotiationEnd;
            ReportBadSubnegotiation();
            return State::kText;
        case State::kSubnegotiationEnd: return EndSubnegotiation(byte);
    }
    return State::kText;
}

TelnetInput::State TelnetInput::ReadText(uint8_t byte) {
    if (byte == telnet::kCommand) return State::kCommand;
    if (byte == '\b') {
        EraseLastByte();
    } else if (byte != '\0') {
        typed += static_cast<char>(byte);
    }
    return State::kText;
}

TelnetInput::State TelnetInput::ReadCommand(uint8_t byte) {
    switch (byte) {
        case telnet::kSubnegotiation: return State::kSubnegotiationOption;
        case telnet::kWill:
        case telnet::kWont:
        case telnet::kDo:
        case telnet::kDont: return State::kOption;
        case telnet::kCommand: typed += static_cast<char>(byte); return State::kText;
        default: return State::kText;
    }
}

TelnetInput::State TelnetInput::AddWindowSizeByte(uint8_t byte) {
    windowSize[windowSizeLength++] = byte;
    if (windowSizeLength < windowSize.size()) return State::kWindowSize;
    ReportWindowSize();
    return State::kSubnegotiationTail;
}

TelnetInput::State TelnetInput::EndSubnegotiation(uint8_t byte) {
    if (byte == telnet::kSubnegotiationEnd) return State::kText;
    ReportBadSubnegotiation();
    return ReadText(byte);
}

void TelnetInput::ReportWindowSize() {
    reportedWidth = static_cast<uint16_t>(windowSize[0] << 8 | windowSize[1]);
}

void TelnetInput::EraseLastByte() {
    if (typed.empty() || IsLineEndByte(typed.back())) return;
    typed.pop_back();
    // The byte that is last now may begin a line end of two bytes, which the next completes.
    const size_t last = typed.empty() ? 0 : typed.size() - 1;
    searched = std::max(lineStart, std::min(searched, last));
}

void TelnetInput::LearnTerminator() {
    searched = std::min(typed.find_first_of("\r\n", searched), typed.size());
    terminator = typed.substr(searched, 2);
    if (terminator.size() == 2 && (!IsLineEndByte(terminator[1]) || terminator[0] == terminator[1])) {
        terminator.pop_back();
    }
}

/// A terminator of one byte may be half of a pair.
void TelnetInput::SkipRestOfLineEnd() {
    if (lineStart == typed.size() || !std::exchange(isAfterLineEnd, false) || terminator.size() != 1) return;
    if (IsLineEndByte(typed[lineStart]) && typed[lineStart] != terminator[0]) searched = ++lineStart;
}

std::optional<std::string> TelnetInput::TakeLine() {
    if (terminator.empty()) LearnTerminator();
    if (terminator.empty()) return std::nullopt;
    SkipRestOfLineEnd();

    const size_t end = typed.find(terminator, searched);
    if (end == typed.npos) {
        if (HeldBytes() > 0) searched = typed.size() - 1;
        return std::nullopt;
    }
    // The world may show the line to other terminals, whose own controls belong to the world alone.
    std::string line = WithoutTerminalControls(std::string_view(typed).substr(lineStart, end - lineStart));
    lineStart = searched = end + terminator.size();
    isAfterLineEnd = true;
    return line;
}

}  // namespace orvak::server
