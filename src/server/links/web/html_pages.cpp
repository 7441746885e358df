/*
 * Turns text into pages that are stored once and shared by the browsers that ask for them.
 * Registering looks the text up by CRC and content, and on a miss finds where the head text
 * belongs, completes the missing tags around that point and wraps inline scripts. The offset of
 * that point is stored with the page. Serving then only splices one browser's base tag and head
 * text in there, so the stored text holds nothing that belongs to a single browser. The tag search
 * beneath it all is a plain scan for "<", not a full HTML parser.
 */
#include "server/links/web/html_pages.h"

#include "server/model/hosting/hosting_state.h"
#include "server/model/world/world.h"
#include "utils/bytes/checksums.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr std::string_view kScriptWrapStart = "orvak.fixjs(function(){\n";
// The leading line break keeps a line comment at the end of the script from swallowing the closing
// bracket.
constexpr std::string_view kScriptWrapEnd = "\n});";

bool EndsTagName(char c) {
    // Without the cast, bytes from 0x80 up could be negative and pass for white space.
    return static_cast<uint8_t>(c) <= ' ' || c == '/' || c == '>';
}

/// Where the tag that starts at `start` ends, or nothing when a "<" outside quotes cuts it short.
std::optional<size_t> TagEnd(std::string_view text, size_t start) {
    bool isQuoted = false;
    for (size_t at = start + 1; at < text.size(); ++at) {
        if (text[at] == '"') isQuoted = !isQuoted;
        if (isQuoted) continue;
        if (text[at] == '>') return at + 1;
        if (text[at] == '<') return std::nullopt;
    }
    return text.size();
}

/// "src" as an attribute: after white space, and before "=" or white space.
bool HasSourceAttribute(std::string_view tag) {
    for (size_t at = 1; at + 3 <= tag.size(); ++at) {
        const bool follows = static_cast<uint8_t>(tag[at - 1]) <= ' ';
        // At the very end of the tag the zero counts as white space, so an unclosed tag ending in
        // "src" still matches, while "data-src" fails on the character before it.
        const char after = at + 3 < tag.size() ? tag[at + 3] : '\0';
        if (follows && StartsWithNoCase(tag.substr(at), "src") && (after == '=' || static_cast<uint8_t>(after) <= ' '))
            return true;
    }
    return false;
}

std::string Stripped(std::string text) {
    StripTextCodes(text);
    return text;
}

std::string BaseTag(std::string_view browserAddress) {
    StringEditor tag;
    tag << "<base href=\"http://";
    std::string address =
        StringEditor().AddHtmlEncoded(ServerAddressText(browserAddress), HtmlOption::kEncodeQuotes).DetachStr();
    ReplaceAll(address, "&#34;", "&quot;");
    tag << address;
    tag << ":" << hosting.port << "/\" />";
    return tag.DetachStr();
}

/// Where the base goes, and what must be added around it.
struct HeadPlace {
    size_t at = 0;
    bool addsHead = false;
    bool addsHtml = false;
};

// Tries head, then body, then html, as each later case must add more. Text with none of them gets
// both pairs of tags, with the split at 0.
HeadPlace FindHeadPlace(std::string_view text) {
    if (const auto head = FindHtmlTag(text, "head")) return {head->end};
    if (const auto body = FindHtmlTag(text, "body")) return {body->start, true};
    if (const auto html = FindHtmlTag(text, "html")) return {html->end, true};
    return {0, true, true};
}

}  // namespace

std::optional<TagPlace> FindHtmlTag(std::string_view text, std::string_view name, size_t from) {
    for (size_t start = text.find('<', from); start != std::string_view::npos; start = text.find('<', start + 1)) {
        const std::string_view rest = text.substr(start + 1);
        if (rest.size() < name.size() || !StartsWithNoCase(rest, name)) continue;
        // Keeps "head" from matching "header". A name that ends the text is accepted.
        if (rest.size() > name.size() && !EndsTagName(rest[name.size()])) continue;
        if (const std::optional<size_t> end = TagEnd(text, start)) return TagPlace{start, *end};
    }
    return std::nullopt;
}

void WrapInlineScripts(std::string& out, std::string_view text) {
    size_t copied = 0;
    for (std::optional<TagPlace> script = FindHtmlTag(text, "script"); script;
         script = FindHtmlTag(text, "script", copied)) {
        out.append(text.substr(copied, script->end - copied));
        copied = script->end;
        const std::string_view tag = text.substr(script->start, script->end - script->start);
        const bool closesItself = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        if (closesItself || HasSourceAttribute(tag)) continue;
        const std::optional<TagPlace> close = FindHtmlTag(text, "/script", copied);
        // With no end tag the rest of the text is copied unwrapped below.
        if (!close) break;
        out.append(kScriptWrapStart).append(text.substr(copied, close->start - copied)).append(kScriptWrapEnd);
        out.append(text.substr(close->start, close->end - close->start));
        copied = close->end;
    }
    out.append(text.substr(copied));
}

std::string RegisterHtmlPage(std::string_view text, std::string_view extension, uint32_t crc, bool isWholePage,
                             std::string_view holder) {
    if (!world.isLoaded) return "";
    if (crc == kNoCrc) crc = Crc32Update(kCrc32Start, text);
    HtmlPageTable& pages = WebPages();
    // A repeated text refreshes its page and keeps its name; the holder given this time is not
    // used.
    if (HtmlPage* known = pages.Find(crc, text)) {
        known->lastUse = std::time(nullptr);
        return known->name;
    }
    if (isWholePage && !FindHtmlTag(text, "html") && !FindHtmlTag(text, "body")) {
        // Kept without a head offset, so it is later served without base, head text or script
        // wrapping.
        return pages.Insert(crc, text, std::string(text), HtmlPage::kNoHead, extension, holder).name;
    }
    if (const std::optional<TagPlace> base = FindHtmlTag(text, "base")) {
        const std::string withoutBase = StrCat(text.substr(0, base->start), text.substr(base->end));
        // One base tag goes per call, until none is left to compete with the browser's own. The
        // CRC stays that of the first text, so a repeat reaches the same entry through the same
        // steps.
        return RegisterHtmlPage(withoutBase, extension, crc, false, holder);
    }

    const HeadPlace place = FindHeadPlace(text);
    std::string before = FindHtmlTag(text, "!doctype") ? "" : "<!DOCTYPE html>\n";
    WrapInlineScripts(before, text.substr(0, place.at));
    if (place.addsHtml) before += "<html>";
    if (place.addsHead) before += "<head>";
    std::string after = place.addsHead ? "</head>" : "";
    WrapInlineScripts(after, text.substr(place.at));
    // Stripping can shorten the text, so each half is stripped before the offset is taken from the
    // first one's length.
    before = Stripped(std::move(before));
    after = Stripped(std::move(after));
    if (place.addsHtml) after += "</html>";
    // For a bare paragraph the first half is the doctype line (16 bytes) and the opening html and
    // head tags (6 each), so the offset is 28.
    const size_t headAt = before.size();
    return pages.Insert(crc, text, before + after, headAt, extension, holder).name;
}

std::string ServerAddressText(std::string_view browserAddress) {
    return browserAddress.empty() ? WorldAddress() : std::string(browserAddress);
}

std::string PageForBrowser(const HtmlPage& page, std::string_view browserAddress, std::string_view headText) {
    if (page.headAt == HtmlPage::kNoHead) return page.text;
    const std::string_view text = page.text;
    // The base precedes the head text so that relative addresses in that text resolve against it
    // too.
    return StrCat(text.substr(0, page.headAt), BaseTag(browserAddress), headText, text.substr(page.headAt));
}

}  // namespace orvak::server
