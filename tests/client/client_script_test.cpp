/*
 * Loads client scripts into the client core and checks what typed lines, pressed macros and
 * printed texts do afterwards. A script comes in as the world's ClientScripts message, through
 * Load, or by LoadClientScript with true as its last argument, which makes it the default script.
 * Both end up in Core().script, where only the default part is replaced by a later default.
 * Commands are read back from what was sent, and styles from a printer that writes colour changes
 * into its text.
 */
#include <gmock/gmock.h>

#include "client/commands/client_script.h"
#include "net/protocol/to_client.h"
#include "net/protocol/to_server.h"
#include "utils/markup/color_text.h"
#include "utils/markup/text_printer.h"
#include "verb_world.h"

// The aliases and macros of the client script that a world sends, typed and pressed as a player would.

namespace orvak::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class ClientScripts : public VerbWorld {
protected:
    // Goes straight to the dispatcher and not over the socket, so a test can use the script on its
    // next line.
    void Load(std::string_view script) {
        Core().dispatcher.Dispatch(NetMsg(EncodeMessage(to_client::ClientScripts{script})));
    }
    // Gives one entry for each command sent since the test began, so later checks repeat the
    // earlier texts. A command without arguments gives an empty string, which keeps the entries in
    // step with the commands.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const to_server::Command& command : Sent()) {
            texts.push_back(command.arguments.empty() ? "" : std::string(command.arguments[0].text));
        }
        return texts;
    }
};

TEST_F(ClientScripts, AnAliasRunsItsLinesAndAMacroItsCommand) {
    Load(
        "alias\n"
        "\tgreet(who as text)\n"
        "\t\treturn \"say hello [who]\\nsay bye\\nsay \"\n"
        "macro\n"
        "\tF1 return \"say from a key\"\n");
    EXPECT_THAT(front.macroKeys, ElementsAre("F1"));
    // The alias returns three lines. The two that end in a line break run as commands, and the
    // last, "say " without one, is left in the input for the player to finish.
    front.ParseUserCommand("greet Bo");
    EXPECT_THAT(Texts(), ElementsAre("hello Bo", "bye"));
    EXPECT_EQ(front.inputText, "say ");

    EXPECT_TRUE(front.ExecMacro("F1"));
    EXPECT_FALSE(front.ExecMacro("F2"));
    EXPECT_THAT(Texts(), ElementsAre("hello Bo", "bye", "from a key"));
}

TEST_F(ClientScripts, AnAliasOfAVerbsNamePassesItsWordsOnToTheVerbWithoutLooping) {
    Load("alias\n\tsay(words as text)\n");
    front.ParseUserCommand("say hi");
    EXPECT_THAT(Texts(), ElementsAre("hi"));
    // The alias and the verb share a name, so the say that the alias passes on must reach the verb
    // and not the alias again.
    EXPECT_THAT(front.debug, testing::Not(HasSubstr("Alias loop")));
}

TEST_F(ClientScripts, OldStyleMacrosAreBoundAsAltKeys) {
    Load("macro\n\told_macros return \"say x\"\n\tk return \"say k\"\n\tup return \"say u\"\n");
    // The one-letter k is bound with ALT only, while up, and the old_macros entry itself, are
    // bound both with and without ALT.
    EXPECT_THAT(front.macroKeys,
                ElementsAre("ALT+old_macros+REP", "old_macros+REP", "ALT+k+REP", "ALT+up+REP", "up+REP"));
}

TEST_F(ClientScripts, TheDefaultScriptIsReplacedWholeAndOtherLoadsStay) {
    client::LoadClientScript(Core(), nullptr, "alias\n\tone() return \"say 1\"\n", true);
    Load("alias\n\ttwo() return \"say 2\"\n");
    client::LoadClientScript(Core(), nullptr, "alias\n\tthree() return \"say 3\"\n", true);
    std::vector<std::string> names;
    for (const auto& alias : Core().script->aliases) names.push_back(*alias.body->name);
    // The second default load removes "one" but takes its place ahead of "two", although "two" was
    // loaded earlier.
    EXPECT_THAT(names, ElementsAre("three", "two"));
}

TEST_F(ClientScripts, ScriptsAreForgottenWithTheWorld) {
    Load("alias\n\tone() return \"say 1\"\n");
    ASSERT_TRUE(Core().script);
    front.ClearClient();
    EXPECT_FALSE(Core().script);
}

/// Shows the colours of the text that it prints, as a front end's output would.
class ColorPrinter : public QXTextPrinter {
public:
    // Returns the output of this call alone. Styles stay in the printer between calls, which the
    // checks on later texts rely on.
    std::string Show(std::string_view text) {
        shown.clear();
        PrintText(text);
        return shown;
    }
    std::vector<std::string> defaultSheets;  ///< Each time the front end is told of a new default style sheet.

private:
    void Puts(std::string_view text) override { shown += text; }
    void SetColor(ColRGBA color) override { shown += "[" + RGBToString(color) + "]"; }
    void ResetColor(ColRGBA) override { shown += "[/]"; }
    void DefaultStyleSheetChanged(std::string_view sheet) override { defaultSheets.emplace_back(sheet); }

    std::string shown;
};

TEST_F(ClientScripts, TheStyleOfAWorldsScriptStylesTheTextsAfterItBesideThePlayersDefaultStyle) {
    ColorPrinter printer;
    front.htmlPrinter = &printer;
    client::LoadClientScript(Core(), nullptr, "<style>b {color: red}</style>\n", true);
    Load("<style>i {color: blue}</style>\n");
    // Only the script loaded as the default is announced as a default sheet. The world's sheet
    // colours text too, but GetDefaultStyle does not find it.
    EXPECT_THAT(printer.defaultSheets, ElementsAre("b {color: red}"));
    EXPECT_TRUE(printer.GetDefaultStyle("b", "color"));
    EXPECT_FALSE(printer.GetDefaultStyle("i", "color"));
    EXPECT_EQ(printer.Show("<b>a</b> <i>b</i>"), "[#ff0000]a[/] [#0000ff]b[/]");

    // A style block of a text that the world prints as it plays styles that text only.
    EXPECT_EQ(printer.Show("<style>u {color: #00ff00}</style><u>c</u>"), "[#00ff00]c[/]");
    EXPECT_EQ(printer.Show("<u>c</u>"), "c");

    // The player's script loaded again replaces the default style, and the world's stays.
    client::LoadClientScript(Core(), nullptr, "<style>b {color: aqua}</style>\n", true);
    EXPECT_EQ(printer.Show("<b>a</b> <i>b</i>"), "[#00ffff]a[/] [#0000ff]b[/]");
}

}  // namespace
}  // namespace orvak::test
