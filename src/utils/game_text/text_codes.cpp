/*
 * Turns coded text into plain text or back into program source. Both ways take the text apart
 * alike: ConsumePlainText up to the next mark, then ConsumeCode for the pair. WithoutTextCodes
 * keeps the plain parts. SourceWriter escapes them and spells the codes from kSpellings, and it
 * remembers open styles and colours because the spelling of a closing macro depends on what came
 * before.
 */
#include "utils/game_text/text_codes.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "utils/containers/flags.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using enum TextCode;

/// Which side of a macro needs a space to part it from the text that it governs.
enum class Space { kNone, kBefore, kAfter };

struct MacroSpelling {
    TextCode code;
    std::string_view word;
    Space space = Space::kNone;
};

// \font, \color and \link have two rows each, as their start and end are separate codes spelled
// alike. The search goes by code and so tells them apart.
constexpr MacroSpelling kSpellings[] = {
    {kIndefiniteArticle, "a", Space::kAfter},
    {kUpperIndefiniteArticle, "A", Space::kAfter},
    {kDefiniteArticle, "the", Space::kAfter},
    {kUpperDefiniteArticle, "The", Space::kAfter},
    {kSubject, "he"},
    {kUpperSubject, "He"},
    {kDeterminer, "his"},
    {kUpperDeterminer, "His"},
    {kPossessive, "hers"},
    {kUpperPossessive, "Hers"},
    {kObject, "him"},
    {kReflexive, "himself"},
    {kContinueLine, "..."},
    {kLineBreak, "n"},
    {kPluralSuffix, "s"},
    {kProper, "proper", Space::kAfter},
    {kImproper, "improper", Space::kAfter},
    {kBold, "bold", Space::kAfter},
    {kItalic, "italic", Space::kAfter},
    {kUnderline, "underline", Space::kAfter},
    {kOverstrike, "strike", Space::kAfter},
    {kFont, "font"},
    {kColor, "color"},
    {kFontEnd, "font", Space::kBefore},
    {kColorEnd, "color", Space::kBefore},
    {kRed, "red", Space::kAfter},
    {kGreen, "green", Space::kAfter},
    {kBlue, "blue", Space::kAfter},
    {kBlack, "black", Space::kAfter},
    {kWhite, "white", Space::kAfter},
    {kYellow, "yellow", Space::kAfter},
    {kCyan, "cyan", Space::kAfter},
    {kMagenta, "magenta", Space::kAfter},
    {kBeep, "beep", Space::kAfter},
    {kLink, "link"},
    {kLinkEnd, "link", Space::kBefore},
    {kRefExpression, "ref"},
    {kIconExpression, "icon"},
    {kLowerRomanExpression, "roman"},
    {kUpperRomanExpression, "Roman"},
};

const MacroSpelling* FindSpelling(TextCode code) {
    const auto* spelling = std::ranges::find(kSpellings, code, &MacroSpelling::code);
    return spelling == std::end(kSpellings) ? nullptr : spelling;
}

/// Takes the plain text before the next code off the front.
std::string_view ConsumePlainText(std::string_view& text) {
    return ConsumeUntil(text, {&kTextCodeMark, 1});
}

TextCode ConsumeCode(std::string_view& text) {
    const TextCode code = TextCodeAt(text, 0);
    // A mark that ends the text has no code byte, and after the last plain part nothing is left at
    // all. Both read as kEnd, and taking two bytes regardless would run past the end.
    text.remove_prefix(std::min(kTextCodeLength, text.size()));
    return code;
}

// Its state belongs to one text, so Write works on an rvalue and gives its buffer away at the end.
class SourceWriter {
public:
    SourceWriter(char quote, std::span<const std::string> expressions) : quote(quote), expressions(expressions) {}

    std::string Write(std::string_view text) && {
        TextCode justBefore = kEnd;
        while (!text.empty()) {
            const std::string_view plain = ConsumePlainText(text);
            for (const char c : plain) WritePlain(c);
            const TextCode code = ConsumeCode(text);
            // An article is spelled with the space that ends it; a pronoun needs one before an expression.
            const bool touchesWord = plain.empty() && IsPronounCode(justBefore);
            if (touchesWord && IsExpressionCode(code)) source += ' ';
            WriteCode(code);
            justBefore = code;
        }
        return std::move(source);
    }

private:
    void WritePlain(char c) {
        // Just the quote that would end the literal needs a backslash; between double quotes an
        // apostrophe stays bare. "[" and the backslash are escaped whatever the quote, as they
        // would begin an expression or an escape.
        const bool endsLiteral = (c == '"' || c == '\'') && (quote == '\0' || c == quote);
        if (c == '\t') {
            source += "\\t";
        } else if (c == '\n') {
            source += "\\n";
        } else if (endsLiteral || c == '[' || c == '\\') {
            source += {'\\', c};
        } else {
            source += c;
        }
    }

    void WriteCode(TextCode code) {
        if (code == kEnd) return;
        if (code == kLiteralMark) return AppendTextCode(source, code);
        // This comes before the search because codes 1 to 5 have no spelling and would be reported
        // as unexpected.
        if (IsExpressionCode(code)) return WriteExpression(code);

        const MacroSpelling* spelling = FindSpelling(code);
        // Reached by the bytes 46 to 254, which TextCode does not name. Nothing is written for
        // them.
        if (!spelling) return InternalBugPrinter("Unexpected FMT code %u\n", ToUnderlying(code));
        // A colour is closed by repeating its own word: kRed, "hi" and kColorEnd give \red hi
        // \red. With no named colour open the word is "color".
        if (code == kColorEnd) return WriteMacro(TextCodeMacroWord(std::exchange(openColor, kColor)), Space::kBefore);
        if (code == kColor || IsNamedColorCode(code)) openColor = code;
        // flip changes the bit before it is read. The first kBold sets it and opens the style; the
        // second clears it and closes, with the space moved to the front of the macro.
        const bool closesStyle = IsStyleCode(code) && !openStyles.flip(ToUnderlying(code))[ToUnderlying(code)];
        WriteMacro(spelling->word, closesStyle ? Space::kBefore : spelling->space);
    }

    void WriteExpression(TextCode code) {
        if (const MacroSpelling* spelling = FindSpelling(code)) WriteMacro(spelling->word);
        source += '[';
        // Expressions are used up in order of appearance. When they run out, the brackets stay
        // empty.
        if (expressionsUsed < expressions.size()) source += expressions[expressionsUsed++];
        source += ']';
        // \th follows its expression, while the words of other forms go before it: [n]\th, but
        // \roman[n].
        if (code == kOrdinalExpression) WriteMacro("th");
    }

    void WriteMacro(std::string_view word, Space space = Space::kNone) {
        source += StrCat(space == Space::kBefore ? " \\" : "\\", word, space == Space::kAfter ? " " : "");
    }

    const char quote;
    const std::span<const std::string> expressions;
    size_t expressionsUsed = 0;
    // Indexed by the code itself, 23 to 26, so the lower bits go unused.
    std::bitset<ToUnderlying(kOverstrike) + 1> openStyles;
    TextCode openColor = kColor;
    std::string source;
};

}  // namespace

std::string_view TextCodeMacroWord(TextCode code) {
    const MacroSpelling* spelling = FindSpelling(code);
    return spelling ? spelling->word : std::string_view();
}

std::string WithoutTextCodes(std::string_view text) {
    std::string plain;
    // ConsumeCode also runs after the last plain part, where it finds an empty text and takes
    // nothing. A kLiteralMark pair is dropped like the other codes.
    for (; !text.empty(); ConsumeCode(text)) plain += ConsumePlainText(text);
    return plain;
}

void StripTextCodes(std::string& text) {
    // The search spares a text without codes the copying.
    if (text.find(kTextCodeMark) != std::string::npos) text = WithoutTextCodes(text);
}

void StripTextCodes(QXString& text) {
    if (text.Find(kTextCodeMark) != QXString::kNotFound) text = WithoutTextCodes(text);
}

std::string TextCodesToSource(std::string_view text, char quote, std::span<const std::string> expressions) {
    return SourceWriter(quote, expressions).Write(text);
}

}  // namespace orvak
