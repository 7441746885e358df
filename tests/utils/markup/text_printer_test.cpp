/*
 * Feeds markup to a QXTextPrinter and compares the calls it makes with strings. RecordingPrinter
 * appends those calls to one record, so text and style changes are checked in the order they
 * happen, with an error's message last. Tests that need a clean state make a new printer, while
 * those about what carries over from one text to the next go on with the same one. Limits on
 * depth, bytes and matching work are met with markup sized to reach them. The last test turns to
 * TextMovie and its cache, which play a text character by character.
 */
#include "utils/markup/text_printer.h"

#include <gmock/gmock.h>

#include <random>

#include "utils/markup/color_text.h"
#include "utils/markup/html_parser.h"
#include "utils/markup/text_movie.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak {
namespace {

using testing::ElementsAre;

/// Writes down the text, and each other call in square brackets.
class RecordingPrinter : public QXTextPrinter {
public:
    // Clears the record but nothing of the parser's state, so printing again on one object shows
    // what a text leaves behind.
    std::string Print(std::string_view text) {
        record.clear();
        PrintText(text);
        // The output made before an error stays in the result: "a<b" gives "a !Unterminated tag.".
        return GetError() ? StrCat(record, " !", GetError()->message) : record;
    }

private:
    void Note(std::string_view call) { record += StrCat("[", call, "]"); }

    void Puts(std::string_view text) override { record += text; }
    void HLine() override { Note("hr"); }
    void SetBold(bool on) override { Note(on ? "b" : "/b"); }
    void SetItalic(bool on) override { Note(on ? "i" : "/i"); }
    void SetUnderline(bool on) override { Note(on ? "u" : "/u"); }
    void SetFont(std::string_view family) override { Note(family); }
    void ResetFont(std::string_view) override { Note("/font"); }
    void SetSize(int points) override { Note(StrFormat("%dpt", points)); }
    // The size noted is the one returned to, so "[72pt][8pt]a[/72pt]" goes from 72 to 8 points and
    // back to 72.
    void ResetSize(int points) override { Note(StrFormat("/%dpt", points)); }
    void SetColor(ColRGBA color) override { Note(RGBToString(color)); }
    void ResetColor(ColRGBA) override { Note("/color"); }
    void SetCanvasColor(ColRGBA color) override { Note("canvas " + RGBToString(color)); }
    void SetAlignment(AlignmentEnum place) override { Note(StrFormat("align %d", static_cast<int>(place))); }
    void SetMargins(TextMargins m) override { Note(StrFormat("margins %d %d %d", m.indent, m.left, m.right)); }
    void SetTextShadow(TextShadow s) override { Note(StrFormat("shadow %g %g", s.x, s.y)); }
    void SetTextOutline(TextOutline o) override { Note(StrFormat("outline %g %d", o.width, o.style)); }
    void SetLinkStart(std::string_view address, std::string_view, const LinkColors& colors) override {
        Note(StrCat("link ", address, " ", RGBToString(colors.hover)));
    }
    void SetLinkEnd() override { Note("/link"); }
    void PutUrlImage(const InlineImage& image) override {
        Note(StrCat(image.source,
                    StrFormat(" %dx%d %d %d", image.width, image.height, image.directionIndex, image.frame)));
    }
    // An empty answer accepts the file. Any other becomes the parser's error, which is why the
    // lost.png case expects a message and no image call.
    std::string ValidateResourceFile(std::string_view path) override {
        return path == "lost.png" ? "no such file" : "";
    }

    std::string record;
};

TEST(TextPrinter, TurnsMarkupIntoCalls) {
    // Calls stand for changes of the resulting style, not for tags: a B inside a B adds nothing.
    // Lengths are worked out against the 12 point default, so a margin of 2em gives 24 and a font
    // size of 2em gives 24pt. A color part of 50% is 127.5, cut to 127 or 7f. A rule marked
    // !important beats the element's own style attribute, so that U is red and not blue.
    const std::pair<const char*, const char*> cases[] = {
        // White space.
        {"a  b\n  c", "a  b\n  c"},
        // A tab within a line is followed by a space, as a table's cell is.
        {"tab\there\n\tindented", "tab\t here\n\tindented"},
        {"<p>one.\n two 3. x<p>next", "one.  two 3. x\nnext"},
        {"text<p>more</p>", "text\n\nmore\n\n"},
        {"<p><acronym>U.S. a</acronym>", "U.S. a"},
        {"<br>a<br/>b</br>c<hr>", "\na\nb\nc\n\n[hr]"},
        {"<table><tr><td>a<td>b<tr><td>c", "\t a\t b\n\t c"},
        // Styles.
        {"<b>a<b>b</b></i>c</b>d", "[b]abc[/b]d"},
        {"<i><b>a</i>b", "[i][b]a[/b][/i]b"},
        {"<h1 align=right>a</h1>", "[24pt][b][align 2]a[align 0][/b][/12pt]\n\n"},
        {"<font size=7 color='#f00'><big><font size=-9>a", "[#ff0000][48pt][72pt][8pt]a[/72pt][/48pt][/12pt][/color]"},
        {"<xmp><b>&amp;<xmp></xmp></xmp >a", "[monospace]<b>&amp;<xmp></xmp>[/font]a"},
        {"&lt;&#233;&nosuch;& b", "<\xC3\xA9& b"},
        // Codes.
        {"\xFF\x17"
         "a\xFF\x1F"
         "b\xFF\x1C(255,128,0) c",
         "[b]a[#ff0000]b[/color][#ff8000]c[/color][/b]"},
        // Links and images.
        {"see http://a.invalid/x, now",
         "see [#0000ff][link http://a.invalid/x #0000ff]http://a.invalid/x[/link][/color], now"},
        {"<a href='?a=1&amp;b'>irc:x</a>", "[#0000ff][link ?a=1&b #0000ff]irc:x[/link][/color]"},
        {"<img src=a.png width=8 icondir=west iconframe=3>", "[a.png 8x0 3 2]"},
        {"<img src=lost.png>", " !no such file"},
        // Style sheets.
        {"<style>b{color:red;color:blue} p b{font:italic 2em/1 'A',B}</style><p><b>a",
         "[#ff0000][A,B][24pt][i][b]a[/b][/i][/12pt][/font][/color]"},
        {"<style>a:hover{color:rgb(255,50%,0)}</style><a href=x>a", "[#0000ff][link x #ff7f00]a[/link][/color]"},
        {"<style>.n{color:red!important}</style><u class='m N' style='color:blue;margin:1 2em'>a",
         "[#ff0000][u][margins 0 24 24]a[margins 0 0 0][/u][/color]"},
        {"<span style='text-shadow:1px 2px red;-qx-text-outline:2px red sharp square'>a",
         "[shadow 1 2][outline 2 3]a[shadow 0 0][outline 1 0]"},
        {"<span style='-qx-text-outline:2px normal sharp'>a", "[outline 2 0]a[outline 1 0]"},
        {"<style>b{-qx-text-outline:2px ,}</style><b>a", "[b]a[/b] !near ,: invalid style"},
        {"<style>b{font-size:big}</style><b>a", "[b]a[/b] !near big: invalid font size"},
        // Faults.
        {"1 < 2", "1 < 2 !Bad tag."},
        {"a<b", "a !Unterminated tag."},
        {"<b 5>", "<b 5> !Bad attribute."},
        {"<b x='y", " !Unterminated value."},
        {"<!-- a", " !Unterminated comment."},
        {"</style>", " !Unexpected end tag."},
    };
    // A new printer for each case keeps errors and style rules from reaching the next one.
    for (const auto& [text, calls] : cases) EXPECT_EQ(RecordingPrinter().Print(text), calls) << text;
}

TEST(TextPrinter, OnlyAContinuedTextLeavesAnythingBehind) {
    RecordingPrinter printer;
    // No [/b] comes at the end, because the continued text leaves its B open for the next one.
    EXPECT_EQ(printer.Print("<style>i{color:red}</style><b>a<continued>"), "[b]a");
    EXPECT_EQ(printer.Print("<i>b"), "[i]b[/i][/b]");
}

std::string Repeated(std::string_view text, size_t times) {
    std::string repeated;
    for (size_t i = 0; i < times; ++i) repeated += text;
    return repeated;
}

TEST(TextPrinter, AnElementTooDeepToBeOpenedKeepsTheStyleAroundItAndItsEndTagClosesItFirst) {
    // With the BODY that text opens, the elements open are as many as there may be.
    const std::string full = "<u>" + Repeated("<b>", HtmlParser::kMostOpenElements - 2);
    const std::string large = "'" + std::string(HtmlParser::kMostOpenElementBytes / 3, 'x') + "'";
    // An element that is not opened makes no calls, but its text is still printed in the style
    // around it. Its end tag must not close an element that did open, or the bold would end too
    // early.
    const std::pair<std::string, const char*> cases[] = {
        {full + "<i>a</i>b", "[u][b]ab[/b][/u]"},
        {full + "<i><b>a</b></b>b</u>c", "[u][b]ab[/b][/u]c"},
        {full + "<i></u><i>a</i>b", "[u][b][/b][/u][i]a[/i]b"},
        {"<u title=" + large + "><b title=" + large + "><i title=" + large + ">a</i>b", "[u][b]ab[/b][/u]"},
        {full + "<i>a<br><img src=a.png>b<hr>", "[u][b]a\n[a.png 0x0 0 0]b\n\n[hr][/b][/u]"},
    };
    for (const auto& [text, calls] : cases) EXPECT_EQ(RecordingPrinter().Print(text), calls) << text.substr(0, 40);

    RecordingPrinter printer;
    EXPECT_EQ(printer.Print(full + "<i>a<continued>"), "[u][b]a");
    EXPECT_EQ(printer.Print("</i>b"), "b[/b][/u]");
}

TEST(TextPrinter, ElementsTakeNoRulesOnceFindingThemHasCostWhatATextMay) {
    // Gives each declaration a property name of its own, a0, a1 and so on, so that none replaces
    // an earlier one and the list to compare with keeps growing.
    const auto declarations = [](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += "a" + std::to_string(i) + ":1;";
        return text;
    };
    const std::string italicRed = "<style>i{color:red}</style>";
    const size_t rules = 1000;
    // Each case uses up the allowance in another way. The first tries 1000 rules on
    // kMatchStepsPerText / 1000 elements, which is the whole allowance. The second weighs 4096
    // declarations against those before, 4096 * 4095 / 2 = 8,386,560 pairs. The third compares
    // 1024 classes with 3000 selectors, 3,072,000 pairs.
    const std::pair<std::string, const char*> cases[] = {
        // Many rules, each tried for many elements.
        {"<style>" + Repeated("span{}", rules) + "</style>" +
             Repeated("<span></span>", HtmlParser::kMatchStepsPerText / rules) + italicRed + "<i>a",
         "[i]a[/i]"},
        // Many declarations for one element, each weighed against those before.
        {"<style>i{" + declarations(4 * 1024) + "color:red}</style><i>a", "[i]a[/i]"},
        // An element of many classes, compared with many selectors of a class.
        {"<style>" + Repeated(".x{}", 3 * rules) + "</style><b class='" + Repeated("c ", 1024) + "'>" + italicRed +
             "<i>a",
         "[b][i]a[/i][/b]"},
        // Many sheets, each looked through for the body after each of them.
        {Repeated("<style></style>", 3 * 1024) + italicRed + "<i>a", "[i]a[/i]"},
    };
    for (const auto& [text, calls] : cases) {
        RecordingPrinter printer;
        EXPECT_EQ(printer.Print(text), calls) << text.substr(0, 40);
        // The next text may cost as much again.
        EXPECT_EQ(printer.Print(italicRed + "<i>a"), "[#ff0000][i]a[/i][/color]");
    }
}

TEST(TextPrinter, NamesTooLongForAnyFontChangeNoFont) {
    // A name of 256 characters is the longest that is taken. One more and the name is passed over
    // without an error, both in a FONT tag and in a style rule.
    const std::string longest(256, 'f');
    const std::string tooLong = longest + "f";
    EXPECT_EQ(RecordingPrinter().Print("<font face=" + longest + ">a"), "[" + longest + "]a[/font]");
    EXPECT_EQ(RecordingPrinter().Print("<font face=" + tooLong + ">a"), "a");
    EXPECT_EQ(RecordingPrinter().Print("<style>b{font-family:" + tooLong + "}</style><b>a"), "[b]a[/b]");
}

TEST(TextPrinter, AnswersForItsDefaultStyleSheet) {
    RecordingPrinter printer;
    printer.SetDefaultStyleSheet(
        "body{background:#123} a.Note:hover, p b{width:1in; Skin : a url('b.png') } p b{width:50%}");
    // Only the last part of a selector is listed, in lower case, so "p b" shows up as "b". It has
    // two rules but is listed once, and the order here is the reverse of the sheet's.
    EXPECT_THAT(printer.GetStyleSelectors(), ElementsAre("b", "a.note:hover", "body"));
    EXPECT_THAT(printer.GetStyleRules("p b"), ElementsAre("width", "skin"));
    // The rule applies to a B within a P, so a plain "b" has no style although the list above
    // names it.
    EXPECT_FALSE(printer.HasStyle("b"));
    // The later "p b" rule replaces the 1in of the earlier one with 50%, while the skin from the
    // earlier rule stays.
    EXPECT_EQ(printer.GetDefaultStyle("p b", "width")->unit, "%");
    // An inch is 72 points. The answer for a list of selectors comes from the one that has the
    // property, here the second.
    EXPECT_EQ(printer.GetDefaultStyle("b, a.note:hover", "width")->number, 72);
    EXPECT_EQ(printer.GetDefaultStyle("p b", "Skin")->text, "a url('b.png')");
}

TEST(TextPrinter, TheStyleBlockCountersSayWhetherAStyleBlockOutlivesItsTextAndWhetherItIsTheDefaultSheet) {
    /// Notes whether the body is told that it has the default sheet.
    class BodyPrinter : public RecordingPrinter {
        bool BodyTag(BodyPhase phase, bool isDefaultSheet) override {
            // Only one phase is noted, so that a body adds one mark however many phases it is told
            // of.
            if (phase == BodyPhase::kBeforeStart) bodies += isDefaultSheet ? "D" : "-";
            return false;
        }

    public:
        std::string bodies;
    };
    struct Case {
        bool keep;
        bool replace;
        bool staysForTheNextText;
        bool isDefault;
        const char* bodies;
    };
    const Case cases[] = {
        {false, false, false, false, "-"},
        {true, false, true, false, "-"},
        {false, true, true, true, "D"},
        {true, true, true, true, "D"},
    };
    for (const Case& c : cases) {
        BodyPrinter printer;
        {
            // Optionals let a case leave either counter alone. Both are destroyed at the end of
            // this block, which lowers them before the next text is printed.
            std::optional<StyleBlockCounter::Raised> keep;
            std::optional<StyleBlockCounter::Raised> replace;
            if (c.keep) keep.emplace(KeepStyleRules());
            if (c.replace) replace.emplace(DefaultStyleSheetMode());
            EXPECT_EQ(printer.Print("<body><style>i{color:#f00}</style><i>a</i></body>"), "[#ff0000][i]a[/i][/color]");
        }
        // The next text is printed with neither raised.
        EXPECT_EQ(printer.Print("<i>b</i>"), c.staysForTheNextText ? "[#ff0000][i]b[/i][/color]" : "[i]b[/i]")
            << c.keep << c.replace;
        // Keeping rules for later texts does not make them the default sheet; only the replacing
        // mode does that, and it does so with or without the other counter.
        EXPECT_EQ(printer.GetDefaultStyle("i", "color").has_value(), c.isDefault) << c.keep << c.replace;
        // Later bodies may add marks of their own, so just the first one is compared.
        EXPECT_EQ(printer.bodies.substr(0, 1), c.bodies) << c.keep << c.replace;
    }
}

TEST(TextPrinter, SurvivesAnyJumble) {
    // No row of these pieces can spell the tag that continues a text, so each text has to end with
    // everything closed.
    constexpr const char* kPieces[] = {
        "<",       ">",        "/",          "b",      "p",       "a ",   "style",
        "xmp",     "=",        "'",          "{",      "}",       ":",    ";",
        "\\",      "-",        "font",       "margin", "url(",    "rgb(", "9e99",
        "&",       "#",        " ",          "\n",     "http://", "\xFF", "\x1C",
        "<style>", "</style>", "<i style='", "'>",     "/*",      "!",    "-qx-text-outline:",
        "@"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(3);
    RecordingPrinter printer;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int piece = 0; piece < 30; ++piece) text += kPieces[random() % std::size(kPieces)];
        // Nothing of one text is left over for the next.
        const std::string once = printer.Print(text);
        ASSERT_EQ(printer.Print(text), once) << text;
        // The sheet changes only after both prints. Changed between them, it could make their
        // results differ for a good reason.
        printer.SetDefaultStyleSheet("b{" + text);
    }
}

TEST(TextMovie, PlaysEachCharacterForAsLongAsItIsRepeated) {
    TextMovieCache cache;
    auto movie = cache.Get("aaa<font bgcolor=red><b>b");
    // Asking for the same text again shares the movie instead of making a second one.
    EXPECT_EQ(cache.Get("aaa<font bgcolor=red><b>b"), movie);
    std::string shown;
    // The frame is read before the cache steps. The "a" lasts three ticks and the "b" one, so six
    // ticks show the four of a whole round and the first two of the next.
    for (int tick = 0; tick < 6; ++tick, cache.Step()) shown += static_cast<char>(movie->CurrentFrame()->codePoint);
    EXPECT_EQ(shown, "aaabaa");
    EXPECT_EQ(movie->Frames()[1].flags, (Flags{TmovieFlag::kBold, TmovieFlag::kHasBackground}));
    // The frames before the last take 255 of the 300 dots, which leaves 45.
    EXPECT_EQ(TextMovie(std::string(300, '.')).Frames().back().duration, 45);
    // A "<" that begins no tag is played as a character.
    EXPECT_EQ(TextMovie("<").CurrentFrame()->codePoint, U'<');

    movie.reset();
    // The cache does not keep a movie alive: once the last user lets go of it, it can no longer be
    // found.
    EXPECT_EQ(cache.Find("aaa<font bgcolor=red><b>b"), nullptr);
}

}  // namespace
}  // namespace orvak
