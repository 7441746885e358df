// How `HtmlParser` opens and closes elements.

#include <algorithm>
#include <utility>

#include "utils/markup/html_parser.h"
#include "utils/markup/tag_style.h"

namespace orvak {
namespace {

using enum HtmlKeyword;

bool IsOneOf(HtmlKeyword element, std::initializer_list<HtmlKeyword> elements) {
    return std::ranges::count(elements, element) > 0;
}

bool IsBlock(HtmlKeyword element) {
    return IsOneOf(element, {kCenter, kDiv, kH1, kH2, kH3, kH4, kH5, kH6, kP, kTable, kTitle});
}

// HandleTag opens and closes these in one step, with or without a closing slash in the tag.
bool IsEmptyElement(HtmlKeyword element) {
    return IsOneOf(element, {kBeep, kBr, kContinued, kHr, kImg});
}

// Must be false for BODY: EnsureBody opens it through HandleTag, which would otherwise call
// EnsureBody again without end.
bool BelongsInBody(HtmlKeyword element) {
    return !IsOneOf(element, {kBody, kHead, kHtml, kScript, kStyle, kTitle});
}

/// What an open element holds: the tag with its texts, and the style around it with its font.
size_t HeldBytes(const HtmlTag& tag, const StyleChange& change) {
    // An estimate from text lengths, not from what the strings have allocated. It is stored with
    // the element, so CloseInnermost takes off the same amount that OpenElement added.
    size_t bytes = sizeof(HtmlTag) + sizeof(StyleChange) + tag.id.size() + change.style.font.size();
    for (const HtmlAttribute& attribute : tag.attributes)
        bytes += sizeof(attribute) + attribute.value.value_or("").size();
    for (const std::string& name : tag.classes) bytes += sizeof(name) + name.size();
    return bytes;
}

}  // namespace

void HtmlParser::CloseAllTags() {
    ForgetTooDeep();
    while (!openTags.empty()) CloseInnermost();
}

void HtmlParser::ClearParser() {
    // The tags, held styles, byte total and counts describe the same elements, so they are reset
    // together; IsOpen and CloseInnermost rely on their agreement.
    openTags.clear();
    held.clear();
    heldBytes = 0;
    openCounts = {};
    ForgetTooDeep();
    lineBreakMode = 0;
    preformatsAll = false;
    style.forcesBackground = true;
    flow = TextFlow(output);
    sheets.Clear();
    ClearError();
}

bool HtmlParser::AddStyleSheet(std::string_view sheet, std::string_view base) {
    const bool succeeded = sheets.ParseStyleSheet(sheet, base);
    SendBodyStyle();
    return succeeded;
}

bool HtmlParser::ReplaceDefaultStyleSheet(std::string_view sheet, std::string_view base) {
    const bool succeeded = sheets.ReplaceDefaultStyleSheet(sheet, base);
    // SendBodyStyle matches rules outside Parse, where the last text may have used up the budget
    // and BODY would then take none of the new rules.
    matchBudget = MatchBudget(kMatchStepsPerText);
    SendBodyStyle();
    return succeeded;
}

void HtmlParser::SetPreformatting(bool on) {
    preformatsAll = on;
    UpdateWhitespaceMode();
}

void HtmlParser::SetLineBreakMode(int mode) {
    lineBreakMode = mode;
    UpdateWhitespaceMode();
}

void HtmlParser::UpdateWhitespaceMode() {
    style.current.whitespace = IsPreformatted() ? kPreformatted : lineBreakMode != 0 ? kLinesKept : WhitespaceMode();
}

bool HtmlParser::IsPreformatted() const {
    return preformatsAll || IsOpen(kPre) || IsOpen(kQx) || IsOpen(kXmp);
}

void HtmlParser::EnsureBody() {
    // An open HEAD is enough too, so text inside it does not start a body.
    if (!IsOpen(kBody) && !IsOpen(kHead)) HandleTag({.name = kBody, .isSynthesized = true});
}

/// Lets the rules for BODY reach the output at once.
void HtmlParser::SendBodyStyle() {
    HandleTag({.name = kBody, .isSynthesized = true});
    // Ends the innermost BODY, the one just opened, so a BODY around it stays open.
    SynthesizeEndTag(kBody);
}

/// It counts as written when the start tag was.
void HtmlParser::SynthesizeEndTag(HtmlKeyword element) {
    const auto open =
        std::find_if(openTags.rbegin(), openTags.rend(), [&](const HtmlTag& tag) { return tag.name == element; });
    // Start and end must agree for ApplyLineBreakRules: a written P lowered lineBreakMode by 1, so
    // the end made for it must raise it by 1, while the end of a synthesized one must leave it
    // alone.
    HandleTag({.name = element, .isEnd = true, .isSynthesized = open == openTags.rend() || open->isSynthesized});
}

void HtmlParser::HandleTag(HtmlTag tag) {
    if (BelongsInBody(tag.name)) EnsureBody();
    // A new P ends the open one, with whatever is still open inside it.
    if (tag.name == kP && !tag.isEnd && IsOpen(kP)) SynthesizeEndTag(kP);
    ApplyLineBreakRules(tag);
    if (!tag.isEnd) flow.FlushLineBreaks();

    const bool hasContent = !tag.isSelfClosed && !IsEmptyElement(tag.name);
    // A written end tag of an element without content, such as BR, does not return here: it is
    // opened and closed like the start tag.
    if (tag.isEnd && hasContent) return CloseTag(tag.name);
    OpenElement(std::move(tag), hasContent);
    // OpenElement refuses no element without content, so the innermost is the one it has just
    // opened.
    if (!hasContent) CloseInnermost();
}

void HtmlParser::ApplyLineBreakRules(const HtmlTag& tag) {
    const bool isBlock = IsBlock(tag.name);
    // From a mode of 1, a written P goes to 0, so that white space inside it collapses, and its
    // end tag brings back 1.
    if ((isBlock || tag.name == kBody || tag.name == kHtml) && !tag.isSynthesized) lineBreakMode += tag.isEnd ? 1 : -1;

    const bool breaksParagraph = tag.name == kHr || (isBlock && (tag.isEnd || !flow.IsAtTextStart()));
    if (breaksParagraph && (!tag.isSynthesized || lineBreakMode == 0)) flow.OweParagraphBreak();
    if (tag.name == kBr) flow.OweLineBreak();
    if (tag.name == kTr && !tag.isEnd) flow.OweRowBreak();
}

/// An element without content is closed at once, so it is opened at any depth.
void HtmlParser::OpenElement(HtmlTag tag, bool hasContent) {
    if (hasContent && openTags.size() >= kMostOpenElements) return CountTooDeep(tag.name);
    // The new element is not in openTags yet, so ComputeTagStyle is given only the elements around
    // it.
    StyleChange change = tag.isEnd ? StyleChange{style.current}
                                   : ComputeTagStyle(tag, openTags, style.current, sheets, basePath, matchBudget);
    const size_t bytes = HeldBytes(tag, change);
    if (hasContent && heldBytes + bytes > kMostOpenElementBytes) return CountTooDeep(tag.name);
    const bool isBody = tag.name == kBody;
    // BodyTag is called for an argument, so the output hears of the BODY before its style is
    // applied. What `change` holds after Apply goes into `held` as the outer style for Restore.
    style.Apply(change, isBody && output.BodyTag(BodyPhase::kBeforeStart, ReplacesDefaultSheet()));
    if (tag.name == kTd || tag.name == kTh) flow.PutCellGap();
    TagStart(tag, change.linkColors);
    if (isBody) output.BodyTag(BodyPhase::kAfterStart, ReplacesDefaultSheet());

    ++openCounts[static_cast<size_t>(tag.name)];
    openTags.push_back(std::move(tag));
    held.push_back({std::move(change), bytes});
    heldBytes += bytes;
}

void HtmlParser::CountTooDeep(HtmlKeyword element) {
    // The arrays have one slot more than there are known names, for kUnknown.
    ++tooDeepCounts[static_cast<size_t>(element)];
}

void HtmlParser::ForgetTooDeep() {
    tooDeepCounts = {};
}

void HtmlParser::CloseInnermost() {
    // Needs an open element. The records go first, so the element no longer counts as open when
    // TagEnd runs, though its style is in force until Restore.
    const HtmlTag tag = std::move(openTags.back());
    StyleChange change = std::move(held.back().outerStyle);
    heldBytes -= held.back().bytes;
    openTags.pop_back();
    held.pop_back();
    --openCounts[static_cast<size_t>(tag.name)];

    if (tag.name == kBody) output.BodyTag(BodyPhase::kBeforeEnd, ReplacesDefaultSheet());
    TagEnd(tag);
    style.Restore(change);
    if (tag.name == kBody) output.BodyTag(BodyPhase::kAfterEnd, ReplacesDefaultSheet());
}

/// Closes whatever is open inside it too. All unknown names are one. Of the elements of that name, those too deep to be
/// opened are the innermost.
void HtmlParser::CloseTag(HtmlKeyword element) {
    // With two B elements too deep inside an open B, the first two end tags only lower the count
    // to 0 and the third closes the open one.
    if (size_t& tooDeep = tooDeepCounts[static_cast<size_t>(element)]; tooDeep > 0) {
        --tooDeep;
        return;
    }
    // An end tag that matches nothing is ignored. The check also guarantees that the loop below
    // meets its element before the tags run out.
    if (!IsOpen(element)) return;
    ForgetTooDeep();
    while (openTags.back().name != element) CloseInnermost();
    CloseInnermost();
}

}  // namespace orvak
