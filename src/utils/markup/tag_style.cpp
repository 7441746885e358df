/*
 * Works out what one start tag changes in the style around it, in three passes where a later one
 * overwrites an earlier one: the tag's own meaning, its attributes, then the matching style rules.
 * The work starts from a copy of the surrounding style, and Set marks each field it writes, so
 * that later steps can tell what this tag chose from what it inherited. The attributes must be
 * read before the rules, because they supply the id, classes and link state that go into the rule
 * lookup. Inline style text joins the shared sheets only for that lookup.
 */
#include "utils/markup/tag_style.h"

#include <algorithm>

#include "utils/markup/color_text.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

using Field = StyleField;
using Keyword = HtmlKeyword;
using Type = StyleValue::Type;

// Colour of a link when neither its tag, its attributes nor its rules give one.
constexpr ColRGBA kLinkBlue{0, 0, 255, ColRGBA::kOpaque};
/// No font has a longer name, and every element inside the one that names it copies the name.
constexpr size_t kMostFontNameBytes = 256;
constexpr float kBoldWeight = 700;

// Em, ex and percent are fractions of `reference`, with an ex counted as half an em: against a
// reference of 16, 50% gives 8, 2em gives 32 and 1ex gives 8. Points count the same as pixels, and
// a type without a length gives 0.
int LengthToPixels(const StyleValue& length, float reference) {
    switch (length.type) {
        case Type::kNumber:
        case Type::kPixels:
        case Type::kPoints: return FloatToInt32Clamped(length.number);
        case Type::kPercent: return FloatToInt32Clamped(length.number * 0.01f * reference);
        case Type::kEm: return FloatToInt32Clamped(length.number * reference);
        case Type::kEx: return FloatToInt32Clamped(length.number * 0.5f * reference);
        default: return 0;
    }
}

// A plain number is an index into the font size table, and a size step moves from the index of the
// surrounding size; the other units give pixels directly. With 20 around, 150% gives 30 and 2em
// gives 40. An unknown type keeps the surrounding size. Adding a half before the conversion rounds
// positive sizes to the nearest pixel.
int FontSizeFromRule(const StyleValue& rule, int around) {
    const auto round = [](float number) { return FloatToInt32Clamped(number + 0.5f); };
    const auto size = static_cast<float>(around);
    switch (rule.type) {
        case Type::kNumber: return FontIndexToSize(round(rule.number));
        case Type::kSizeStep: return FontIndexToSize(round(static_cast<float>(FontSizeToIndex(around)) + rule.number));
        case Type::kPercent: return round(rule.number / 100 * size);
        case Type::kEm: return round(rule.number * size);
        case Type::kEx: return round(rule.number * 0.5f * size);
        case Type::kPixels:
        case Type::kPoints: return round(rule.number);
        default: return around;
    }
}

class TagStyler {
public:
    TagStyler(HtmlTag& tag, const HtmlStyleRecord& around, MatchBudget& budget)
        : tag(tag), around(around), change{around}, budget(budget) {
        // Unlike the others, these are set as a whole, whichever of their parts a rule gives.
        style.shadow = {};
        style.outline = {};
    }

    // The cases fall through on purpose: h1, title and h2 first grow the text and then become bold
    // like h3 to h6, and the preformatted tags first set their white space and then take the
    // monospace font like code.
    void ApplyOwnEffect() {
        switch (tag.name) {
            case Keyword::kH1:
            case Keyword::kTitle:
            case Keyword::kH2: StepSize(tag.name == Keyword::kH2 ? 1 : 2); [[fallthrough]];
            case Keyword::kB:
            case Keyword::kStrong:
            case Keyword::kH3:
            case Keyword::kH4:
            case Keyword::kH5:
            case Keyword::kH6: return Set(Field::kBold, style.bold, true);
            case Keyword::kBig: return StepSize(1);
            case Keyword::kSmall: return StepSize(-1);
            case Keyword::kCite:
            case Keyword::kDfn:
            case Keyword::kEm:
            case Keyword::kI: return Set(Field::kItalic, style.italic, true);
            case Keyword::kU: return Set(Field::kUnderline, style.underline, true);
            case Keyword::kS:
            case Keyword::kStrike: return Set(Field::kStrike, style.strike, true);
            case Keyword::kCenter: return Align(Keyword::kCenter);
            case Keyword::kQx:
            case Keyword::kPre:
            case Keyword::kXmp: Set(Field::kWhitespace, style.whitespace, kPreformatted); [[fallthrough]];
            case Keyword::kCode:
            case Keyword::kKbd:
            case Keyword::kSamp:
            case Keyword::kTt:
            case Keyword::kVar: return SetFont("monospace");
            case Keyword::kFont: return ApplyFontAttributes();
            default: return;
        }
    }

    // Height and width go straight into the style without a mark in `change.fields`, unlike the
    // values that pass through Set.
    void ApplyAttributes() {
        if (const auto height = tag.Find(Keyword::kHeight)) style.height = ParseInt32(*height).value;
        if (const auto width = tag.Find(Keyword::kWidth)) style.width = ParseInt32(*width).value;
        // One align word is tried against both directions, and each helper ignores a word that is
        // not in its table. Valign is read afterwards, so it wins over a vertical word given in
        // align.
        if (const auto place = tag.Find(Keyword::kAlign)) {
            Align(LookupHtmlKeyword(*place));
            AlignVertically(LookupHtmlKeyword(*place));
        }
        if (const auto place = tag.Find(Keyword::kValign)) AlignVertically(LookupHtmlKeyword(*place));

        // Id and class names are stored in upper case. Repeated spaces between class names yield
        // empty pieces, which are skipped.
        tag.id = AsciiUppered(tag.Find(Keyword::kId).value_or(""));
        for (const std::string_view name : SplitText(tag.Find(Keyword::kClass).value_or(""), ' ')) {
            if (!name.empty()) tag.classes.push_back(AsciiUppered(name));
        }
        // Only an anchor with an href gets a link state, and a state that is not empty is what
        // makes ApplyRules choose link colours.
        if (tag.name == Keyword::kA && tag.Find(Keyword::kHref)) tag.linkState = "link";
    }

    // The order matters: the link colours start from the colour that ApplyColorRules may have set,
    // and the layout lengths are measured against the font size that ApplyFontRules may have set.
    void ApplyRules(const StyleParser& sheets, std::span<const HtmlTag> ancestors) {
        rules = sheets.FindRules(tag, ancestors, budget);
        ApplyColorRules();
        ApplyFontRules();
        if (!tag.linkState.empty()) ChooseLinkColors(sheets, ancestors);
        ApplyLayoutRules();
        ApplyEffectRules();
    }

    StyleChange Take() { return std::move(change); }

private:
    // Marks the field even when the new value equals the old one, so a tag that repeats an
    // inherited value still counts as having chosen it.
    void Set(Field field, auto& member, const auto& value) {
        change.fields.Set(field);
        member = value;
    }

    // Gives null both for a missing property and for a value of another type, so callers treat a
    // value of the wrong kind as if the rule were absent.
    const StyleValue* Rule(std::string_view property, Type type) const {
        const StyleValue* value = rules.Find(property);
        return value && value->type == type ? value : nullptr;
    }

    // A name over the limit is dropped whole, not cut, and the font stays as it was.
    void SetFont(std::string_view family) {
        if (family.size() <= kMostFontNameBytes) Set(Field::kFont, style.font, family);
    }

    // Steps count from the surrounding size, not from a size this tag has already set, so two
    // calls for one tag do not add up; the last one wins.
    void StepSize(int steps) { Set(Field::kSize, style.size, FontIndexToSize(FontSizeToIndex(around.size) + steps)); }

    // The position in kPlaces becomes the enum value, so the table must keep the order of
    // AlignmentEnum. AlignVertically depends on VertAlignmentEnum in the same way.
    void Align(Keyword place) {
        constexpr Keyword kPlaces[] = {Keyword::kLeft, Keyword::kCenter, Keyword::kRight, Keyword::kJustify};
        const auto* found = std::ranges::find(kPlaces, place);
        if (found != std::end(kPlaces))
            Set(Field::kAlignment, style.alignment, static_cast<AlignmentEnum>(found - kPlaces));
    }

    void AlignVertically(Keyword place) {
        constexpr Keyword kPlaces[] = {Keyword::kTop, Keyword::kMiddle, Keyword::kBottom};
        const auto* found = std::ranges::find(kPlaces, place);
        if (found != std::end(kPlaces))
            Set(Field::kVertAlignment, style.vertAlignment, static_cast<VertAlignmentEnum>(found - kPlaces));
    }

    void ApplyFontAttributes() {
        const auto colorOf = [&](Keyword attribute) { return StringToRGBA(tag.Find(attribute).value_or("")); };
        if (const auto face = tag.Find(Keyword::kFace)) SetFont(*face);
        if (const auto color = colorOf(Keyword::kColor)) Set(Field::kColor, style.color, *color);
        if (const auto color = colorOf(Keyword::kBgcolor)) Set(Field::kBackground, style.background, *color);
        if (const auto size = tag.Find(Keyword::kSize)) {
            // The clamp keeps the index arithmetic here and in StepSize far from integer overflow,
            // whatever number the attribute holds.
            const int number = std::clamp(ParseInt32(*size).value, INT16_MIN, INT16_MAX);
            // A leading digit means an absolute index, anything else a relative step. With a
            // surrounding index of 3, "5" becomes a step of 2 and lands on 5, while "-1" stays a
            // step and lands on 2.
            StepSize(IsAsciiDigit(CharAt(*size, 0)) ? number - FontSizeToIndex(around.size) : number);
        }
    }

    void ApplyColorRules() {
        if (const StyleValue* rule = Rule("background-color", Type::kColor)) {
            // The background of a body that the markup did not write itself goes to the canvas; a
            // written body gets an ordinary background like other tags.
            const bool isCanvas = tag.name == Keyword::kBody && tag.isSynthesized;
            Set(isCanvas ? Field::kCanvas : Field::kBackground, isCanvas ? style.canvas : style.background,
                rule->color);
        }
        if (const StyleValue* rule = Rule("color", Type::kColor)) Set(Field::kColor, style.color, rule->color);
    }

    void ApplyFontRules() {
        if (const StyleValue* rule = Rule("font-family", Type::kSymbol)) SetFont(rule->text);
        if (const StyleValue* rule = rules.Find("font-size"))
            Set(Field::kSize, style.size, FontSizeFromRule(*rule, around.size));
        if (const StyleValue* rule = Rule("font-style", Type::kSymbol))
            Set(Field::kItalic, style.italic, rule->text == "italic");
        // The weight is judged by its type: a number is bold from 700 up, so 600 is not, and a
        // percentage is bold only above 100.
        if (const StyleValue* rule = Rule("font-weight", Type::kNumber))
            Set(Field::kBold, style.bold, rule->number >= kBoldWeight);
        if (const StyleValue* rule = Rule("font-weight", Type::kPercent))
            Set(Field::kBold, style.bold, rule->number > 100);
        // A weight given as a word ends inherited bold, but leaves alone a bold value this tag has
        // already set, such as that of an h3.
        if (Rule("font-weight", Type::kSymbol) && !change.fields.Has(Field::kBold))
            Set(Field::kBold, style.bold, false);

        // The value is a set of bits, so one rule can switch on several decorations. Overline has
        // no field of its own here and shows as an underline.
        const StyleValue* decoration = Rule("text-decoration", Type::kNumber);
        const int bits = decoration ? static_cast<int>(decoration->number) : 0;
        if (bits & (kUnderlineDecoration | kOverlineDecoration)) Set(Field::kUnderline, style.underline, true);
        if (bits & kLineThroughDecoration) Set(Field::kStrike, style.strike, true);
        if (bits & kBlinkDecoration) Set(Field::kBlink, style.blink, true);
    }

    /// A state without a colour of its own takes that of the one before.
    void ChooseLinkColors(const StyleParser& sheets, std::span<const HtmlTag> ancestors) {
        // An inherited colour does not count here, since the field is marked only by this tag: a
        // link inside red text still turns blue.
        if (!change.fields.Has(Field::kColor)) Set(Field::kColor, style.color, kLinkBlue);
        ColRGBA color = style.color;
        const auto colorWhen = [&](std::string_view state) {
            tag.linkState = state;
            rules = sheets.FindRules(tag, ancestors, budget);
            if (const StyleValue* rule = Rule("color", Type::kColor)) color = rule->color;
            return color;
        };
        // The braces evaluate from left to right, and each lookup starts from the colour left by
        // the one before. If only the active state has a rule, say red, a blue link gives blue,
        // blue, red, red. Reordering the calls would change what is passed on.
        change.linkColors = {color, colorWhen("visited"), colorWhen("active"), colorWhen("hover")};
    }

    void ApplyLayoutRules() {
        if (const StyleValue* rule = Rule("text-align", Type::kNumber)) {
            Set(Field::kAlignment, style.alignment, static_cast<AlignmentEnum>(static_cast<int>(rule->number)));
        }
        if (const StyleValue* rule = Rule("vertical-align", Type::kNumber)) {
            // The parsed number is offset by kVertAlignmentBase, which must come off before the
            // cast to the enum.
            const int place = static_cast<int>(rule->number) - kVertAlignmentBase;
            Set(Field::kVertAlignment, style.vertAlignment, static_cast<VertAlignmentEnum>(place));
        }
        if (const StyleValue* rule = Rule("white-space", Type::kSymbol)) {
            const std::string& mode = rule->text;
            // The three flags per mode: "pre" gives false, true, true; "pre-wrap" gives true,
            // true, true; "pre-line" gives true, true, false; "nowrap" gives false, false, false;
            // "normal" gives true, false, false.
            Set(Field::kWhitespace, style.whitespace,
                WhitespaceMode{mode != "nowrap" && mode != "pre", mode.starts_with("pre"),
                               mode == "pre" || mode == "pre-wrap"});
        }

        const auto reference = static_cast<float>(change.fields.Has(Field::kSize) ? style.size : kDefaultFontSize);
        const std::pair<std::string_view, int*> lengths[] = {
            {"text-indent", &style.margins.indent},
            {"margin-left", &style.margins.left},
            {"margin-right", &style.margins.right},
            {"height", &style.height},
            {"width", &style.width},
        };
        // A rule whose type LengthToPixels does not know sets the length to 0 instead of leaving
        // the earlier value.
        for (const auto& [property, length] : lengths) {
            if (const StyleValue* rule = rules.Find(property)) *length = LengthToPixels(*rule, reference);
        }
    }

    // One part is enough to mark the whole shadow or outline as changed. The parts that no rule
    // gives keep the blank values from the constructor, so they never mix with an inherited
    // effect.
    void ApplyEffectRules() {
        const auto number = [&](std::string_view property, Field field, auto& member) {
            if (const StyleValue* rule = rules.Find(property)) Set(field, member, rule->number);
        };
        const auto color = [&](std::string_view property, Field field, ColRGBA& member) {
            if (const StyleValue* rule = Rule(property, Type::kColor)) Set(field, member, rule->color);
        };
        number("text-shadow-x", Field::kShadow, style.shadow.x);
        number("text-shadow-y", Field::kShadow, style.shadow.y);
        number("text-shadow-blur", Field::kShadow, style.shadow.blur);
        color("text-shadow-color", Field::kShadow, style.shadow.color);
        number("-qx-text-outline-width", Field::kOutline, style.outline.width);
        color("-qx-text-outline-color", Field::kOutline, style.outline.color);
        number("-qx-text-outline-style", Field::kOutline, style.outline.style);
        number("line-height", Field::kLineHeight, style.lineHeight);
    }

    HtmlTag& tag;
    const HtmlStyleRecord& around;
    StyleChange change;
    // Refers into this object's own `change`, so it stays declared after it, and a TagStyler must
    // not be copied: the copy would write into the first object's change.
    HtmlStyleRecord& style = change.style;
    MatchBudget& budget;
    ElementStyle rules;
};

}  // namespace

StyleChange ComputeTagStyle(HtmlTag& tag, std::span<const HtmlTag> ancestors, const HtmlStyleRecord& around,
                            StyleParser& sheets, std::string_view basePath, MatchBudget& budget) {
    TagStyler styler(tag, around, budget);
    styler.ApplyOwnEffect();
    styler.ApplyAttributes();

    // Remembers where the shared sheets ended, so that the inline rules can be dropped again and
    // do not reach other tags. They must stay until ApplyRules returns, because link colours look
    // the rules up several times.
    const size_t origin = sheets.NewestOrigin();
    if (const auto inlineStyle = tag.Find(Keyword::kStyle)) sheets.ParseInlineStyle(*inlineStyle, basePath);
    styler.ApplyRules(sheets, ancestors);
    sheets.DiscardRulesAfter(origin);
    return styler.Take();
}

}  // namespace orvak
