#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markup/html_tag.h"
#include "utils/markup/style_block_counters.h"
#include "utils/markup/style_parser.h"
#include "utils/markup/text_output.h"

namespace orvak {

struct StyleBlockMode;

/// Turns game text, with its codes and its markup, into the calls of `TextOutput`, which a subclass overrides. Printers
/// belong to the thread that drives the library.
class QXTextPrinter : public TextOutput {
public:
    QXTextPrinter();
    ~QXTextPrinter() override;

    /// Each text stands alone, unless its last tag is `<continued>`: then its open elements go on into the next. A text
    /// that is printed from inside any printer's output call reaches `Puts` as it is, unparsed.
    virtual void PrintText(std::string_view text);
    virtual void SetDefaultStyleSheet(std::string_view sheet);
    /// Prints a text whose STYLE blocks are meant to stay, as those of a script file are.
    void PrintText(std::string_view text, const StyleBlockMode& mode);

    static std::string ToHtml(std::string_view text);

    /// The first fault of the last text.
    const std::optional<MarkupError>& GetError() const;
    /// Forgets the open elements and the style sheets.
    void ClearParser();

    std::optional<StyleInfo> GetDefaultStyle(std::string_view selector, std::string_view property) const;
    std::vector<std::string> GetStyleRules(std::string_view selector) const;
    std::vector<std::string> GetStyleSelectors() const;
    bool HasStyle(std::string_view selector) const;

    /// What relative url() values are taken from.
    void SetBaseUrl(std::string_view address) { baseUrl = address; }
    // These say what the output shows already; it is not told.
    void SetDefaultColor(ColRGBA color);
    void SetDefaultCanvasColor(ColRGBA color);
    void SetDefaultFont(std::string_view family);
    void SetDefaultSize(int points);
    void SetPreformatting(bool on);

private:
    class InternalQXTextPrinter;

    std::unique_ptr<InternalQXTextPrinter> parser;
    std::string baseUrl;
};

/// While one lives, whatever any printer prints is read as a default style sheet is: its STYLE blocks replace the
/// default sheet and outlive the text. It raises both style block counters. Scopes nest. The thread that drives the
/// library only.
class [[nodiscard]] DefaultSheetPrinting {
public:
    DefaultSheetPrinting();

    static bool IsOn();

private:
    StyleBlockCounter::Raised keep;
    StyleBlockCounter::Raised replace;
};

/// An icon's index for a direction given by its name or its number; -1 for anything else.
int DirectionNameToIndex(std::string_view text);

}  // namespace orvak
