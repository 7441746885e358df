/*
 * Builds terminal text in one output string, in which the current line stays open until a break
 * ends it. `Append` tracks where that line starts and how many columns it shows, while style and
 * colour sequences go straight into the output and count for nothing. Words and spaces are
 * measured against the wrap width, and a line is indented or aligned only once its length is
 * known, by inserting spaces at its start. So `AlignCurrentLine` has to run before the line feed
 * is appended, which moves the start on.
 */
#include "server/links/telnet/telnet_text_printer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "utils/addresses/url_parts.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kSequenceStart = "\x1B[";
constexpr std::string_view kWhiteOnBlack = "\x1B[37;40m";
constexpr std::string_view kClearToEnd = "\x1B[J";
constexpr int kFirstForeground = 30;
constexpr int kFirstBackground = 40;

constexpr int64_t kPixelsPerColumn = 12;
/// Right-aligned lines stay this far from the window's edge, where a terminal would wrap them.
constexpr int kEdgeGap = 2;

// Counts bytes outside escape sequences, so "\x1B[31mHi" has length 2.
int VisibleLength(std::string_view text) {
    int length = 0;
    while (!text.empty()) {
        if (ConsumePrefix(text, kSequenceStart)) {
            ConsumeWhile(text, [](char c) { return !IsAsciiAlpha(c); });
        } else {
            ++length;
        }
        // Drops the counted byte or the letter that ends a sequence. A sequence cut short has
        // emptied the text by now.
        if (!text.empty()) text.remove_prefix(1);
    }
    return length;
}

/// The eight colours are numbered by a bit each for red, green and blue. The brightest components count.
int TerminalColor(ColRGBA color) {
    const uint8_t brightest = std::max({color.r, color.g, color.b});
    // All three components of black equal the brightest, so without this it would come out as 7,
    // white.
    if (brightest == 0) return 0;
    return (color.r == brightest) | (color.g == brightest) << 1 | (color.b == brightest) << 2;
}

/// Part of a column counts as a whole one.
int ToColumns(int pixels) {
    // Division truncates towards zero, so 13 pixels give 24 / 12 = 2 columns, and -13 give -2.
    const int64_t roundedAway = pixels + (pixels < 0 ? 1 - kPixelsPerColumn : kPixelsPerColumn - 1);
    return static_cast<int>(roundedAway / kPixelsPerColumn);
}

bool IsCommandLink(std::string_view address) {
    ConsumePrefix(address, "orvak://");
    return address.starts_with('?') || address.starts_with('#');
}

/// A link's address comes in a player's text as often as in the world's own, so it is read without asking the disk
/// what its path names.
std::optional<std::string> HostOf(std::string_view address) {
    UrlParts parts;
    if (!parts.ParseHttp(address) && !parts.ParseStrictWithoutDisk(address)) return std::nullopt;
    return HasText(parts.host) ? parts.host : std::nullopt;
}

/// In time bounded by the lengths of both, whatever they hold.
bool Contains(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), std::boyer_moore_searcher(part.begin(), part.end())) != text.end();
}

}  // namespace

TelnetTextPrinter::TelnetTextPrinter() {
    SetDefaultColor({192, 192, 192, 255});
    SetDefaultCanvasColor({0, 0, 0, 255});
}

// Margins, alignment and `hasUsedColor` outlast the output, so the opening colours are not sent
// again.
void TelnetTextPrinter::ClearOutput() {
    output.clear();
    hostSearchBytes = 0;
    lineStart = 0;
    lineLength = 0;
    isParagraphStart = true;
}

void TelnetTextPrinter::SetWindowWidth(uint16_t width) {
    windowWidth = width == 0 ? kDefaultWidth : width;
}

int TelnetTextPrinter::WrapWidth() const {
    return std::max(1, windowWidth - margins.right);
}

void TelnetTextPrinter::Append(std::string_view text) {
    output += text;
    if (const size_t lastBreak = text.rfind('\n'); lastBreak != text.npos) {
        text.remove_prefix(lastBreak + 1);
        // With 10 bytes of output, "ab\ncd" makes 15, and the line starts at 15 - 2 = 13.
        lineStart = output.size() - text.size();
        lineLength = 0;
    }
    lineLength += VisibleLength(text);
    hasJustWrapped = false;
}

void TelnetTextPrinter::NewLine() {
    AlignCurrentLine();
    Append("\n");
    // Set last, because `Append` clears it.
    hasJustWrapped = true;
}

void TelnetTextPrinter::PutWord(std::string_view word) {
    if (word.empty()) return;
    const int length = VisibleLength(word);
    // At width 80 with 75 columns taken, a word of 5 stays and one of 6 wraps. A word wider than
    // the whole line stays put, as a new line would not hold it either.
    if (length <= WrapWidth() && lineLength + length > WrapWidth()) NewLine();
    Append(word);
}

void TelnetTextPrinter::Puts(std::string_view text) {
    for (size_t lineEnd; (lineEnd = text.find('\n')) != text.npos; text.remove_prefix(lineEnd + 1)) {
        Append(text.substr(0, lineEnd));
        AlignCurrentLine();
        Append("\n");
    }
    PutWord(text);
}

void TelnetTextPrinter::PutSpace(std::string_view space) {
    const bool endsLine = space.starts_with('\n');
    if (hasJustWrapped) {
        // The wrap has already made the first break, so only what follows it is added. A plain
        // space is dropped and leaves the flag set.
        if (endsLine) Append(space.substr(1));
    } else if (lineLength + VisibleLength(space) > WrapWidth()) {
        NewLine();
    } else {
        if (endsLine) AlignCurrentLine();
        Append(space);
    }
}

void TelnetTextPrinter::PutUrlImage(const InlineImage& image) {
    if (!image.alternative.empty()) Puts(StrCat("[", image.alternative, "]"));
}

void TelnetTextPrinter::SetLinkStart(std::string_view address, std::string_view, const LinkColors&) {
    // A command link leaves `linkAddress` empty, so `SetLinkEnd` prints nothing for it.
    if (!IsCommandLink(address)) linkAddress = address;
    SetUnderline(true);
}

void TelnetTextPrinter::SetLinkEnd() {
    SetUnderline(false);
    const std::string address = std::exchange(linkAddress, "");
    if (!address.empty() && !ShowsHostOfLink(address)) Puts(StrCat(" [", address, "]"));
}

/// Each search reads the whole output, so a text of many links would take the square of its length. The searches of
/// one output read at most a few times its length; past that, the addresses are shown.
bool TelnetTextPrinter::ShowsHostOfLink(std::string_view address) {
    const std::optional<std::string> host = HostOf(address);
    if (!host || host->size() > output.size()) return false;
    const size_t cost = output.size() + host->size();
    // The allowance grows with the output. At 1000 bytes and a host of 11, a search costs 1011, so
    // seven fit within 8000 and the eighth is refused.
    if (hostSearchBytes + cost > kHostSearchBytesPerByte * output.size()) return false;
    hostSearchBytes += cost;
    return Contains(output, *host);
}

void TelnetTextPrinter::PutColorCode(int code) {
    if (!std::exchange(hasUsedColor, true)) output += StrCat(kWhiteOnBlack, kClearToEnd);
    StrAppendFormat(output, "\x1B[%dm", code);
}

void TelnetTextPrinter::SetColor(ColRGBA color) {
    PutColorCode(kFirstForeground + TerminalColor(color));
}

void TelnetTextPrinter::SetBgColor(ColRGBA color) {
    PutColorCode(kFirstBackground + TerminalColor(color));
}

void TelnetTextPrinter::SetCanvasColor(ColRGBA color) {
    SetBgColor(color);
    output += kClearToEnd;
}

void TelnetTextPrinter::SetAlignment(AlignmentEnum newAlignment) {
    if (lineLength > 0) AlignCurrentLine();
    alignment = newAlignment;
}

void TelnetTextPrinter::SetMargins(TextMargins pixels) {
    // Ends the open line under the old margins. That uses up `isParagraphStart`, which is
    // therefore set again afterwards.
    if (lineLength > 0) NewLine();
    margins = {ToColumns(pixels.indent), ToColumns(pixels.left), std::max(0, ToColumns(pixels.right))};
    isParagraphStart = true;
}

// The result may be negative, and the caller clamps it. For 20 columns in a window of 80 without
// margins, centring gives 30 and right alignment 80 - 2 - 20 = 58.
int TelnetTextPrinter::Indentation(bool isFirstLine) const {
    const int margin = std::max(0, margins.left + (isFirstLine ? margins.indent : 0));
    if (alignment == AlignmentEnum::kCenter) return margin + (WrapWidth() - lineLength) / 2;
    if (alignment != AlignmentEnum::kRight) return margin;
    return WrapWidth() - (WrapWidth() > windowWidth - kEdgeGap ? kEdgeGap : 0) - lineLength;
}

void TelnetTextPrinter::AlignCurrentLine() {
    if (output.empty()) return;
    const int spaces = std::clamp(Indentation(std::exchange(isParagraphStart, false)), 0, windowWidth);
    output.insert(lineStart, static_cast<size_t>(spaces), ' ');
    lineLength += spaces;
}

}  // namespace orvak::server
