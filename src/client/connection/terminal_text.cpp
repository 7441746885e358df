// Terminal codes into tagged text.

#include "client/connection/terminal_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "client/front_end.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

constexpr char kEscape = '\x1B';
constexpr char kBell = '\x07';
constexpr char kSequenceStart = '[';
constexpr char kStyleSequenceEnd = 'm';
constexpr size_t kMostCodes = 10;
/// A code beyond any that means something; larger numbers are not read further.
constexpr int kLargestCode = 1000;

/// The codes of a style sequence that mean something here.
enum StyleCode : int {
    kReset = 0,
    kBold = 1,
    kUnderline = 4,
    kBlink = 5,
    kInverse = 7,
    kNoBold = 22,
    kNoUnderline = 24,
    kNoBlink = 25,
    kNoInverse = 27,
    kFirstForeground = 30,
    kLastForeground = 37,
    kFirstBackground = 40,
    kLastBackground = 47,
};

/// By foreground code from 30 on.
constexpr std::array<std::string_view, 8> kColorNames = {"GRAY", "RED",    "GREEN", "YELLOW",
                                                         "BLUE", "PURPLE", "AQUA",  "BLACK"};

/// A background takes the foreground of its colour, except that the darkest and the lightest change places.
int ForegroundOfBackground(int code) {
    const int foreground = code - (kFirstBackground - kFirstForeground);
    if (foreground == kFirstForeground) return kLastForeground;
    if (foreground == kLastForeground) return kFirstForeground;
    return foreground;
}

std::string_view OpeningTag(TerminalStyles::Style style) {
    switch (style) {
        case TerminalStyles::Style::kBold: return "<B>";
        case TerminalStyles::Style::kUnderline: return "<U>";
        case TerminalStyles::Style::kColor: break;
    }
    return {};
}

std::string_view ClosingTag(char style) {
    switch (static_cast<TerminalStyles::Style>(style)) {
        case TerminalStyles::Style::kBold: return "</B>";
        case TerminalStyles::Style::kColor: return "</FONT>";
        case TerminalStyles::Style::kUnderline: return "</U>";
    }
    return {};
}

}  // namespace

// Styles.

void TerminalStyles::Open(Style style, std::string& out, std::string_view color) {
    if (const size_t depth = open.find(static_cast<char>(style)); depth != std::string::npos) CloseFrom(depth, out);
    if (open.size() >= kMostOpen) {
        FrontEndPuts("Too many effects!\n");
        return;
    }
    open += static_cast<char>(style);
    out += style == Style::kColor ? StrCat("<FONT COLOR=", color, ">") : std::string(OpeningTag(style));
}

void TerminalStyles::Close(Style style, std::string& out) {
    if (const size_t depth = open.find(static_cast<char>(style)); depth != std::string::npos) CloseFrom(depth, out);
}

void TerminalStyles::CloseAll(std::string& out) {
    CloseFrom(0, out);
}

void TerminalStyles::Toggle(Style style, std::string& out) {
    IsOpen(style) ? Close(style, out) : Open(style, out);
}

void TerminalStyles::CloseFrom(size_t depth, std::string& out) {
    while (open.size() > depth) {
        out += ClosingTag(open.back());
        open.pop_back();
    }
}

// Text.

std::string TerminalText::Convert(std::string_view piece) {
    const std::string text = std::exchange(held, {}).append(piece);
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t stop = text.find_first_of(std::string_view("\x1B\x07", 2), at);
        out.append(text, at, stop == std::string::npos ? std::string::npos : stop - at);
        if (stop == std::string::npos) break;
        if (text[stop] == kBell) {
            out += "<BEEP>";
            at = stop + 1;
            continue;
        }
        at = ConvertEscape(text, stop, out);
        if (at == std::string::npos) {
            held = text.substr(stop);
            break;
        }
    }
    // A tag cut off waits for the rest of it.
    const size_t tagStart = out.rfind('<');
    if (tagStart != std::string::npos && out.find('>', tagStart) == std::string::npos) {
        held.insert(0, out, tagStart);
        out.erase(tagStart);
    }
    if (held.size() > kMostHeld) out += std::exchange(held, {});
    out += "<CONTINUED>";
    return out;
}

void TerminalText::Forget() {
    held.clear();
    styles.Forget();
}

size_t TerminalText::ConvertEscape(std::string_view text, size_t at, std::string& out) {
    if (at + 1 >= text.size()) return std::string::npos;
    if (text[at + 1] != kSequenceStart) return at + 2;
    std::array<int, kMostCodes> codes{};
    size_t count = 0;
    int code = 0;
    // The list holds its last parameter and no more: a full one is reported, and what follows it is dropped.
    const auto keep = [&] {
        if (count < kMostCodes) codes[count++] = code;
        code = 0;
    };
    for (size_t i = at + 2; i < text.size(); ++i) {
        const char c = text[i];
        if (IsAsciiDigit(c)) {
            code = std::min(code * 10 + (c - '0'), kLargestCode);
            continue;
        }
        keep();
        if (c == ';') continue;
        if (count == kMostCodes) InternalBugPrinter("Terminal escape code params overflow\n");
        if (c == kStyleSequenceEnd) {
            ApplyStyleCodes(std::span(codes).first(count), out);
        } else {
            for (size_t n = 0; n < count; ++n) InternalBugPrinter("Unhandled terminal escape code '%c'\n", c);
        }
        return i + 1;
    }
    return std::string::npos;
}

void TerminalText::ApplyStyleCodes(std::span<const int> codes, std::string& out) {
    using Style = TerminalStyles::Style;
    for (const int code : codes) {
        switch (code) {
            case kReset: styles.CloseAll(out); continue;
            case kBold:
            case kBlink:
            case kInverse: styles.Open(Style::kBold, out); continue;
            case kUnderline: styles.Open(Style::kUnderline, out); continue;
            case kNoBold:
            case kNoBlink:
            case kNoInverse: styles.Close(Style::kBold, out); continue;
            case kNoUnderline: styles.Close(Style::kUnderline, out); continue;
            default: break;
        }
        if (code >= kFirstForeground && code <= kLastForeground) {
            styles.Open(Style::kColor, out, kColorNames[code - kFirstForeground]);
        } else if (code >= kFirstBackground && code <= kLastBackground) {
            styles.Open(Style::kColor, out, kColorNames[ForegroundOfBackground(code) - kFirstForeground]);
        }
    }
}

}  // namespace orvak::client
