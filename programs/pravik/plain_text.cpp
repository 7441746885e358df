#include "plain_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utils/game_text/html_entities.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"
#include "utils/strings/unicode/utf8.h"

namespace pravik {
namespace {

using namespace orvak;

/// The tags that end a line.
constexpr std::string_view kBreakingTags[] = {"br",  "br/", "p",   "/p",  "div", "/div",  "li",
                                              "ul",  "/ul", "ol",  "/ol", "tr",  "hr",    "/h1",
                                              "/h2", "/h3", "/h4", "/h5", "/h6", "table", "/table"};

std::string_view TagName(std::string_view tag) {
    const size_t end = tag.find_first_of(" \t/>", tag.starts_with('/') ? 1 : 0);
    return tag.substr(0, end == std::string_view::npos ? tag.size() : end);
}

/// The tags that end a cell of a table, which a space keeps apart from the next.
constexpr std::string_view kCellEnds[] = {"/td", "/th"};

bool IsCellEnd(std::string_view tag) {
    const std::string_view name = TagName(tag);
    return std::ranges::any_of(kCellEnds, [&](std::string_view end) { return EqualsNoCase(name, end); });
}

bool IsBreakingTag(std::string_view tag) {
    const std::string_view name = TagName(tag);
    for (const std::string_view breaking : kBreakingTags) {
        if (EqualsNoCase(name, breaking)) return true;
    }
    return false;
}

/// The terminal's codes for the styles of tags.
constexpr std::pair<std::string_view, std::string_view> kStyleTags[] = {
    {"b", "\x1B[1m"}, {"/b", "\x1B[22m"}, {"u", "\x1B[4m"}, {"/u", "\x1B[24m"}, {"/font", "\x1B[39m"},
};

/// Texts are written for a light page, so their black is the terminal's own text colour and their white its
/// brightest.
constexpr std::pair<std::string_view, std::string_view> kColorCodes[] = {
    {"black", "\x1B[39m"},  {"red", "\x1B[31m"},  {"green", "\x1B[32m"}, {"yellow", "\x1B[33m"}, {"blue", "\x1B[34m"},
    {"purple", "\x1B[35m"}, {"aqua", "\x1B[36m"}, {"gray", "\x1B[90m"},  {"white", "\x1B[97m"},
};

/// What a tag of a style is on the terminal; nothing for other tags.
std::string_view StyleCode(std::string_view tag) {
    const std::string_view name = TagName(tag);
    for (const auto& [styleTag, code] : kStyleTags) {
        if (EqualsNoCase(name, styleTag)) return code;
    }
    if (!EqualsNoCase(name, "font")) return {};
    const size_t color = FindNoCase(tag, "color=");
    if (color == std::string_view::npos) return {};
    std::string_view value = tag.substr(color + 6);
    while (value.starts_with('"') || value.starts_with('\'')) value.remove_prefix(1);
    value = value.substr(0, value.find_first_of("\"' \t"));
    for (const auto& [colorName, code] : kColorCodes) {
        if (EqualsNoCase(value, colorName)) return code;
    }
    return {};
}

/// The characters that a terminal shows, rather than obeys (`IsTerminalControl`): line ends, tabs, and every other
/// character that is neither a control nor a format that is never seen.
bool IsShownChar(char32_t c) {
    if (IsTerminalControl(c, LineFeeds::kKept)) return false;
    return c <= kMaxCodePoint && !IsHighSurrogate(c) && !IsLowSurrogate(c);
}

}  // namespace

TerminalText::TerminalText(std::string_view text) {
    AppendPrintable(this->text, text);
}

void AppendPrintable(std::string& shown, std::string_view text) {
    const std::string utf8 = SanitizeUtf8(text);
    for (std::string_view rest = utf8; !rest.empty();) {
        const auto [c, length] = Utf8DecodeChar(rest);
        if (c == kReplacementChar) {
            AppendUtf8Char(shown, kReplacementChar);
        } else if (IsShownChar(c)) {
            shown += rest.substr(0, length);
        }
        rest.remove_prefix(std::max<size_t>(length, 1));
    }
}

TerminalText EraseLineCode() {
    return {TerminalText::Checked{}, "\r\x1B[K"};
}

TerminalText PlainText(std::string_view text, bool styled) {
    std::string plain;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '<') {
            const size_t close = text.find('>', at);
            if (close == std::string_view::npos) break;
            const std::string_view tag = text.substr(at + 1, close - at - 1);
            if (IsBreakingTag(tag)) plain += '\n';
            if (IsCellEnd(tag)) plain += ' ';
            if (styled) plain += StyleCode(tag);
            at = close + 1;
            // A style sheet says how text looks, and is no text itself.
            if (EqualsNoCase(TagName(tag), "style")) {
                const size_t end = FindNoCase(text.substr(at), "</style");
                at = end == std::string_view::npos ? text.size() : at + end;
            }
            continue;
        }
        if (c == kTextCodeMark) {
            at += kTextCodeLength;
            continue;
        }
        // The text up to the next tag or text code, with its entities decoded as the world's own terminals show them.
        const size_t end = std::min({text.find('<', at), text.find(kTextCodeMark, at), text.size()});
        AppendPrintable(plain, DecodeHtmlEntities(text.substr(at, end - at)));
        at = end;
    }
    return {TerminalText::Checked{}, std::move(plain)};
}

}  // namespace pravik
