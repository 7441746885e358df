/*
 * Reads style text into sheets and works out which declarations win for an element. Read runs a
 * parse over a fresh scanner and turns a StyleFailure into a false result. FindRules goes through
 * the sheets, tests selectors against a shared budget and hands what fits to ElementStyle::Offer,
 * which keeps one winner per property. The winners point into the sheets, so changing the sheets
 * can leave them dangling. Questions about the default sheet look at sheet 0 alone, from its last
 * block to its first.
 */
#include "utils/markup/style_parser.h"

#include <algorithm>
#include <ranges>
#include <tuple>

#include "utils/diagnostics/debug_io.h"
#include "utils/markup/style_syntax.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

// Sums the weights over all parts: "a.note:hover" gives 1 + 256 + 256 = 513, and a lone id 65536.
// The sum is 64 bits wide and capped, so a very long selector cannot overflow the int.
int Specificity(const Selector& selector) {
    constexpr int kIdWeight = 65536;
    constexpr int kClassWeight = 256;
    int64_t sum = 0;
    for (const SelectorPart& part : selector) {
        sum += kIdWeight * !part.id.empty() + kClassWeight * (!part.className.empty() + !part.pseudoClass.empty()) +
               (part.element != HtmlKeyword::kUnknown);
    }
    return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

/// False also once the budget is spent.
bool Matches(const SelectorPart& part, const HtmlTag& tag, MatchBudget& budget) {
    // The cost is paid before comparing, and the classes of the tag count only if the part names a
    // class.
    if (!budget.Take(1 + (part.className.empty() ? 0 : tag.classes.size()))) return false;
    return (part.element == HtmlKeyword::kUnknown || part.element == tag.name) &&
           (part.id.empty() || part.id == tag.id) && (part.pseudoClass.empty() || part.pseudoClass == tag.linkState) &&
           (part.className.empty() || std::ranges::count(tag.classes, part.className) > 0);
}

bool Matches(const Selector& selector, const HtmlTag& element, std::span<const HtmlTag> ancestors,
             MatchBudget& budget) {
    if (selector.empty()) return budget.Take(1);
    if (!Matches(selector.back(), element, budget)) return false;
    size_t unmatched = selector.size() - 1;
    // Walks from the innermost ancestor outwards and takes the nearest match for each part. That
    // is enough, since a part needs only some ancestor further out than the one matched before.
    // For "div p b" on a B, the P is found first and then the DIV; ancestors that do not fit are
    // passed over.
    for (auto ancestor = ancestors.rbegin(); unmatched > 0 && ancestor != ancestors.rend(); ++ancestor) {
        if (Matches(selector[unmatched - 1], *ancestor, budget)) --unmatched;
    }
    return unmatched == 0;
}

std::optional<StyleInfo> GetValueInfo(const StyleDeclaration& declaration) {
    using enum StyleValue::Type;
    const StyleValue& value = declaration.value;
    const bool important = declaration.isImportant;
    switch (value.type) {
        case kNumber: return StyleInfo{.number = value.number, .isImportant = important};
        case kPercent: return StyleInfo{.number = value.number, .unit = "%", .isImportant = important};
        case kPixels: return StyleInfo{.number = value.number, .unit = "px", .isImportant = important};
        case kPoints: return StyleInfo{.number = value.number, .unit = "pt", .isImportant = important};
        case kColor: return StyleInfo{.color = value.color, .isImportant = important};
        case kSymbol:
        case kUrl: return StyleInfo{.text = value.text, .isUrl = value.type == kUrl, .isImportant = important};
        // Sizes in em or ex and size steps end here and give no info.
        default:
            InternalBugPrinter("Unhandled case in GetValueInfo(%d)\n", static_cast<int>(value.type));
            return std::nullopt;
    }
}

std::string SelectorText(const SelectorPart& part) {
    std::string text(HtmlKeywordName(part.element));
    if (!part.className.empty()) text += '.' + part.className;
    if (!part.id.empty()) text += '#' + part.id;
    if (!part.pseudoClass.empty()) text += ':' + part.pseudoClass;
    return text;
}

void AddLoweredOnce(std::vector<std::string>& names, std::string_view name) {
    std::string lowered = AsciiLowered(name);
    if (std::ranges::count(names, lowered) == 0) names.push_back(std::move(lowered));
}

}  // namespace

bool MatchBudget::Take(size_t steps) {
    if (steps > left) {
        // Emptying the budget makes later, smaller requests fail too: with 3 left, Take(5) fails,
        // and so does a Take(1) after it.
        left = 0;
        return false;
    }
    left -= steps;
    return true;
}

const StyleValue* ElementStyle::Find(std::string_view property) const {
    for (const Winner& winner : winners) {
        if (winner.declaration->property == property)
            return winner.declaration->inherits ? nullptr : &winner.declaration->value;
    }
    return nullptr;
}

void ElementStyle::Offer(Winner candidate) {
    const auto rank = [](const Winner& w) { return std::tuple(w.declaration->isImportant, w.origin, w.specificity); };
    for (Winner& winner : winners) {
        if (winner.declaration->property != candidate.declaration->property) continue;
        // A tie keeps the winner already there, so the order of offers matters: FindRules goes
        // backward through blocks and forward through declarations.
        if (rank(candidate) > rank(winner)) winner = candidate;
        return;
    }
    winners.push_back(candidate);
}

template <typename Parse>
bool StyleParser::Read(std::string_view text, std::string_view basePath, Parse parse) {
    StyleSource source{StyleScanner(text), basePath, validator};
    bool succeeded = true;
    try {
        parse(source);
    } catch (const StyleFailure&) {
        succeeded = false;
    }
    // Copied after a success too, since the scanner may have reported a fault that threw nothing.
    // A reading without a report clears the error of the one before.
    error = source.scanner.Error();
    return succeeded;
}

bool StyleParser::ParseStyleSheet(std::string_view text, std::string_view basePath) {
    // The sheet is added before its text is read, so even a reading that fails at once takes up an
    // origin.
    return Read(text, basePath, [&](StyleSource& source) { ParseRules(source, sheets.emplace_back()); });
}

bool StyleParser::ReplaceDefaultStyleSheet(std::string_view text, std::string_view basePath) {
    sheets.front().clear();
    return Read(text, basePath, [&](StyleSource& source) { ParseRules(source, sheets.front()); });
}

bool StyleParser::ParseInlineStyle(std::string_view text, std::string_view basePath) {
    return Read(text, basePath, [&](StyleSource& source) {
        std::vector<StyleDeclaration> declarations = ParseDeclarations(source);
        // Reached only when the declarations were read without a StyleFailure; otherwise no sheet
        // is added. The one empty selector matches everything at specificity 0, so these
        // declarations beat earlier sheets by their higher origin.
        sheets.emplace_back().push_back({{Selector()}, std::move(declarations)});
    });
}

ElementStyle StyleParser::FindRules(const HtmlTag& element, std::span<const HtmlTag> ancestors,
                                    MatchBudget& budget) const {
    ElementStyle style;
    for (size_t origin = 0; origin < sheets.size() && budget.Take(1); ++origin) {
        for (const StyleBlock& block : sheets[origin] | std::views::reverse) {
            if (!budget.Take(1)) return style;
            for (const Selector& selector : block.selectors) {
                if (!Matches(selector, element, ancestors, budget)) continue;
                const int specificity = Specificity(selector);
                for (const StyleDeclaration& declaration : block.declarations) {
                    // The price grows with the winners because Offer searches them one by one.
                    if (!budget.Take(1 + style.winners.size())) return style;
                    style.Offer({&declaration, origin, specificity});
                }
            }
        }
    }
    return style;
}

std::vector<const StyleDeclaration*> StyleParser::DefaultDeclarations(std::string_view selectorText) const {
    StyleScanner scanner(selectorText);
    std::vector<Selector> group;
    try {
        group = ParseSelectors(scanner);
    } catch (const StyleFailure&) {
        return {};
    }

    std::vector<const StyleDeclaration*> declarations;
    for (const StyleBlock& block : sheets.front() | std::views::reverse) {
        // Compares whole selectors, so asking for "p" does not find a rule for "div p".
        if (group.empty() || std::ranges::count(block.selectors, group.back()) == 0) continue;
        for (const StyleDeclaration& declaration : block.declarations) declarations.push_back(&declaration);
    }
    return declarations;
}

std::optional<StyleInfo> StyleParser::GetDefaultStyle(std::string_view selector, std::string_view property) const {
    for (const StyleDeclaration* declaration : DefaultDeclarations(selector)) {
        if (declaration->property == property) return GetValueInfo(*declaration);
    }
    return std::nullopt;
}

std::vector<std::string> StyleParser::GetStyleRules(std::string_view selector) const {
    std::vector<std::string> properties;
    for (const StyleDeclaration* declaration : DefaultDeclarations(selector))
        AddLoweredOnce(properties, declaration->property);
    return properties;
}

std::vector<std::string> StyleParser::GetStyleSelectors() const {
    std::vector<std::string> texts;
    for (const StyleBlock& block : sheets.front() | std::views::reverse) {
        if (block.declarations.empty()) continue;
        // back() needs at least one part. ParseSelectors drops empty selectors, and the inline
        // styles that hold one are added behind sheet 0.
        for (const Selector& selector : block.selectors) AddLoweredOnce(texts, SelectorText(selector.back()));
    }
    return texts;
}

}  // namespace orvak
