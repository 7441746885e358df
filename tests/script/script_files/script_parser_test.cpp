/*
 * Checks the script parser by loading small scripts from strings or temporary files and comparing
 * what reached the RecordingParser with what the script says. Definitions, settings, loose texts
 * and errors arrive through the recorder's overrides, while the command text, prompt, URL and
 * password trigger are asked of the parser after the load. Return texts are compiled to a code in
 * which the byte 0xFF starts a marker, and EvalAliasCode turns that code into text with the
 * arguments filled in. The AliasCode tests at the end check this code, first from hand-written
 * bytes and then from quoted source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "script/script_files/alias_code.h"
#include "script/script_files/recording_parser.h"
#include "support/temp_folder.h"

namespace orvak::test {
namespace {

using testing::HasSubstr;

// Gives what a definition returns for the arguments. "(none)" stands for a missing result, which
// EvalAliasCode gives both for a definition without code and for code that it cannot read.
std::string Expand(const ScriptDefinition& definition, std::vector<std::string> arguments) {
    return EvalAliasCode(definition.returnCode, arguments).value_or("(none)");
}

TEST(ScriptParser, ReadsEveryKindOfItem) {
    RecordingParser parser;
    const std::string errors = parser.LoadText(
        "#define URL \"orvak://host:1234\"\n"
        "#define PASSWORD_TRIGGER \"password:\"\n"
        "macro \"combat\"\n"
        "\tF1 return \"attack\"\n"
        "\tCTRL+SHIFT+1\n"
        "\t\treturn \"cast [x]\\...\"\n"
        "\t7 return @\"raw [x]\"\n"
        "alias\n"
        "\tgreet(who as text|null, n as num)\n"
        "\t\tset desc = \"greets [who]\"\n"
        "\t\tset hidden = 2\n"
        "\t\tset popup_menu = 0\n"
        "\t\treturn \"say hi, [who]!\"\n"
        "\tshout(words) return words\n"
        "config\n"
        "\tcolor = \"a\\tb\\u00e9\"\n"
        "\tsize = 'small'\n"
        "<p>Hello <b>there</b></p>\n"
        "command_text = \"say \\...\"\n"
        "command_prompt = @|hello|\n");
    EXPECT_EQ(errors, "");

    // An ASSERT, because the lines below index the list and would read past the end of a shorter
    // one.
    ASSERT_EQ(parser.macros.size(), 3u);
    EXPECT_EQ(parser.macros[0]->name, "F1");
    EXPECT_EQ(parser.macros[0]->macroSet, "combat");
    EXPECT_EQ(parser.macros[0]->returnText, "attack");
    // The line break is not in the script: EvalAliasCode ends its result with one unless the code
    // closes with the marker that "\..." compiles to.
    EXPECT_EQ(Expand(*parser.macros[0], {}), "attack\n");
    EXPECT_EQ(parser.macros[1]->name, "CTRL+SHIFT+1");
    // "[x]" names no argument, and "\..." takes the line break away.
    EXPECT_EQ(Expand(*parser.macros[1], {}), "cast ");
    // A single digit names a macro here, while "12" is refused in ReportsMistakes.
    EXPECT_EQ(parser.macros[2]->name, "7");
    // A raw text, marked by @, leaves returnText unset though it still compiles to code, and its
    // brackets stay as they are.
    EXPECT_EQ(parser.macros[2]->returnText, std::nullopt);
    EXPECT_EQ(Expand(*parser.macros[2], {}), "raw [x]\n");

    ASSERT_EQ(parser.aliases.size(), 2u);
    const ScriptDefinition& greet = *parser.aliases[0];
    EXPECT_EQ(greet.name, "greet");
    ASSERT_EQ(greet.arguments.size(), 2u);
    EXPECT_EQ(greet.arguments[0].name, "who");
    // 0x84 is 0x80 | 0x04, the union of the two types in "text|null", and "num" is 0x8. parseTypes
    // holds these sets by argument position.
    EXPECT_EQ(greet.arguments[0].types.Bits(), 0x84u);
    ASSERT_EQ(greet.parseTypes.Count(), 2u);
    EXPECT_EQ(greet.parseTypes.GetEntry(0)->types.Bits(), 0x84u);
    EXPECT_EQ(greet.parseTypes.GetEntry(1)->types.Bits(), 0x8u);
    EXPECT_EQ(greet.hidden, 2);
    EXPECT_EQ(greet.popupMenu, 0);
    // The description is compiled like a return text, so it needs the arguments too and also gains
    // a line break.
    EXPECT_EQ(EvalAliasCode(greet.desc, std::vector<std::string>{"Ann"}), "greets Ann\n");
    EXPECT_EQ(Expand(greet, {"Ann", "3"}), "say hi, Ann!\n");
    EXPECT_EQ(greet.macroSet, std::nullopt);
    // A bare argument name after "return" stands for that argument's text.
    EXPECT_EQ(Expand(*parser.aliases[1], {"boo"}), "boo\n");

    EXPECT_THAT(parser.configs, testing::ElementsAre(std::pair<std::string, std::string>("color", "a\tb\xC3\xA9"),
                                                     std::pair<std::string, std::string>("size", "small")));
    EXPECT_EQ(parser.texts, "<p>Hello <b>there</b></p>");
    // The command text is code that still has to be expanded, whereas the prompt below is plain
    // text, written raw between two bars.
    EXPECT_EQ(EvalAliasCode(parser.GetCommandText(), {}), "say ");
    EXPECT_EQ(parser.GetCommandPrompt(), "hello");
    EXPECT_EQ(parser.GetUrl(), "orvak://host:1234");
    EXPECT_EQ(parser.GetPasswordTrigger(), "password:");
}

TEST(ScriptParser, ReadsBracedBlocksAndSingleItems) {
    RecordingParser parser;
    // A slash joins a block word to a single item, while braces hold several. The last alias in
    // braces needs its own semicolon, as "alias {x; y}" is a syntax error in ReportsMistakes, but
    // a return may stand right before the closing brace.
    EXPECT_EQ(parser.LoadText("macro/F2 return \"a\"; macro {A; B return \"b\"}\n"
                              "alias {x; y;} config/k = \"v\"\n"
                              "{ command_text = \"t\"; }"),
              "");
    ASSERT_EQ(parser.macros.size(), 3u);
    EXPECT_EQ(parser.macros[1]->name, "A");
    // A has no return at all, so its code is absent. A return without a usable text gives an empty
    // code instead, as AFailedDefinitionIsNotHandedOver shows.
    EXPECT_EQ(parser.macros[1]->returnCode, std::nullopt);
    EXPECT_EQ(*parser.macros[2]->returnCode, "b");
    ASSERT_EQ(parser.aliases.size(), 2u);
    EXPECT_EQ(parser.configs.size(), 1u);
    EXPECT_EQ(*parser.GetCommandText(), "t");
}

TEST(ScriptParser, AnEmptyTextGivesNothing) {
    RecordingParser parser;
    EXPECT_EQ(parser.LoadText(""), "");
    EXPECT_TRUE(parser.aliases.empty() && parser.macros.empty() && parser.texts.empty());
    EXPECT_EQ(parser.GetUrl(), std::nullopt);
    EXPECT_EQ(parser.GetCommandText(), std::nullopt);
}

TEST(ScriptParser, ReportsMistakes) {
    // Each pair is a script and a part of the errors it must give, so many leave out the leading
    // ":1:", an empty source name and the line. One mistake can give two messages: in the macro
    // block with "x", the block first misses its end, and the leftover "x" is then unexpected
    // outside it.
    const std::pair<const char*, const char*> cases[] = {
        {"}", ":1:error at '}': unexpected character\n"},
        {"macro 12", ":1:error at '12': unexpected character\n"},
        {"macro {A; \"x\"}",
         ":1:error at '\"x\"': expected end of macro block\n:1:error at '\"x\"': unexpected character\n"},
        {"alias {x; \"y\"}", "expected end of alias block\n"},
        {"alias {x; y}", "error at '}': statement syntax error\n"},
        {"config {x = \"y\" 3}", "expected end of config block\n"},
        {"frob = \"x\"", ":1:error at '=': variable not defined\n"},
        {"command_text = \"x\" more", "error at 'more': expected end of statement\n"},
        {"command_text = 3", "error at '3': expected text string in assignment\n"},
        {"command_text \"x\"", "expected assignment\n"},
        {"config x \"y\"", "expected =\n"},
        {"config x = 3", "expected string\n"},
        {"config 3", "error at '3': unexpected character\n"},
        {"\"loose\"", "unexpected character\n"},
        {"; \"loose\"", "unexpected text in script\n"},
        {"<b>open", "badly terminated html block\n"},
        {"#define URL 5", "Error: URL should be a quoted string.\n"},
        {"alias (", "unexpected character\n"},
        {"alias a(", "expected ')' or argument definition\n"},
        {"alias a(x as)", "expected parse type\n"},
        {"alias a(x as file)", "invalid parse type\n"},
        {"alias a(3)", "expected ')' or argument definition\n"},
        {"alias a set flavour = 1", "unrecognized setting\n"},
        {"alias a set hidden = \"x\"", "expected integer value\n"},
        {"alias a frob", "statement syntax error\n"},
        {"alias a {return \"x\" frob}", "error at 'frob': statement syntax error\n"},
        {"alias a return (", "syntax error\n"},
        {"alias a return \"[1]\"", "error at '1': syntax error\n"},
        {"alias a(b) return \"[b c]\"", "unterminated or invalid embedded expression\n"},
    };
    for (const auto& [script, expected] : cases) {
        RecordingParser parser;
        const std::string errors = parser.LoadText(script);
        // An empty text is a part of any other, so HasSubstr would pass whatever the parser said.
        // That no errors came has to be checked by comparing the whole.
        if (*expected == '\0') {
            EXPECT_EQ(errors, "") << script;
        } else {
            EXPECT_THAT(errors, HasSubstr(expected)) << script;
        }
    }
}

TEST(ScriptParser, AFailedDefinitionIsNotHandedOver) {
    RecordingParser parser;
    // The list stays empty altogether: b, which follows the error, is not handed over either.
    parser.LoadText("alias a(x as file)\nalias b");
    EXPECT_TRUE(parser.aliases.empty());

    RecordingParser returns;
    // A "return" whose word names no argument leaves the word as the next item.
    EXPECT_EQ(returns.LoadText("alias a return macro F1 return \"m\""), "");
    ASSERT_EQ(returns.aliases.size(), 1u);
    EXPECT_EQ(returns.aliases[0]->returnCode, "");
    EXPECT_EQ(returns.macros.size(), 1u);
}

TEST(ScriptParser, NamesTheSourceAndShiftsItsLines) {
    RecordingParser parser;
    parser.SetSourceName("game.qxs", 10);
    parser.LoadText("\n\nfrob = 1");
    EXPECT_EQ(parser.errors, "game.qxs:13:error at '=': variable not defined\n");
    // OutputError appends, so the first message would otherwise still stand in front of the
    // second.
    parser.errors.clear();
    parser.ErrorAtLine("bad html", 2);
    EXPECT_EQ(parser.errors, "game.qxs:12:error: bad html\n");
}

TEST(ScriptParser, TheLexersLinesAboutATextInMemoryAreNamedAndShiftedToo) {
    TempFolder folder;
    const std::string included = folder.Write("more.qxs", "\n#error in the file\n");
    struct Case {
        std::string text;
        std::string errors;
    };
    const Case cases[] = {
        {"\n#error stop\n", "game.qxs:12:error: #error stop\n"},
        {"/* open", "game.qxs:11:error: end of file reached inside of comment\ngame.qxs:11: beginning of comment\n"},
        // A file's lines keep its own name and lines.
        {"#include \"" + included + "\"\n", "more.qxs:2:error: #error in the file\n"},
    };
    for (const Case& test : cases) {
        RecordingParser parser;
        parser.SetSourceName("game.qxs", 10);
        EXPECT_EQ(parser.LoadText(test.text), test.errors) << test.text;
    }
    RecordingParser unnamed;
    EXPECT_EQ(unnamed.LoadText("\n#error stop\n"), ":2:error: #error stop\n");
}

TEST(ScriptParser, ReadsFilesAndTheScriptsTheyInclude) {
    TempFolder folder;
    folder.Write("more.qxs", "alias extra\n");
    // "extra" comes first because an include is read where it stands, before main's own alias. The
    // third alias exists only if fexists finds the file.
    const std::string path = folder.Write("main.qxs",
                                          "#include \"more.qxs\"\nalias main\n#if fexists(\"more.qxs\")\n"
                                          "alias found\n#endif\n");
    RecordingParser parser;
    parser.Load(path.c_str());
    EXPECT_EQ(parser.errors, "");
    ASSERT_EQ(parser.aliases.size(), 3u);
    EXPECT_EQ(parser.aliases[0]->name, "extra");
    EXPECT_EQ(parser.aliases[2]->name, "found");

    RecordingParser missing;
    missing.Load(folder.Path("none.qxs").c_str());
    EXPECT_EQ(missing.errors, "Cannot open script file '" + folder.Path("none.qxs") + "'.\n");
}

TEST(ScriptParser, AScriptFromElsewhereSeesNoFiles) {
    TempFolder folder;
    const std::string secret = folder.Write("secret.qxs", "alias leaked\n");
    // The script reaches for the file in two ways, by including it and by asking whether it
    // exists. With the default access both work and give the aliases "leaked" and "exists". Under
    // kNone the include fails with an error and fexists answers no, so not even the file's
    // existence shows.
    const std::string script = "#include \"" + secret + "\"\n#if fexists(\"" + secret + "\")\nalias exists\n#endif\n";

    RecordingParser local;
    local.Load(nullptr, script);
    EXPECT_EQ(local.aliases.size(), 2u);

    RecordingParser remote;
    remote.SetFileAccess(ScriptFileAccess::kNone);
    remote.Load(nullptr, script);
    EXPECT_TRUE(remote.aliases.empty());
    EXPECT_THAT(remote.errors, HasSubstr("unable to open"));
}

TEST(ScriptParser, AStyledLoadPrintsItsStyleBlocksAsTheDefaultSheet) {
    QXTextPrinter printer;
    RecordingParser parser;
    parser.printer = &printer;
    parser.LoadStyled(nullptr, "<style>b {color: red}</style>");
    const std::optional<StyleInfo> bold = printer.GetDefaultStyle("b", "color");
    EXPECT_TRUE(bold && bold->color);
    // The same parser and printer load again, this time without styling. If LoadStyled had left
    // its mode on, this rule would land in the default sheet too.
    parser.Load(nullptr, "<style>i {color: blue}</style>");
    EXPECT_FALSE(printer.GetDefaultStyle("i", "color"));
    EXPECT_FALSE(DefaultSheetPrinting::IsOn());
}

TEST(ScriptParser, SurvivesTruncatedGarbledAndDeepInput) {
    const std::string full =
        "#define URL \"u\"\nmacro \"s\"\n\tF1 return \"a [b] \\... c\"\nalias x(a as text|num) {set desc = \"[a]\"; "
        "return a}\nconfig {k = \"v\\u00\"}\n<p>x</p>\ncommand_text = \"t\"\n";
    // The loop has no expectations: it passes when no input crashes or hangs the parser. The text
    // is cut at each length from 0 up to the whole.
    for (size_t length = 0; length <= full.size(); ++length) {
        RecordingParser parser;
        parser.LoadText(full.substr(0, length));
        std::string garbled = full;
        // Both the place and the new byte come from the length: 9 puts "[" at index 9, as 9 % 8 is
        // 1. At the full length the place wraps round to 0.
        garbled[length % full.size()] = "{[(\"'@\\\xFF"[length % 8];
        parser.LoadText(garbled);
    }
    RecordingParser deep;
    // A depth limit has to end this with an error, so that the input cannot drive the nesting
    // 100000 levels down.
    EXPECT_THAT(deep.LoadText(std::string(100000, '{')), HasSubstr("blocks nested too deeply"));
    RecordingParser embedded;
    std::string text = "x";
    // Each round wraps the text in a quoted text with an embedded expression, which adds four
    // characters, so 2000 rounds turn "x" into 8001 characters.
    for (int i = 0; i < 2000; ++i) text = "\"[" + text + "]\"";
    EXPECT_THAT(embedded.LoadText("alias a return " + text), HasSubstr("unterminated or invalid embedded expression"));
}

TEST(AliasCode, ExpandsArgumentsAndLineEnds) {
    // An argument is 0xFF, 0x01 and its number, counted from one. Only two arguments are given
    // below, so the third expands to nothing and the text ends in "to!".
    const std::string argument1 = "\xFF\x01\x01";
    const std::string argument3 = "\xFF\x01\x03";
    const std::pair<std::string, std::string> cases[] = {
        {"", "\n"},
        {"\xFF\x02", ""},
        {"go " + argument1 + " to" + argument3 + "!", "go north to!\n"},
        {argument1 + "\xFF\x02", "north"},
    };
    const std::vector<std::string> arguments = {"north", "fast"};
    for (const auto& [code, expected] : cases) EXPECT_EQ(EvalAliasCode(code, arguments), expected);
    EXPECT_EQ(EvalAliasCode(std::nullopt, arguments), std::nullopt);
    // An unknown byte after 0xFF, or a text that ends right after it, fails the whole expansion:
    // the "x" in front is not given either.
    EXPECT_EQ(EvalAliasCode(std::string("\xFF\x07"), arguments), std::nullopt);
    EXPECT_EQ(EvalAliasCode(std::string("x\xFF"), arguments), std::nullopt);
}

TEST(AliasCode, CompilesEscapesOfQuotedTexts) {
    // Raw literals bring the backslashes to the parser unchanged. \0 ends the text, so "here" is
    // dropped while the line break still follows, and \[ gives a plain bracket instead of opening
    // an embedded expression.
    const std::pair<const char*, const char*> cases[] = {
        {R"(a\nb)", "a\nb\n"},           {R"(cut\0here)", "cut\n"}, {R"(\[not])", "[not]\n"},
        {R"(say \"x\")", "say \"x\"\n"}, {R"(end\...)", "end"},
    };
    for (const auto& [source, expected] : cases) {
        RecordingParser parser;
        EXPECT_EQ(parser.LoadText(std::string("alias a return \"") + source + "\""), "") << source;
        ASSERT_EQ(parser.aliases.size(), 1u) << source;
        EXPECT_EQ(Expand(*parser.aliases[0], {}), expected) << source;
    }
}

}  // namespace
}  // namespace orvak::test
