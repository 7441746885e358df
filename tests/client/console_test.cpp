/*
 * Drives a client through typed lines and direct calls, then reads back what it printed, which
 * prompt it stands at, how it completed a line and which answers reached the callbacks. `front`
 * records what the client shows, while `Core()` gives the state behind it. Printed pieces pile up
 * in `front.console`, so a test clears it before it compares the whole output or looks for a
 * message that came before. A question or a prompt state set first decides how the next typed line
 * is read.
 */
#include <gmock/gmock.h>

#include "client/commands/client_script.h"
#include "client/front_end.h"
#include "client_fixture.h"

// The console as the player meets it: its commands, options, history, questions and help.

namespace orvak::test {
namespace {

using client::PromptState;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

TEST_F(ClientTest, ConfigureListsTheStoredOptionsAndAChangedOneOutlivesTheClient) {
    EXPECT_TRUE(front.ParseCommand(".configure echo-commands on"));
    EXPECT_TRUE(front.ParseCommand(".configure query-links on"));
    front.console.clear();
    EXPECT_TRUE(front.ParseCommand(".configure"));
    // The listing doesn't follow the order of setting: echo-commands was set first and comes out
    // last.
    EXPECT_THAT(front.console, ElementsAre("query-links on\n", "echo-commands on\n"));
    EXPECT_TRUE(Core().console.echoCommands);

    // A second client on the same timers plays the next run. Its option is still off before
    // InitClient, so the later true can only come from what the first client stored.
    RecordingClient restarted(manual.timers);
    EXPECT_FALSE(restarted.Core()->options.queryLinks);
    restarted.InitClient();
    EXPECT_TRUE(restarted.Core()->options.queryLinks);
    EXPECT_TRUE(restarted.Core()->console.echoCommands);
    restarted.CloseClient();
}

TEST_F(ClientTest, AnInvalidSettingShowsTheOptionsHelpAndIsNotStored) {
    front.ParseCommand(".configure sound loud");
    // The refusal arrives as three separate pieces. The current value is blank because the sound
    // option was never set and "loud" did not become its value.
    EXPECT_THAT(front.console,
                ElementsAre("Invalid setting: sound loud\n", "configure sound on/off\n", "current value: \n"));
    front.console.clear();
    front.ParseCommand(".configure");
    EXPECT_THAT(front.console, testing::IsEmpty());

    front.ParseCommand(".configure colour red");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Unknown configuration option: colour\n"));
    front.console.clear();
    // A known option without a value prints nothing, neither an error nor the value.
    front.ParseCommand(".configure sound");
    EXPECT_THAT(front.console, testing::IsEmpty());
}

TEST_F(ClientTest, SoundOffStopsTheSoundsAndTakesTheEffectsAway) {
    front.UserDoConfig("sound", "off");
    // The mask 12 covers the bits 4 and 8. Off must clear both, and on must set both, which is why
    // the later check compares with 12 and not just with non-zero.
    EXPECT_EQ(Core().effects.requested & 12, 0);
    // Cleared by hand so that the true below can come only from turning the sound on again.
    Core().world.pendingRequest = false;
    front.UserDoConfig("sound", "ON");
    EXPECT_EQ(Core().effects.requested & 12, 12);
    EXPECT_TRUE(Core().world.pendingRequest) << "the sounds are asked for";
}

TEST_F(ClientTest, SignsAloneAreTakenAndDoNothing) {
    for (const std::string_view line : {"@", "$"}) {
        EXPECT_TRUE(front.ParseCommand(line));
        EXPECT_EQ(front.State(), PromptState::kKey);
    }
    // With a command after the sign the line is still taken, but without an open key the prompt
    // does not move to the hub.
    EXPECT_TRUE(front.ParseCommand("$list friends"));
    EXPECT_EQ(front.State(), PromptState::kKey);
    EXPECT_TRUE(front.ParseCommand(".hub"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must open a key first to access ORVAK hub.\n"));
}

TEST_F(ClientTest, TheHubPromptKnowsACommandByItsLastWord) {
    Core().console.SetPromptState(PromptState::kHub);
    // The complaint about a missing key shows that "friend" alone found the command that adds one.
    // A known command with a missing argument still returns true, whereas the unknown "dance"
    // returns false.
    EXPECT_TRUE(front.ParseCommand("friend"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must specify a key to add.\n"));
    EXPECT_FALSE(front.ParseCommand("dance"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("unrecognized command\n"));
}

TEST_F(ClientTest, AQuestionAtTheConsoleIsAnsweredByTheNextLineEvenOneThatBeginsWithASign) {
    std::vector<std::string> answers;
    Core().console.AskUser("Name", "What is it?", {}, "", 1,
                           [&](std::string_view answer) { answers.emplace_back(answer); });
    EXPECT_EQ(front.State(), PromptState::kQuestion);
    // The recorded prompt joins its parts with bars, the question before the title, although
    // AskUser takes the title first.
    EXPECT_THAT(front.prompts.back(), HasSubstr("What is it?|Name|1"));
    // An open question comes before the meaning of the sign, so the callback gets the whole line,
    // "@" included. Once answered, the prompt falls back to the key prompt.
    front.ParseUserCommand("@home");
    EXPECT_THAT(answers, ElementsAre("@home"));
    EXPECT_EQ(front.State(), PromptState::kKey);
}

TEST_F(ClientTest, ChoicesTakeTheirOwnSpellingAndRefuseOthers) {
    std::vector<std::string> answers;
    Core().console.AskUser("Pick", "Which?", {"Red", "Blue"}, "Red", 0x40 | 1,
                           [&](std::string_view answer) { answers.emplace_back(answer); });
    // A refused entry leaves the question open and does not call the callback, so the next line is
    // another try. That is why `answers` ends with a single element after three lines.
    front.ParseUserCommand("green");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Invalid entry: green\n"));
    // An empty line is refused here too, even though "Red" was passed along with the choices.
    front.ParseUserCommand("");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Invalid entry: \n"));
    front.ParseUserCommand("blue");
    EXPECT_THAT(answers, ElementsAre("Blue"));
}

TEST_F(ClientTest, ChoicesAreTakenAsTypedNamesAreWithTheLastWordCutShort) {
    // In turn: "n" finds "No" whatever its case; "red app" gives one whole word and the start of
    // the next; "apple" finds a choice by a word that is not its first; "red" fits two choices,
    // and the one it names in full wins over the longer one.
    const struct {
        std::vector<std::string> choices;
        const char* typed;
        const char* answer;
    } cases[] = {
        {{"Yes", "No"}, "n", "No"},
        {{"red apple", "sword"}, "red app", "red apple"},
        {{"red apple", "sword"}, "apple", "red apple"},
        {{"red", "red apple"}, "red", "red"},
    };
    for (const auto& [choices, typed, answer] : cases) {
        std::vector<std::string> answers;
        // The callback refers to `answers`, which lives for one round only, so each question has
        // to be answered before the round ends.
        Core().console.AskUser("Pick", "Which?", choices, "", 0x40 | 1,
                               [&](std::string_view given) { answers.emplace_back(given); });
        front.ParseUserCommand(typed);
        EXPECT_THAT(answers, ElementsAre(answer)) << typed;
    }
}

TEST_F(ClientTest, AnAlertWithoutButtonsHasOkAndAnEmptyLineTakesTheDefault) {
    std::vector<std::string> buttons;
    Core().console.ShowAlert("Careful", "Alert", buttons, -1);
    EXPECT_THAT(Core().console.HeadQuestion()->choices, ElementsAre("OK"));
    // Empty button texts are dropped, so this alert offers "Yes" alone.
    const std::string yesAndEmpty[] = {"Yes", "", ""};
    Core().console.ShowAlert("Sure?", "Alert", yesAndEmpty, -1);
    // The second alert waits behind the first. The empty line answers the "OK" alert, and only
    // then does the "Yes" alert become the head question.
    front.ParseUserCommand("");
    EXPECT_THAT(Core().console.HeadQuestion()->choices, ElementsAre("Yes"));
}

TEST_F(ClientTest, ResumeLeavesTheQuestionOpen) {
    Core().console.AskUser("Name", "What is it?", {}, "", 1, nullptr);
    // The line runs as a command and does not count as an answer. The prompt state and the waiting
    // questions are separate: the prompt returns to the key prompt while the question stays.
    EXPECT_TRUE(front.ParseCommand(".resume"));
    EXPECT_EQ(front.State(), PromptState::kKey);
    EXPECT_TRUE(Core().console.HasQuestion());
}

TEST_F(ClientTest, TheHistoryKeepsTwentyLinesAndRecallsThemByPrefix) {
    StartPlaying();
    EXPECT_EQ(front.GetCommandHistory(0), std::nullopt);
    // Lines "say 0" to "say 20" are 21, one more than is kept, so "say 0" drops out. Index 0 is
    // the newest line and index 19 the oldest left, "say 1".
    for (int line = 0; line < 21; ++line) Core().console.EchoCommandLine("say " + std::to_string(line));
    EXPECT_EQ(front.GetCommandHistory(0), "say 20");
    EXPECT_EQ(front.GetCommandHistory(19), "say 1");
    EXPECT_EQ(front.GetCommandHistory(20), std::nullopt);
    EXPECT_EQ(Core().console.RecallHistory("!"), "say 20");
    EXPECT_EQ(Core().console.RecallHistory("!!"), "say 19");
    // The search runs from the newest line back: "say 20" does not begin with "say 1", but "say
    // 19" does and is met long before "say 1" itself.
    EXPECT_EQ(Core().console.RecallHistory("!say 1"), "say 19");
    EXPECT_EQ(Core().console.RecallHistory("!tell"), std::nullopt);
    front.ParseUserCommand("!tell");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("not in history\n"));
    front.console.clear();
    front.ExpandCommand("!tell");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("not in history\n")) << "when it is completed, too";
}

TEST_F(ClientTest, ChatAndMacroModesSetThePrefix) {
    front.SetCommandPrefix("say ");
    // Chat mode keeps a prefix that already counts as chat and supplies its own only when there is
    // none, as the second call shows.
    front.SetChatMode(true);
    EXPECT_EQ(front.GetCommandPrefix(), "say ");
    EXPECT_TRUE(front.GetChatMode());
    front.SetCommandPrefix("");
    front.SetChatMode(true);
    EXPECT_EQ(front.GetCommandPrefix(), "say \"");
    front.SetMacroMode(true);
    EXPECT_TRUE(front.GetMacroMode());
    EXPECT_FALSE(front.GetChatMode());
    // Macro mode has replaced the chat prefix, so turning chat off now must leave the macro prefix
    // alone.
    front.SetChatMode(false);
    EXPECT_EQ(front.GetCommandPrefix(), ".alt ");
    front.SetMacroMode(false);
    EXPECT_EQ(front.GetCommandPrefix(), "");
}

TEST_F(ClientTest, HelpNamesTheConsoleCommandsAndWhatThePromptTakes) {
    front.PrintHelp("");
    EXPECT_THAT(front.ConsoleText(), HasSubstr(".quit (exit the program)\n"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Key prompt commands:\n"));
    front.console.clear();
    // No command has this name, so the help tells what the key prompt takes instead.
    front.PrintHelp("@nothing");
    EXPECT_EQ(front.ConsoleText(), "key_name [URL]");
    front.console.clear();
    front.PrintHelp("$add-ban");
    EXPECT_EQ(front.ConsoleText(), "add-ban (Key) ban a person from the pager\n");
}

TEST_F(ClientTest, TheAddressPromptSaysWhenAnAddressIsNoAddress) {
    Core().console.SetPromptState(PromptState::kAddress);
    front.ParseUserCommand("orvak://");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Invalid network address.\n"));
    EXPECT_EQ(front.State(), PromptState::kAddress);
    // Dots name an address of the key's history; with none they are no address.
    front.console.clear();
    // The text after "No history for " is left out of the check, and the address error must follow
    // it. The prompt stays, so the player can try again.
    front.ParseUserCommand("..");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("No history for "));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Invalid network address.\n"));
    EXPECT_EQ(front.State(), PromptState::kAddress);
    EXPECT_TRUE(front.ParseUserCommand("current"));
    EXPECT_EQ(front.State(), PromptState::kAddress);
}

TEST_F(ClientTest, AQuitLineShutsTheClientDown) {
    EXPECT_TRUE(front.ParseUserCommand(".quit"));
    EXPECT_TRUE(front.GetShutdownClient());
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, TheInputLineIsCompletedForThePromptItIsFor) {
    AddKey("Adalbert", "x");
    const auto completed = [&](std::string_view text) {
        // The result comes back through the front end's `completion`, which the lambda returns as
        // a copy.
        front.ExpandCommand(text);
        return front.completion;
    };
    EXPECT_EQ(completed("Adal"), "Adalbert ");
    // At the key prompt its commands complete with or without the "@", and a sign that was typed
    // is kept.
    EXPECT_EQ(completed("down"), "download-key ");
    EXPECT_EQ(completed("@down"), "@download-key ");
    EXPECT_EQ(completed(".configure echo"), ".configure echo-commands ");
    // A trailing space marks a finished word. Here the completion stops at the part that the
    // matching options share, so no space follows.
    EXPECT_EQ(completed(".configure query"), ".configure query-");
    EXPECT_EQ(completed("zz"), "zz");
    EXPECT_EQ(completed(".con"), ".configure ");
    // A name that the word names whole is taken before longer ones; where several are left the front end sees them.
    AddKey("Ada", "x");
    EXPECT_EQ(completed("Ada"), "Ada ");
    front.possibleNames.clear();
    // "Ada" and "Adalbert" both fit, so the line grows only to their common start and both names
    // are reported.
    EXPECT_EQ(completed("Ad"), "Ada");
    EXPECT_THAT(front.possibleNames, ElementsAre("Ada", "Adalbert"));

    Core().console.SetPromptState(client::PromptState::kHub);
    EXPECT_EQ(completed("list"), "list-");
    EXPECT_EQ(completed("list-f"), "list-friends ");
    EXPECT_EQ(completed("remove f"), "remove f");
    EXPECT_EQ(completed("rem"), "remove-");

    Core().console.SetPromptState(client::PromptState::kPassword);
    // At the password prompt the text comes back as it was typed.
    EXPECT_EQ(completed("sec"), "sec");
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, AnOfferedFileIsSavedUnderTheNameThatThePlayerTypes) {
    std::vector<std::optional<std::string>> saved;
    Core().console.ConfirmDownload("notes.txt", 12, 0, [&](std::optional<std::string> name) { saved.push_back(name); });
    EXPECT_THAT(front.prompts.back(), HasSubstr("Download notes.txt (12 bytes)"));
    EXPECT_EQ(front.GetDefaultPromptText(), "notes.txt");
    front.ParseUserCommand("kept.txt");
    // An empty line gives no name at all; it does not fall back to the offered "x".
    Core().console.ConfirmDownload("x", 1, 0, [&](std::optional<std::string> name) { saved.push_back(name); });
    front.ParseUserCommand("");
    EXPECT_THAT(saved, ElementsAre(std::optional<std::string>("kept.txt"), std::nullopt));

    std::vector<bool> opened;
    Core().console.ConfirmOpenFile("map.png", 3, 0, [&](bool yes) { opened.push_back(yes); });
    // Here, unlike with a download, an empty line means yes.
    front.ParseUserCommand("");
    Core().console.ConfirmOpenFile("map.png", 3, 0, [&](bool yes) { opened.push_back(yes); });
    front.ParseUserCommand("No");
    EXPECT_THAT(opened, ElementsAre(true, false));
}

}  // namespace
}  // namespace orvak::test

namespace orvak::test {
namespace {

TEST_F(ClientTest, ALineOfTheClientShowsItsTextsAsWrittenAndItsNumbersAsFormatted) {
    // Width and precision count the characters as written, and escaping comes afterwards: "%-6s"
    // pads "a<" with four spaces before "<" grows to "&lt;", and "%.*s" with 2 cuts "&amp" to
    // "&a", shown as "&amp;a". Entities in the text are not decoded, so "&#47;" keeps its letters
    // behind an escaped "&". The negative width -4 aligns the 5 to the left.
    client::ClientPrintf("%s|%-6s|%.3s|%.*s|%5.1f|%zu|%lld|%u|%hu|%x|%c|%%|%d|%*d\n", "<b>x</b>&lt;y&gt;&#47;", "a<",
                         "<b>x", 2, "&amp", 2.5, size_t{7}, -8LL, 9U, static_cast<unsigned short>(10), 255U, '<', -3,
                         -4, 5);
    EXPECT_THAT(front.console, ElementsAre("&lt;b&gt;x&lt;/b&gt;&amp;lt;y&amp;gt;&amp;#47;|a&lt;    |&lt;b&gt;|&amp;a|"
                                           "  2.5|7|-8|9|10|ff|&lt;|%|-3|5   \n"));

    // A link that a world sends and the player's effects refuse is named as the world wrote it.
    front.console.clear();
    front.TurnRequestedGlitzOff(32);
    Core().connection.FollowLink("orvak://example.org:5000/<b>x</b>&#47;");
    EXPECT_THAT(front.console,
                ElementsAre("Link not accepted: orvak://example.org:5000/&lt;b&gt;x&lt;/b&gt;&amp;#47;\n"));

    // So is what a world's client script holds that cannot be read.
    front.console.clear();
    // The unreadable type stands on the second line of the script, hence the 2, and the sign
    // quoted in the error is escaped as well.
    client::LoadClientScript(Core(), nullptr, "alias\n\tone(x as <b>x</b>&#47;) return \"a\"\n", true);
    EXPECT_THAT(front.console, ElementsAre(":2:error at '&lt;': invalid parse type\n"));
}

}  // namespace
}  // namespace orvak::test
