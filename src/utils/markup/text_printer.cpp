/*
 * Turns a text into HTML and runs it through a parser whose tag hooks call back into the printer
 * itself as a `TextOutput`. `PrintText` holds a flag of the thread for the length of a parse, so
 * that a nested call takes the short way to `Puts`. The hooks here add what is more than a style:
 * links, titles, rules, beeps and images. The other methods mostly read or set what the parser
 * holds, which lasts from one text to the next.
 */
#include "utils/markup/text_printer.h"

#include <algorithm>
#include <utility>

#include "utils/containers/scoped_value.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/markup/codes_to_html.h"
#include "utils/markup/html_parser.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// One flag for the thread and not one for each printer, so that a printer called from another
// one's output sees it too.
thread_local bool isPrinting = false;

}  // namespace

DefaultSheetPrinting::DefaultSheetPrinting() : keep(KeepStyleRules()), replace(DefaultStyleSheetMode()) {}

// Asks only the counter for replacing the default sheet, not the one for keeping rules.
bool DefaultSheetPrinting::IsOn() {
    return DefaultStyleSheetMode().IsRaised();
}

/// Gives the elements that are more than a style their meaning.
class QXTextPrinter::InternalQXTextPrinter final : public HtmlParser {
public:
    explicit InternalQXTextPrinter(TextOutput& printer) : HtmlParser(printer) { EndText(); }

    // The flag is cleared first because a text without tags never reaches `TagStart`. It would
    // otherwise go by the text before it and could leave the elements open.
    void Print(std::string_view html, std::string_view baseUrl) {
        isContinued = false;
        Parse(html, baseUrl);
        if (!isContinued) EndText();
    }

private:
    using enum HtmlKeyword;

    void EndText() {
        CloseAllTags();
        SetLineBreakMode(1);
    }

    static std::string_view Attribute(const HtmlTag& tag, HtmlKeyword name) { return tag.Find(name).value_or(""); }
    // An anchor without an address is no link. Start and end both ask here, so that `SetLinkStart`
    // and `SetLinkEnd` pair up.
    static bool IsLink(const HtmlTag& tag) { return tag.name == kA && !Attribute(tag, kHref).empty(); }

    void TagStart(const HtmlTag& tag, const LinkColors& colors) override {
        // Each start tag overwrites the flag, so another one after `<continued>` makes the text
        // end like any other.
        isContinued = tag.name == kContinued;
        if (IsLink(tag)) output.SetLinkStart(Attribute(tag, kHref), Attribute(tag, kTitle), colors);
        if (tag.name == kBeep) output.Beep();
        if (tag.name == kHr) output.HLine();
        if (tag.name == kTitle) output.SetTitleStart();
        // The answer is dropped: for a script only the recorded error counts.
        if (tag.name == kScript) CheckSource(tag);
        if (tag.name == kImg && CheckSource(tag)) PutImage(tag);
    }

    void TagEnd(const HtmlTag& tag) override {
        if (IsLink(tag)) output.SetLinkEnd();
        if (tag.name == kTitle) output.SetTitleEnd();
    }

    /// Whether the tag names a file that can be used.
    bool CheckSource(const HtmlTag& tag) {
        // A tag without a source is refused, but no error is recorded for it.
        if (Attribute(tag, kSrc).empty()) return false;
        const std::string fault = output.ValidateResourceFile(Attribute(tag, kSrc));
        RecordError(fault);
        return fault.empty();
    }

    void PutImage(const HtmlTag& tag) {
        const auto direction = tag.Find(kIcondir);
        const auto frame = tag.Find(kIconframe);
        // Size and alignment come from the current style and not from the tag. Without a direction
        // the index is 0, as for south.
        output.PutUrlImage({.source = Attribute(tag, kSrc),
                            .width = CurrentStyle().width,
                            .height = CurrentStyle().height,
                            .alternative = Attribute(tag, kAlt),
                            .alignment = CurrentStyle().vertAlignment,
                            .iconState = Attribute(tag, kIconstate),
                            .directionIndex = direction ? DirectionNameToIndex(*direction) : 0,
                            .frame = frame ? std::max(ParseInt32(*frame).value, 0) - 1 : 0});
    }

    bool isContinued = false;
};

// The parser calls its output while this constructor still runs. No subclass exists yet, so such
// calls end in the empty defaults of `TextOutput`.
QXTextPrinter::QXTextPrinter() : parser(std::make_unique<InternalQXTextPrinter>(*this)) {}

// Stands here because `unique_ptr` needs the complete inner class to delete it.
QXTextPrinter::~QXTextPrinter() = default;

void QXTextPrinter::PrintText(std::string_view text) {
    TraceCheckpoint();
    parser->ClearError();
    const std::string html = ToHtml(text);
    // The parser must not be entered again from its own callbacks, so a nested text has its codes
    // converted but its markup goes to `Puts` unread.
    if (isPrinting) return Puts(html);
    const ScopedFlag printing(isPrinting);
    parser->Print(html, baseUrl);
    TraceCheckpoint();
}

void QXTextPrinter::PrintText(std::string_view text, const StyleBlockMode& mode) {
    const ScopedValue styleBlocks(parser->styleBlockMode, mode);
    // This call is virtual, so a subclass that overrides the plain form is used here as well.
    PrintText(text);
}

void QXTextPrinter::SetDefaultStyleSheet(std::string_view sheet) {
    // Lives until the output has been told, so whatever is printed in answer to the change is
    // still read as a default sheet.
    const DefaultSheetPrinting asDefault;
    parser->ReplaceDefaultStyleSheet(sheet);
    DefaultStyleSheetChanged(sheet);
}

std::string QXTextPrinter::ToHtml(std::string_view text) {
    return TextCodesToHtml(text);
}

const std::optional<MarkupError>& QXTextPrinter::GetError() const {
    return parser->GetError();
}

void QXTextPrinter::ClearParser() {
    parser->ClearParser();
}

std::optional<StyleInfo> QXTextPrinter::GetDefaultStyle(std::string_view selector, std::string_view property) const {
    return parser->StyleSheets().GetDefaultStyle(selector, property);
}

std::vector<std::string> QXTextPrinter::GetStyleRules(std::string_view selector) const {
    return parser->StyleSheets().GetStyleRules(selector);
}

std::vector<std::string> QXTextPrinter::GetStyleSelectors() const {
    return parser->StyleSheets().GetStyleSelectors();
}

bool QXTextPrinter::HasStyle(std::string_view selector) const {
    return parser->StyleSheets().HasSelector(selector);
}

void QXTextPrinter::SetDefaultColor(ColRGBA color) {
    parser->CurrentStyle().color = color;
}

void QXTextPrinter::SetDefaultCanvasColor(ColRGBA color) {
    parser->CurrentStyle().canvas = color;
}

void QXTextPrinter::SetDefaultFont(std::string_view family) {
    parser->CurrentStyle().font = family;
}

void QXTextPrinter::SetDefaultSize(int points) {
    parser->CurrentStyle().size = points;
}

void QXTextPrinter::SetPreformatting(bool on) {
    parser->SetPreformatting(on);
}

// The position in the table is the result, so the order of the entries matters. The numbers add up
// from north 1, south 2, east 4 and west 8: southeast is 2 + 4 = 6. Both `east` and `4` give index
// 2.
int DirectionNameToIndex(std::string_view text) {
    constexpr std::pair<std::string_view, uint32_t> kDirections[] = {
        {"south", 2},     {"north", 1},      {"east", 4},      {"west", 8},
        {"southeast", 6}, {"southwest", 10}, {"northeast", 5}, {"northwest", 9},
    };
    // No entry has the number 0, so a text that does not begin with a digit can match by its name
    // only.
    const uint32_t given = IsAsciiDigit(CharAt(text, 0)) ? ParseU32(text).value : 0;
    for (int index = 0; const auto& [name, number] : kDirections) {
        if (number == given || EqualsNoCase(name, text)) return index;
        ++index;
    }
    return -1;
}

}  // namespace orvak
