#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "utils/markup/html_tag.h"
#include "utils/markup/style_block_counters.h"
#include "utils/markup/style_parser.h"
#include "utils/markup/text_flow.h"
#include "utils/markup/text_style.h"

namespace orvak {

/// What STYLE blocks in a text do, besides what the process-wide counters ask of every parser.
struct StyleBlockMode {
    bool replacesDefaultSheet = false;
    bool outlivesText = false;
};

/// Reads the platform's subset of HTML into calls on a `TextOutput`. Open elements and the style stay in force from one
/// text to the next. No fault stops it, and the first is kept. One thread at a time.
///
/// What a text can make it hold is bounded, since texts come from strangers: an element that would be opened inside
/// `kMostOpenElements` others, or take what the open elements hold past `kMostOpenElementBytes`, is too deep to be
/// shown. It is only counted, and keeps the style around it, so that its end tag closes it and no element that is
/// open; the elements without content, such as BR, still do what they do at any depth. Finding the style rules of a
/// text's elements may cost `kMatchStepsPerText` steps of a `MatchBudget`; the elements after that take no rules.
class HtmlParser {
public:
    static constexpr size_t kMostOpenElements = 256;
    static constexpr size_t kMostOpenElementBytes = 64 * 1024;
    static constexpr size_t kMatchStepsPerText = 1 << 21;

    explicit HtmlParser(TextOutput& output) : output(output), style(output), flow(output), sheets(output) {}
    virtual ~HtmlParser() = default;
    HtmlParser(const HtmlParser&) = delete;
    HtmlParser& operator=(const HtmlParser&) = delete;

    /// False when an error is on record, from this text or an earlier one.
    bool Parse(std::string_view text, std::string_view basePath = {});
    void CloseAllTags();
    /// Forgets the open elements, without ending them, and every style sheet. The style stays.
    void ClearParser();

    const std::optional<MarkupError>& GetError() const { return error; }
    void ClearError() { error.reset(); }
    /// An empty message is no error.
    void RecordError(std::string_view message);
    /// The same, at an offset into the text that the caller knows.
    void RecordErrorAt(std::string_view message, size_t offset);

    // Both send at once what the body's rules change. False when the sheet has a fault.
    bool AddStyleSheet(std::string_view sheet, std::string_view basePath = {});
    bool ReplaceDefaultStyleSheet(std::string_view sheet, std::string_view basePath = {});
    const StyleParser& StyleSheets() const { return sheets; }

    HtmlStyleRecord& CurrentStyle() { return style.current; }
    void SetPreformatting(bool on);
    /// While it is above 0, the white space of plain text is kept. Block elements lower it.
    void SetLineBreakMode(int mode);

    StyleBlockMode styleBlockMode;

protected:
    /// After the element's style has been applied, and before it is restored.
    virtual void TagStart(const HtmlTag&, const LinkColors&) {}
    virtual void TagEnd(const HtmlTag&) {}

    TextOutput& output;

private:
    // Text, in html_parser.cpp.
    char Current() const;
    void SkipSpace();
    bool FlushTextRun(bool decodesEntities = true);
    void ReadWhiteSpace();
    void ReadKeptWhiteSpace();
    void LinkAddressEndingScheme();
    void ParseTag();
    bool ReadAttributes(HtmlTag& tag);
    std::string_view ReadName(std::string_view alsoAllowed = {});
    std::optional<std::string> ReadAttributeValue();
    void RejectTag(std::string_view message);
    void ReadRawText(HtmlKeyword element);
    void ReadStyleBlock(std::string_view sheet);

    bool ReplacesDefaultSheet() const {
        return styleBlockMode.replacesDefaultSheet || DefaultStyleSheetMode().IsRaised();
    }
    bool KeepsStyleRules() const { return styleBlockMode.outlivesText || KeepStyleRules().IsRaised(); }

    // Elements, in html_elements.cpp.
    bool IsOpen(HtmlKeyword element) const { return openCounts[static_cast<size_t>(element)] > 0; }
    bool IsPreformatted() const;
    void EnsureBody();
    void SendBodyStyle();
    void SynthesizeEndTag(HtmlKeyword element);
    void HandleTag(HtmlTag tag);
    void ApplyLineBreakRules(const HtmlTag& tag);
    void OpenElement(HtmlTag tag, bool hasContent);
    void CountTooDeep(HtmlKeyword element);
    void ForgetTooDeep();
    void CloseInnermost();
    void CloseTag(HtmlKeyword element);
    void UpdateWhitespaceMode();

    TextStyle style;
    TextFlow flow;
    StyleParser sheets;
    MatchBudget matchBudget{kMatchStepsPerText};
    std::optional<MarkupError> error;

    /// What an open element keeps to be closed.
    struct Held {
        StyleChange outerStyle;
        size_t bytes;
    };

    std::vector<HtmlTag> openTags;  ///< From the outermost.
    std::vector<Held> held;         ///< One for each open tag.
    size_t heldBytes = 0;
    std::array<int, kHtmlKeywordCount + 1> openCounts{};
    /// Of the elements too deep to be opened, which lie inside all of the open ones.
    std::array<size_t, kHtmlKeywordCount + 1> tooDeepCounts{};
    int lineBreakMode = 0;
    bool preformatsAll = false;

    std::string_view source;
    std::string_view basePath;
    size_t position = 0;
    size_t runStart = 0;  ///< Of the text that has been read and not yet printed.
};

}  // namespace orvak
