/*
 * Reads the backslash macros of program text and writes coded text. Parse copies plain stretches
 * and hands what follows a backslash to ReadEscape, which tries macros, plain escapes and
 * hexadecimal code points in turn; a handler from kMacros appends codes to `out`. The meaning of a
 * macro can depend on earlier ones, so open styles, colour and link, and pending articles and
 * forms, are kept through the whole text. A mistake in an escape sets `error`, replacing an
 * earlier one, and parsing goes on. A stray bracket or lack of memory yields no text.
 */
#include "utils/game_text/text_macros.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <new>
#include <utility>

#include "utils/containers/flags.h"
#include "utils/game_text/text_codes.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"

namespace orvak {
namespace {

using enum TextCode;
constexpr size_t npos = std::string_view::npos;

constexpr std::string_view kOutOfMemory = "Out of memory parsing text!";

/// The escapes that stand for plain text wherever they occur, by the byte after the backslash.
constexpr std::pair<char, std::string_view> kPlainEscapes[] = {
    {'"', "\""},   {'\'', "'"},   {'[', "["},  {']', "]"},  {'\\', "\\"}, {'&', "&amp;"},
    {'<', "&lt;"}, {'>', "&gt;"}, {'n', "\n"}, {'t', "\t"}, {' ', ""},
};

/// The ways of showing an expression that a macro can ask for, in the order in which they are used up.
constexpr std::array kExpressionForms = {kRefExpression, kIconExpression, kLowerRomanExpression, kUpperRomanExpression};

/// Whether what follows `text` begins a sentence, looking back over blanks, line breaks, quotes and HTML tags.
bool EndsBetweenSentences(std::string_view text) {
    // find_last_not_of reads this as a C string, so the NUL must stay last. The mark and the byte
    // of kLineBreak are listed singly, which lets the pair be passed over.
    static constexpr char kPassedOver[] = {' ', '\t', '\n', '"', '\'', kTextCodeMark, static_cast<char>(kLineBreak),
                                           '\0'};
    while (true) {
        const size_t last = text.find_last_not_of(kPassedOver);
        // A text that is empty or holds nothing but passed-over characters counts as the start of
        // a sentence.
        if (last == npos) return true;
        const size_t tagStart = text[last] == '>' ? text.rfind('<', last) : npos;
        if (tagStart == npos) return std::string_view(".!?").find(text[last]) != npos;
        // In "Done. <b>" the first turn finds ">" and cuts the text to "Done. "; the second finds
        // the full stop and gives true. Each cut shortens the text, so the loop ends.
        text = text.substr(0, tagStart);
    }
}

// Holds the state of one parse. `rest` is a view, so the source must outlive the parser.
class MacroParser {
public:
    explicit MacroParser(std::string_view source) : rest(source) {}

    ParsedTextMacros Parse(EmbeddedExpressions expressions) &&;

private:
    enum class Argument { kAbsent, kPresent, kEmpty, kUnclosed };

    // `apply` runs after the word has been taken off `rest`, so a handler finds its argument at
    // the front.
    struct Macro {
        std::string_view word;
        void (MacroParser::*apply)(TextCode);
        TextCode code = kEnd;
    };
    static const Macro kMacros[];

    void ReadEscape();
    bool ReadMacro();
    bool ReadPlainEscape();
    bool ReadCodePoint();
    Argument ReadArgument();
    void ReportUndefined(std::string_view escape) {
        error = StrCat("undefined text macro or escape sequence: \\", escape);
    }

    void WriteExpression();
    TextCode TakeExpressionCode();

    void Write(TextCode code) { AppendTextCode(out, code); }
    /// The space that parts a macro from the text that it governs is no part of that text.
    void WriteOpening(TextCode code);
    void WriteClosing(TextCode code);
    bool EndsWithCode(TextCode code) const;

    // What the macros do.
    void Article(TextCode code);
    void Pronoun(TextCode code);
    void AmbiguousPronoun(TextCode) { error = "\\her is ambiguous; use \\his or \\him instead"; }
    void Properness(TextCode code);
    void Ordinal(TextCode code);
    // A count and not a flag: several forms may wait at once, each for one later "[]".
    void ExpressionForm(TextCode code) { ++PendingCount(code); }
    void Style(TextCode code);
    void NamedColor(TextCode code);
    void RgbColor(TextCode code);
    void Font(TextCode code);
    void Link(TextCode code);

    // This relies on the four forms having consecutive codes, 42 to 45: kUpperRomanExpression
    // lands at index 3.
    int& PendingCount(TextCode form) { return pendingForms[ToUnderlying(form) - ToUnderlying(kRefExpression)]; }

    std::string_view rest;
    std::string out;
    // The last mistake found; empty when there was none.
    std::string error;

    // Empty when no colour is open. kColor stands for one given by its numbers.
    std::optional<TextCode> openColor;
    std::bitset<ToUnderlying(kOverstrike) + 1> openStyles;
    bool linkOpen = false;
    bool articlePending = false;
    std::array<int, kExpressionForms.size()> pendingForms{};
    bool expressionSeen = false;
};

// Articles hold their space as part of the word, so "\the cat" has an article and "\then" does
// not. The order of the rows does not matter, because MatchMacroWord accepts whole words and no
// text fits two of them.
const MacroParser::Macro MacroParser::kMacros[] = {
    {"an ", &MacroParser::Article, kIndefiniteArticle},
    {"a ", &MacroParser::Article, kIndefiniteArticle},
    {"An ", &MacroParser::Article, kUpperIndefiniteArticle},
    {"A ", &MacroParser::Article, kUpperIndefiniteArticle},
    {"the ", &MacroParser::Article, kDefiniteArticle},
    {"The ", &MacroParser::Article, kUpperDefiniteArticle},
    {"he", &MacroParser::Pronoun, kSubject},
    {"she", &MacroParser::Pronoun, kSubject},
    {"He", &MacroParser::Pronoun, kUpperSubject},
    {"She", &MacroParser::Pronoun, kUpperSubject},
    {"his", &MacroParser::Pronoun, kDeterminer},
    {"His", &MacroParser::Pronoun, kUpperDeterminer},
    {"hers", &MacroParser::Pronoun, kPossessive},
    {"Hers", &MacroParser::Pronoun, kUpperPossessive},
    {"him", &MacroParser::Pronoun, kObject},
    {"himself", &MacroParser::Pronoun, kReflexive},
    {"herself", &MacroParser::Pronoun, kReflexive},
    {"s", &MacroParser::Pronoun, kPluralSuffix},
    {"her", &MacroParser::AmbiguousPronoun},
    {"Her", &MacroParser::AmbiguousPronoun},
    {"proper", &MacroParser::Properness, kProper},
    {"improper", &MacroParser::Properness, kImproper},
    {"th", &MacroParser::Ordinal, kOrdinalExpression},
    {"ref", &MacroParser::ExpressionForm, kRefExpression},
    {"icon", &MacroParser::ExpressionForm, kIconExpression},
    {"roman", &MacroParser::ExpressionForm, kLowerRomanExpression},
    {"Roman", &MacroParser::ExpressionForm, kUpperRomanExpression},
    {"bold", &MacroParser::Style, kBold},
    {"b", &MacroParser::Style, kBold},
    {"italic", &MacroParser::Style, kItalic},
    {"i", &MacroParser::Style, kItalic},
    {"underline", &MacroParser::Style, kUnderline},
    {"u", &MacroParser::Style, kUnderline},
    {"overstrike", &MacroParser::Style, kOverstrike},
    {"o", &MacroParser::Style, kOverstrike},
    {"red", &MacroParser::NamedColor, kRed},
    {"green", &MacroParser::NamedColor, kGreen},
    {"blue", &MacroParser::NamedColor, kBlue},
    {"black", &MacroParser::NamedColor, kBlack},
    {"white", &MacroParser::NamedColor, kWhite},
    {"yellow", &MacroParser::NamedColor, kYellow},
    {"cyan", &MacroParser::NamedColor, kCyan},
    {"magenta", &MacroParser::NamedColor, kMagenta},
    {"color", &MacroParser::RgbColor, kColor},
    {"c", &MacroParser::RgbColor, kColor},
    {"font", &MacroParser::Font, kFont},
    {"f", &MacroParser::Font, kFont},
    {"link", &MacroParser::Link, kLink},
    {"l", &MacroParser::Link, kLink},
    {"beep", &MacroParser::WriteOpening, kBeep},
    {"...", &MacroParser::Write, kContinueLine},
};

ParsedTextMacros MacroParser::Parse(EmbeddedExpressions expressions) && {
    // Where expressions are not allowed, "[" is no special character and passes as plain text.
    const std::string_view specials = expressions == EmbeddedExpressions::kAllowed ? "\\[" : "\\";
    try {
        for (out += ConsumeUntil(rest, specials); !rest.empty(); out += ConsumeUntil(rest, specials)) {
            if (ConsumePrefix(rest, "\\")) {
                ReadEscape();
            } else if (ConsumePrefix(rest, "[]")) {
                WriteExpression();
            } else {
                // `text` stays unset here, by which ApplyTextMacros knows to leave its string
                // alone.
                return {.error = "'[' should be escaped (\\[) or followed by ']'"};
            }
        }
    } catch (const std::bad_alloc&) {
        // Like the lone bracket, this ends the parse: half a coded text is no text.
        return {.error = std::string(kOutOfMemory)};
    }
    // Text and error can come back together: after a bad macro the rest was still parsed.
    return {std::move(out), std::move(error)};
}

void MacroParser::ReadEscape() {
    // Macros must come first, because some begin with the letter of a plain escape: "\the cat" has
    // an article, while "\table" is a tab and "able".
    if (ReadMacro() || ReadPlainEscape() || ReadCodePoint()) return;
    ReportUndefined(rest.substr(0, rest.find(' ')));
    // Nothing was taken off `rest`, so the letters of the unknown escape follow this backslash as
    // plain text.
    out += '\\';
}

bool MacroParser::ReadMacro() {
    for (const Macro& macro : kMacros) {
        if (!MatchMacroWord(rest, macro.word)) continue;
        (this->*macro.apply)(macro.code);
        return true;
    }
    return false;
}

bool MacroParser::ReadPlainEscape() {
    for (const auto& [letter, text] : kPlainEscapes) {
        if (!ConsumePrefix(rest, {&letter, 1})) continue;
        // "&", "<" and ">" come out as HTML entities, to be shown and not read as markup. A
        // backslash before a blank yields nothing, and the blank goes too.
        out += text;
        return true;
    }
    return false;
}

bool MacroParser::ReadCodePoint() {
    const size_t kind = std::string_view("xuU").find(CharAt(rest, 0));
    if (kind == npos) return false;
    // The position in "xuU" gives the number of digits: 2 for x, 4 for u and 6 for U.
    const size_t digitCount = 2 * (kind + 1);
    const ParsedNumber number = ParseHexDigits(rest.substr(1), digitCount);
    // Without a digit nothing has been taken yet, and ReadEscape reports the escape and keeps its
    // backslash.
    if (!number) return false;

    const std::string_view escape = rest.substr(0, 1 + number.length);
    rest.remove_prefix(escape.size());
    // By now the escape is off `rest`, so a short one such as "\x4" is reported and leaves nothing
    // in the text, unlike one without digits.
    if (number.length < digitCount || number.value == 0 || number.value > kMaxCodePoint) {
        ReportUndefined(escape);
    } else {
        AppendUtf8Char(out, number.value);
    }
    return true;
}

/// An argument stays in the text for the printer to read, unless it is empty.
MacroParser::Argument MacroParser::ReadArgument() {
    if (!rest.starts_with('(')) return Argument::kAbsent;
    // An empty argument is taken off here, since it means the end of a font or colour and has
    // nothing for the printer.
    if (ConsumePrefix(rest, "()")) return Argument::kEmpty;
    if (rest.find(')') != npos) return Argument::kPresent;
    error = "missing end parenthesis";
    return Argument::kUnclosed;
}

void MacroParser::WriteExpression() {
    Write(TakeExpressionCode());
    expressionSeen = true;
}

TextCode MacroParser::TakeExpressionCode() {
    // An article goes before the pending forms, which then wait for the next expression.
    if (std::exchange(articlePending, false)) return kArticleExpression;
    // Forms are used in the order of kExpressionForms, not of the source: in "\roman\ref[][]" the
    // first expression becomes the ref and the second the roman one.
    for (const TextCode form : kExpressionForms) {
        if (PendingCount(form) == 0) continue;
        --PendingCount(form);
        return form;
    }
    return EndsBetweenSentences(out) ? kSentenceExpression : kExpression;
}

void MacroParser::WriteOpening(TextCode code) {
    Write(code);
    // One space goes; a second one belongs to the text.
    ConsumePrefix(rest, " ");
}

// Drops the space that parts a closing macro from the text before it. If the code byte of green
// were taken for that space, a lone mark would be left and would read the next byte as its code.
void MacroParser::WriteClosing(TextCode code) {
    // The code byte of green has the value of a space.
    if (out.ends_with(' ') && !EndsWithCode(kGreen)) out.pop_back();
    Write(code);
}

bool MacroParser::EndsWithCode(TextCode code) const {
    // The size is tested first, as the subtraction would wrap round on a shorter text.
    return out.size() >= kTextCodeLength &&
           StartsWithTextCode(std::string_view(out).substr(out.size() - kTextCodeLength), code);
}

void MacroParser::Article(TextCode code) {
    Write(code);
    // The space after the article was part of the macro's word, so "[]" can follow directly.
    // TakeExpressionCode clears the flag.
    articlePending = true;
}

void MacroParser::Pronoun(TextCode code) {
    // The code is written even after this error.
    if (!expressionSeen) error = StrCat("macro \\", TextCodeMacroWord(code), " requires preceding expression");
    Write(code);
}

void MacroParser::Properness(TextCode code) {
    if (!out.empty()) error = StrCat("\\", TextCodeMacroWord(code), " must be at beginning of word");
    WriteOpening(code);
}

void MacroParser::Ordinal(TextCode code) {
    if (EndsWithCode(kExpression) || EndsWithCode(kSentenceExpression)) {
        // Rewrites the code byte already in `out`, so "[]\th" yields the single code
        // kOrdinalExpression. Expressions that took an article or a form have other codes and end
        // in the error.
        out.back() = static_cast<char>(code);
    } else {
        error = "\\th must follow a substituted expression";
    }
}

void MacroParser::Style(TextCode code) {
    // flip changes the bit before it is read, so a set bit means that this macro opened the style.
    // "\b" and "\bold" share a code and close each other.
    if (openStyles.flip(ToUnderlying(code))[ToUnderlying(code)]) return WriteOpening(code);
    WriteClosing(code);
}

void MacroParser::NamedColor(TextCode code) {
    // With no colour open this opens one, a different colour switches to the new one, and the same
    // one again ends it. In "\red a \blue b \blue" the last macro writes kColorEnd and does not go
    // back to red.
    const std::optional<TextCode> previous = std::exchange(openColor, code);
    if (!previous) return WriteOpening(code);
    if (previous != code) return WriteClosing(code);
    WriteClosing(kColorEnd);
    openColor.reset();
}

void MacroParser::RgbColor(TextCode code) {
    const Argument argument = ReadArgument();
    if (argument == Argument::kUnclosed) return;
    // At the end of a text the argument may still come from the next one.
    if (argument == Argument::kPresent || (!openColor && rest.empty())) {
        // A new colour replaces an open one without a kColorEnd between them. The argument stays
        // in `rest` and is copied as plain text.
        Write(code);
        openColor = code;
    } else if (openColor) {
        // A bare "\color" or "\color()" ends whichever colour is open, a named one too.
        WriteClosing(kColorEnd);
        openColor.reset();
    } else {
        error = R"text(expected rgb values (example: "\color(255,0,10)"))text";
    }
}

void MacroParser::Font(TextCode code) {
    // This is taken before ReadArgument, which removes "()" and would make "\font()" look like a
    // bare macro that is the whole text.
    const bool wholeText = out.empty() && rest.empty();
    const Argument argument = ReadArgument();
    if (argument == Argument::kPresent || wholeText) return Write(code);
    // No open font is remembered, so a \font without a face writes kFontEnd whether or not one
    // began.
    if (argument != Argument::kUnclosed) WriteClosing(kFontEnd);
}

void MacroParser::Link(TextCode code) {
    // Links alternate: the second \link closes, even if an address follows it.
    if (std::exchange(linkOpen, !linkOpen)) return WriteClosing(kLinkEnd);
    const bool hasAddress = rest.starts_with('(') && rest.find(')') != npos;
    // A missing address is an error unless the text ends here, where it may still come from the
    // next one. The link counts as open in either case.
    if (!hasAddress && !rest.empty()) error = R"text(expected link address (example: "\link(orvak://wendax)"))text";
    Write(code);
}

}  // namespace

ParsedTextMacros ParseTextMacros(std::string_view source, EmbeddedExpressions expressions) {
    if (DetectEncoding(source, TextCodes::kAllowed) != TextEncoding::kAnsi)
        return MacroParser(source).Parse(expressions);
    // The parser just views its source, so converting and parsing share one expression, which
    // keeps the converted text alive until Parse returns.
    return MacroParser(Ansi2Utf8(source, TextCodes::kAllowed)).Parse(expressions);
}

std::string ApplyTextMacros(std::string& text, EmbeddedExpressions expressions) {
    ParsedTextMacros parsed = ParseTextMacros(text, expressions);
    // A text that came with an error is still stored; the string stays as it was when parsing gave
    // none.
    if (parsed.text) text = std::move(*parsed.text);
    return std::move(parsed.error);
}

bool MatchMacroWord(std::string_view& text, std::string_view word) {
    const char next = CharAt(text, word.size());
    // "her" does not match "hers", because an "s" follows, while "his" matches "his[]", because
    // "[" is punctuation. A word that ends with a space brings its own end, so what follows it
    // does not count. `text` is changed on a match and not otherwise.
    const bool whole = word.ends_with(' ') || next == '\0' || IsAsciiSpace(next) || IsAsciiPunct(next);
    return whole && ConsumePrefix(text, word);
}

}  // namespace orvak
