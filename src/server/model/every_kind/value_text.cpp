/*
 * Writes values as text for players and scripts. AppendFormattedText copies the plain stretches of
 * a compiled text and hands each embedded code to a TextExpander, which uses up the arguments from
 * left to right. The expander remembers the last subject and the last number, because pronouns and
 * plural endings refer back to them; the order of the codes therefore decides the result.
 * References are written separately, as a number made of tag and id or, in older worlds, as the
 * object's tag.
 */
#include "server/model/values/value_text.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "server/model/appearances/appearance_lookup.h"
#include "server/model/objects/tags.h"
#include "server/model/tables/small_records.h"
#include "server/model/values/strings.h"
#include "utils/game_text/grammar.h"
#include "utils/game_text/text_codes.h"
#include "utils/numbers/conversions.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"

namespace orvak::server {
namespace {

uint32_t RefNumber(Value value) {
    constexpr int kTagShift = 24;
    // The tag takes the top byte and the id the 24 bits below it: tag byte 2 with id 5 gives
    // 0x2000005.
    return (uint32_t{TagToByte(value.tag)} << kTagShift) + value.datum;
}

void AppendNumber(std::string& out, float number) {
    constexpr float kLargestExact = 0x1p24f;
    // The negated comparison also catches NaN, and the range is tested before the cast, which is
    // undefined for a float that doesn't fit. 5.0 passes both tests and is written "5"; 2.5
    // becomes 2 in the cast, differs, and takes the general form.
    if (!(std::fabs(number) <= kLargestExact) || number != static_cast<float>(static_cast<int32_t>(number))) {
        out += GeneralNumberText(number);
        return;
    }
    // Twelve characters are enough: the longest number that gets here, -16777216, takes nine.
    char digits[12];
    out.append(digits, std::to_chars(digits, std::end(digits), static_cast<int32_t>(number)).ptr);
}

std::string IconHtml(Value value) {
    const RootedValue shown(value);
    StringEditor html;
    html << "<IMG CLASS=icon SRC=";
    html.AddRef(RefNumber(MakeRefValue(IconOfValue(value), ValueTag::kResource)));

    // The appearance is held while its icon state is read. A bare resource has no appearance, so
    // the null id stands in and no state is written.
    const OwnedValue held(
        MakeAppearanceValue(value.Is(ValueTag::kResource) ? kNoId : GetValueAppearanceId(shown.Get())));
    const Appearance* appearance = GetAppearance(IdIfType(held.Get(), ValueTag::kAppearance));
    if (appearance && !StringText(appearance->iconState).empty()) {
        html << " ICONSTATE='";
        html.AddHtmlEncoded(StringText(appearance->iconState), HtmlOption::kEncodeQuotes) << "'";
    }
    return (html << '>').DetachStr();
}

/// In the order of their codes.
constexpr const char* (*kPronouns[])(Gender) = {
    PronounSubject,    PronounUpperSubject,    PronounDeterminer, PronounUpperDeterminer,
    PronounPossessive, PronounUpperPossessive, PronounObject,     PronounReflexive,
};

/// Expands the codes of one text. A code that needs an argument writes nothing when none is left.
class TextExpander {
public:
    TextExpander(std::string& out, std::span<const Value> args) : out(out), args(args) {}

    void Expand(TextCode code) {
        if (IsExpressionCode(code)) {
            // Reading the argument moves on to the next one.
            if (next < args.size()) AppendExpression(code, args[next++]);
        } else if (IsArticleCode(code)) {
            // The argument is only looked at, not used up, so the expression code that follows
            // writes the name of the same value.
            if (next < args.size()) AppendArticle(code, args[next]);
        } else if (IsPronounCode(code)) {
            AppendPronoun(code);
        } else if (code == TextCode::kLineBreak) {
            out += '\n';
        } else if (code == TextCode::kPluralSuffix) {
            // Any number but exactly 1 takes the ending, including 0 and 1.5. With no number
            // written yet, `lastNumber` is 0 and the "s" is added.
            if (lastNumber != 1) out += 's';
        } else {
            AppendTextCode(out, code);
        }
    }

private:
    void AppendExpression(TextCode code, Value value) {
        switch (code) {
            case TextCode::kExpression: return AppendWithArticle(value, LowerDefiniteArticle);
            case TextCode::kSentenceExpression: return AppendWithArticle(value, UpperDefiniteArticle);
            // Writes the bare name, since the article has a code of its own, but still makes the
            // value the one that later pronouns refer to.
            case TextCode::kArticleExpression: subject = value; return AppendName(value);
            case TextCode::kOrdinalExpression: out += OrdinalText(FloatToInt32Clamped(ValueToFloat(value))); return;
            case TextCode::kRefExpression: out += ValueRefText(value); return;
            case TextCode::kIconExpression: out += IconHtml(value); return;
            case TextCode::kLowerRomanExpression: return AppendRoman(value, &StringEditor::AddLowerRoman);
            case TextCode::kUpperRomanExpression: return AppendRoman(value, &StringEditor::AddUpperRoman);
            default: return AppendName(value);
        }
    }

    void AppendWithArticle(Value value, const char* (*article)(std::string_view name)) {
        // The number is stored in the same step, for a plural ending later in the text: 1 is
        // followed by "apple", 2 by "apples".
        if (value.IsNumber()) return AppendNumber(out, lastNumber = value.AsNumber());
        // Other values are written without an article and leave the subject as it was, so a piece
        // of text between a mob and a pronoun doesn't disturb the pronoun.
        if (!IsAtomTag(value.tag) && !value.Is(ValueTag::kClient)) return AppendName(value);
        subject = value;
        const std::string name = ValueNameText(value);
        out.append(article(name)).append(name);
    }

    void AppendName(Value value) {
        if (value.IsString()) {
            out += StringText(value.datum);
        } else {
            out += ValueNameText(value);
        }
    }

    void AppendRoman(Value value, StringEditor& (StringEditor::*add)(int32_t)) {
        const int32_t number = FloatToInt32Clamped(ValueToFloat(value));
        // The clamped whole number is kept rather than the original, so that a plural ending
        // agrees with the numeral on show.
        lastNumber = static_cast<float>(number);
        StringEditor numeral;
        out += (numeral.*add)(number).View();
    }

    void AppendArticle(TextCode code, Value value) {
        const std::string name = ValueNameText(value);
        switch (code) {
            case TextCode::kIndefiniteArticle: out += LowerIndefiniteArticle(name, GetValueGender(value)); return;
            case TextCode::kUpperIndefiniteArticle: out += UpperIndefiniteArticle(name, GetValueGender(value)); return;
            case TextCode::kDefiniteArticle: out += LowerDefiniteArticle(name); return;
            default: out += UpperDefiniteArticle(name); return;
        }
    }

    void AppendPronoun(TextCode code) {
        if (subject.IsNull()) return;
        // The code's distance from kSubject is the index, so the table must have an entry for each
        // pronoun code, in the same order.
        out += kPronouns[ToUnderlying(code) - ToUnderlying(TextCode::kSubject)](GetValueGender(subject));
    }

    std::string& out;
    std::span<const Value> args;
    size_t next = 0;
    Value subject;  ///< Whom the pronouns stand for.
    float lastNumber = 0;
};

}  // namespace

void AppendFormattedText(std::string& out, std::string_view text, std::span<const Value> args) {
    TextExpander expander(out, args);
    // A mark in the very last position has no code after it; the loop ends there and the mark is
    // copied as plain text.
    for (size_t mark; (mark = text.find(kTextCodeMark)) != text.npos && mark + 1 < text.size();) {
        out += text.substr(0, mark);
        expander.Expand(TextCodeAt(text, mark));
        // Drops the copied stretch together with the mark and its code, two characters. `text` is
        // just a view, so the compiled text stays as it is.
        text.remove_prefix(mark + 2);
    }
    out += text;
}

std::string FormatTextWithValues(std::string_view compiledText, std::span<const Value> args) {
    std::string text;
    AppendFormattedText(text, compiledText, args);
    return text;
}

std::string FormatOneValue(Value value) {
    std::string text;
    // Treated as a text made of a single expression, so an atom or a client comes with its
    // definite article and a number in its short form.
    TextExpander(text, {&value, 1}).Expand(TextCode::kExpression);
    return text;
}

StringId ValueDisplayStringId(Value value) {
    // Text keeps its own id and nothing new is interned.
    return value.IsString() ? value.datum : InternString(FormatOneValue(value));
}

std::string ValueDisplayText(Value value) {
    return FormatOneValue(value);
}

std::string ValueRefText(Value value) {
    constexpr uint32_t kVersionWithoutTagRefs = 512;
    if (InternalData* icon = GetInternalData<InternalData>(value, InternalKind::kIcon)) {
        // An icon object is first stored as a resource, and the reference then names that
        // resource, not the object.
        value = MakeRefValue(icon->StoreAsResource(), ValueTag::kResource);
    }
    if (WorldVersion() < kVersionWithoutTagRefs) {
        const std::string_view tag = StringText(IdIfType(GetObjectTag(value), ValueTag::kString));
        // A tag that contains a bracket, a newline or a tab would make the bracketed form
        // ambiguous, so the numeric reference is used instead. A tag of "door" gives "[door]".
        if (!tag.empty() && tag.find_first_of("[]\n\t") == tag.npos) return "[" + std::string(tag) + "]";
    }
    return StringEditor().AddRef(RefNumber(value)).DetachStr();
}

}  // namespace orvak::server
