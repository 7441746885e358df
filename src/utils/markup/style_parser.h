#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/markup/html_tag.h"
#include "utils/markup/style_rule.h"
#include "utils/markup/text_output.h"

namespace orvak {

/// One value of the default style sheet, for a front end.
struct StyleInfo {
    std::optional<ColRGBA> color;
    std::optional<float> number;
    std::string_view unit;  ///< "%", "px", "pt" or empty.
    std::optional<std::string> text;
    bool isUrl = false;
    bool isImportant = false;
};

/// What finding the rules of elements may still cost, in steps: a selector's part compared with an element (and with
/// each of its classes), a sheet looked through, or a declaration weighed against one found before. Once it is spent,
/// no more rules are found.
class MatchBudget {
public:
    explicit MatchBudget(size_t steps) : left(steps) {}

    /// False, and nothing is taken, when there are not so many left; from then on the budget is spent.
    [[nodiscard]] bool Take(size_t steps);
    bool IsSpent() const { return left == 0; }

private:
    size_t left;
};

/// The declarations that win for one element. They last until the style sheets change.
class ElementStyle {
public:
    /// Null when no rule gives the property a value, or the winning one says "inherit".
    const StyleValue* Find(std::string_view property) const;

private:
    friend class StyleParser;

    struct Winner {
        const StyleDeclaration* declaration;
        size_t origin;
        int specificity;
    };

    void Offer(Winner candidate);

    std::vector<Winner> winners;
};

/// The style sheets of one printer, by origin: the default sheet is 0, and each one added is the next. An important
/// declaration wins; then the higher origin, the more specific selector, the later block, and in a block the earlier
/// declaration.
class StyleParser {
public:
    explicit StyleParser(TextOutput& validator) : validator(validator) {}

    // A reading that fails keeps the blocks before the fault.
    bool ParseStyleSheet(std::string_view text, std::string_view basePath);
    bool ReplaceDefaultStyleSheet(std::string_view text, std::string_view basePath);
    /// A STYLE attribute, as a sheet that matches every element. Discard it when its element has its style.
    bool ParseInlineStyle(std::string_view text, std::string_view basePath);
    /// Of the last reading. Some faults do not fail it.
    const std::optional<MarkupError>& GetError() const { return error; }

    size_t NewestOrigin() const { return sheets.size() - 1; }
    void DiscardRulesAfter(size_t origin) { sheets.resize(origin + 1); }
    void Clear() { sheets = {{}}; }

    /// `ancestors` runs from the outermost. Once `budget` is spent, it gives the rules found until then.
    ElementStyle FindRules(const HtmlTag& element, std::span<const HtmlTag> ancestors, MatchBudget& budget) const;

    // Questions about the default sheet. A selector must be the very same; of a group, the last counts.
    std::optional<StyleInfo> GetDefaultStyle(std::string_view selector, std::string_view property) const;
    bool HasSelector(std::string_view selector) const { return !DefaultDeclarations(selector).empty(); }
    std::vector<std::string> GetStyleRules(std::string_view selector) const;
    /// Each as far as it describes the element itself, such as "a.note:hover".
    std::vector<std::string> GetStyleSelectors() const;

private:
    using StyleSheet = std::vector<StyleBlock>;

    template <typename Parse>
    bool Read(std::string_view text, std::string_view basePath, Parse parse);
    /// The one that wins first.
    std::vector<const StyleDeclaration*> DefaultDeclarations(std::string_view selector) const;

    TextOutput& validator;
    std::vector<StyleSheet> sheets{1};
    std::optional<MarkupError> error;
};

}  // namespace orvak
