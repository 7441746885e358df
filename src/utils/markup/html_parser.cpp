/*
 * Splits a text into runs of characters and tags in one pass. The loop in Parse moves `position`
 * forward while `runStart` marks the first character not yet printed, so code that consumes
 * characters must either flush them as a run or move `runStart` past them. A tag is read whole
 * before HandleTag acts on it, and the content of raw text elements is taken in one piece, past
 * the loop. After an error, reading goes on from wherever `position` was left.
 */
#include "utils/markup/html_parser.h"

#include <algorithm>
#include <utility>

#include "utils/diagnostics/crash_trace.h"
#include "utils/game_text/html_entities.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// Compared with exact case. Each needs a colon, since LinkAddressEndingScheme is called at colons
// and measures the scheme up to there.
constexpr std::string_view kLinkedSchemes[] = {"irc:", "http://", "https://", "orvak://", "telnet:"};
constexpr std::string_view kAddressEnds = " \t\r\n\"'\\[]<>()";

bool IsMarkupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Elements whose content is not searched for tags, entities or addresses.
bool IsRawText(HtmlKeyword element) {
    using enum HtmlKeyword;
    return element == kQx || element == kScript || element == kStyle || element == kXmp;
}

/// A period or comma after an address is no part of it.
std::string_view LeadingAddress(std::string_view text) {
    std::string_view address = text.substr(0, text.find_first_of(kAddressEnds));
    while (address.size() >= 2 && IsAsciiPunct(address.back()) && address.back() != '/') address.remove_suffix(1);
    // Trailing punctuation is gone, except a slash, and at least one character is left, so the
    // caller moves forward.
    return address;
}

struct RawText {
    std::string_view content;
    size_t length;  ///< With the end tag.
};

/// Up to the end tag that matches; nothing when there is none.
std::optional<RawText> FindRawText(std::string_view text, std::string_view name) {
    // Starts at 1 for the start tag already read. A nested start tag of the same name adds 1, but
    // only without attributes, since ">" must follow the name.
    int depth = 1;
    for (size_t at = text.find('<'); at != text.npos; at = text.find('<', at + 1)) {
        std::string_view rest = TrimLeadingSpace(text.substr(at + 1));
        const bool isEnd = ConsumePrefix(rest, "/");
        if (!ConsumePrefixNoCase(rest, name)) continue;
        rest = TrimLeadingSpace(rest);
        if (ConsumePrefix(rest, ">")) depth += isEnd ? -1 : 1;
        // For "a</xmp>b" the content is "a" and the length is 8 - 1 = 7.
        if (depth == 0) return RawText{text.substr(0, at), text.size() - rest.size()};
    }
    return std::nullopt;
}

}  // namespace

bool HtmlParser::Parse(std::string_view text, std::string_view base) {
    TraceCheckpoint();
    // Marks the rules that exist before this text, so that those from its own STYLE blocks can be
    // discarded at the end.
    const size_t origin = sheets.NewestOrigin();
    matchBudget = MatchBudget(kMatchStepsPerText);
    source = text;
    basePath = base;
    position = runStart = 0;
    while (position < source.size()) {
        if (Current() == '<') {
            if (FlushTextRun()) flow.NoteText();
            ParseTag();
            // Whatever ParseTag consumed without printing must not turn up in the next run.
            runStart = position;
        } else if (IsMarkupSpace(Current()) && !IsPreformatted()) {
            // Preformatted white space does not come here but is consumed below like other
            // characters.
            ReadWhiteSpace();
        } else if (source[position++] == ':' && !IsOpen(HtmlKeyword::kA)) {
            // The condition above has already moved past the character, which is how plain text
            // advances, so `position` is just behind the colon.
            LinkAddressEndingScheme();
        }
    }
    FlushTextRun() ? flow.NoteText() : flow.FlushLineBreaks();
    flow.EndText();
    if (!KeepsStyleRules()) sheets.DiscardRulesAfter(origin);
    // Both are views of the caller's strings and must not be used after the call.
    source = basePath = {};
    TraceCheckpoint();
    return !error;
}

void HtmlParser::RecordError(std::string_view message) {
    // Outside Parse the source is empty, which makes the offset 0.
    RecordErrorAt(message, std::min(position + 1, source.size()));
}

void HtmlParser::RecordErrorAt(std::string_view message, size_t offset) {
    if (!error && !message.empty()) error = {std::string(message), offset};
}

char HtmlParser::Current() const {
    return CharAt(source, position);
}

// Has no end check of its own, so it relies on CharAt giving something other than white space past
// the end.
void HtmlParser::SkipSpace() {
    while (IsMarkupSpace(Current())) ++position;
}

// Prints what lies between `runStart` and `position`, and tells whether there was anything.
// EnsureBody comes after the check for an empty run, so that no BODY is opened for nothing.
bool HtmlParser::FlushTextRun(bool decodesEntities) {
    const std::string_view run = source.substr(runStart, position - runStart);
    if (run.empty()) return false;
    runStart = position;
    EnsureBody();
    flow.PutRun(run, decodesEntities, !IsOpen(HtmlKeyword::kAcronym));
    return true;
}

void HtmlParser::ReadWhiteSpace() {
    if (FlushTextRun()) flow.NoteText();
    flow.OweSpaceAfterText();
    // With a mode of 0 or less, white space of any length comes down to the one space owed above.
    lineBreakMode > 0 ? ReadKeptWhiteSpace() : SkipSpace();
    runStart = position;
}

void HtmlParser::ReadKeptWhiteSpace() {
    // For a line feed and two blanks, the line feed goes out by itself and the blanks, now at the
    // start of a line, are printed as a run. A return before a further line feed is fine, as Parse
    // comes back here for it.
    for (; IsMarkupSpace(Current()); ++position) {
        if (Current() == '\n') {
            flow.PutNewline();
        } else if (!flow.IsAtLineStart()) {
            flow.PutBlank(Current());
        } else if (Current() == '\r') {
            flow.ForgetSpace();
        } else {
            // Indentation is text.
            runStart = position;
            while (IsMarkupSpace(Current()) && Current() != '\n') ++position;
            FlushTextRun();
            return;
        }
    }
}

/// Called just after a colon.
void HtmlParser::LinkAddressEndingScheme() {
    for (const std::string_view scheme : kLinkedSchemes) {
        const size_t throughColon = scheme.find(':') + 1;
        // The scheme must lie wholly in the unprinted run. This also prevents a second match: a
        // bare "irc:" is linked as "irc", and when its colon is read again the run holds 1
        // character, not 4.
        if (position - runStart < throughColon || !source.substr(position - throughColon).starts_with(scheme)) continue;

        // Back to the start of the scheme, so that the text before it is printed outside the link.
        // After "at http:" that is from 8 to 3.
        position -= throughColon;
        if (FlushTextRun()) flow.NoteText();
        const std::string_view address = LeadingAddress(source.substr(position));
        position += address.size();
        HandleTag({.name = HtmlKeyword::kA,
                   .isSynthesized = true,
                   .attributes = {{HtmlKeyword::kHref, std::string(address)}}});
        if (FlushTextRun()) flow.NoteText();
        return SynthesizeEndTag(HtmlKeyword::kA);
    }
}

void HtmlParser::ParseTag() {
    ++position;
    if (Current() == '!') {
        // A comment ends at the first ">", whatever stands before it.
        const size_t end = source.find('>', position);
        position = end == source.npos ? source.size() : end + 1;
        return RecordError(end == source.npos ? "Unterminated comment." : "");
    }
    SkipSpace();
    HtmlTag tag{.isEnd = Current() == '/'};
    position += tag.isEnd;
    // In "a < 3" the "< " is printed as text and reading goes on at the 3.
    if (!IsAsciiAlpha(Current())) return RejectTag("Bad tag.");
    tag.name = LookupHtmlKeyword(ReadName());
    if (!ReadAttributes(tag)) return;

    // Copied because the tag is moved into HandleTag.
    const HtmlKeyword name = tag.name;
    const bool isEnd = tag.isEnd;
    const bool hasContent = !isEnd && !tag.isSelfClosed;
    HandleTag(std::move(tag));
    // ReadRawText takes the matching end tag itself, so one met here has no start tag waiting for
    // it in this text.
    if (IsRawText(name) && isEnd) RecordError("Unexpected end tag.");
    if (IsRawText(name) && hasContent) ReadRawText(name);
}

/// What has been read of it is printed as text.
void HtmlParser::RejectTag(std::string_view message) {
    RecordError(message);
    FlushTextRun(false);
}

/// Through the ">". False when the tag is no good.
bool HtmlParser::ReadAttributes(HtmlTag& tag) {
    for (;;) {
        // Also reached after an unterminated value, which moves to the end; that error came first,
        // so this one is not kept.
        if (position == source.size()) {
            RecordError("Unterminated tag.");
            return false;
        }
        SkipSpace();
        tag.isSelfClosed = !tag.isEnd && Current() == '/';
        position += tag.isSelfClosed;
        if (Current() == '>') break;
        // A slash must be followed at once by ">", and in an end tag it is a bad attribute.
        if (tag.isSelfClosed || !IsAsciiAlpha(Current())) {
            RejectTag("Bad attribute.");
            return false;
        }
        // An unknown name is kept as kUnknown, and a name without "=" has no value, which differs
        // from an empty one.
        HtmlAttribute& attribute = tag.attributes.emplace_back(HtmlAttribute{LookupHtmlKeyword(ReadName("-_"))});
        SkipSpace();
        if (Current() == '=') attribute.value = ReadAttributeValue();
    }
    ++position;
    return true;
}

std::string_view HtmlParser::ReadName(std::string_view alsoAllowed) {
    std::string_view rest = source.substr(position);
    const std::string_view name =
        ConsumeWhile(rest, [&](char c) { return IsAsciiAlnum(c) || alsoAllowed.find(c) != alsoAllowed.npos; });
    position += name.size();
    return name;
}

/// From the "=".
std::optional<std::string> HtmlParser::ReadAttributeValue() {
    ++position;
    SkipSpace();
    const bool isQuoted = Current() == '"' || Current() == '\'';
    const size_t start = position + isQuoted;
    // A quoted value runs to the same kind of quote. A bare one stops before a slash, so a path
    // needs quotes.
    const size_t end = isQuoted ? source.find(Current(), start) : source.find_first_of(" \t\r\n/>", start);
    if (end == source.npos) {
        position = source.size();
        RecordError("Unterminated value.");
        return std::nullopt;
    }
    position = end + isQuoted;
    // Decoded only after the end has been found, so an entity for a quote does not end the value.
    return GetHtmlDecodedStr(source.substr(start, end - start));
}

void HtmlParser::ReadRawText(HtmlKeyword element) {
    runStart = position;
    const std::optional<RawText> raw = FindRawText(source.substr(position), HtmlKeywordName(element));
    // Without a matching end tag the rest of the text is the content. It is printed, even for
    // STYLE, and the element stays open for the next text.
    const size_t end = raw ? position + raw->length : source.size();
    if (raw && element == HtmlKeyword::kStyle) {
        // `position` must still be at the start of the sheet here, since ReadStyleBlock adds it to
        // the offset of a fault.
        ReadStyleBlock(raw->content);
    } else {
        position = raw ? position + raw->content.size() : end;
        FlushTextRun(false);
    }
    position = end;
    if (raw) CloseTag(element);
}

void HtmlParser::ReadStyleBlock(std::string_view sheet) {
    const bool replaces = ReplacesDefaultSheet();
    const bool succeeded =
        replaces ? sheets.ReplaceDefaultStyleSheet(sheet, basePath) : sheets.ParseStyleSheet(sheet, basePath);
    // The sheet counts from its own start: with "<style>" opening the text, a fault at 3 is
    // recorded at 7 + 3 = 10.
    if (const auto& fault = sheets.GetError(); fault && !error) error = {fault->message, position + fault->offset};
    SendBodyStyle();
    if (replaces && succeeded) output.DefaultStyleSheetChanged(sheet);
}

}  // namespace orvak
