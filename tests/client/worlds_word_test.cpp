/*
 * Runs console lines through the client fixture and checks what the console prints, asks and
 * stores. A line counts as the world's while a client::WorldsWord object is alive, so the inner
 * braces in the tests decide who is speaking; once they close, the same call speaks for the
 * player. The last test uses no such object: there the command prefix offered for the input line
 * carries the world's word into the player's own line.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "client/commands/command_record.h"
#include "client/worlds_word.h"
#include "client_fixture.h"
#include "utils/files/path_lookup.h"
#include "utils/settings/settings.h"

// What a world's word may do of the player's powers at the console: what it may not is refused with a line that names
// it, and the same line is the player's to run.

namespace orvak::test {
namespace {

using client::PromptState;
using testing::ElementsAre;
using testing::HasSubstr;

struct RefusedLine {
    PromptState state;
    std::string_view line;
    std::string_view refusal;
};

constexpr RefusedLine kRefusedLines[] = {
    {PromptState::kKey, ".configure echo-commands on",
     "A world may not change an option of the player's: .configure echo-commands on\n"},
    {PromptState::kKey, "$list friends", "A world may not use the player's hub account: list friends\n"},
    {PromptState::kKey, "@guest", "A world may not use the player's keys: guest\n"},
    {PromptState::kKey, "guest", "A world may not use the player's keys: guest\n"},
    {PromptState::kKey, ".key guest file:///tmp/local.qxb", "A world may not use the player's keys: .key guest"},
    {PromptState::kKey, ".debug trace client", "A world may not change an option of the player's: trace client\n"},
    {PromptState::kPassword, "hunter2", "A world may not enter a key's password: Password\n"},
    {PromptState::kNewPassword, "hunter2", "A world may not enter a key's password: New password\n"},
    {PromptState::kAddress, "file:///tmp/local.qxb",
     "A world may not open a file of this machine: file:///tmp/local.qxb\n"},
    {PromptState::kKey, ".url mailto:someone@example.invalid",
     "A world may not open an address that is no world or web page: mailto:someone@example.invalid\n"},
};

TEST_F(ClientTest, AWorldsWordIsRefusedThePlayersPowersAtEveryPromptWithALineThatNamesThem) {
    for (const RefusedLine& refused : kRefusedLines) {
        Core().console.SetPromptState(refused.state);
        // Without this, a refusal printed for an earlier row could satisfy the check of a later
        // one: "@guest" and "guest" expect the same text.
        front.console.clear();
        {
            const client::WorldsWord spoken(Core());
            EXPECT_TRUE(front.ParseCommand(refused.line)) << refused.line;
        }
        EXPECT_THAT(front.ConsoleText(), HasSubstr(refused.refusal)) << refused.line;
        // A refused line must also leave the prompt where it was. The player's "@guest" below
        // moves from kKey to kPassword, which is what a world's must not do.
        EXPECT_EQ(front.State(), refused.state) << refused.line;
    }
    // Both the live flag and the stored setting are checked, since a refusal that stopped only one
    // of them would still change an option.
    EXPECT_FALSE(Core().console.echoCommands);
    EXPECT_FALSE(FindConfig("echo-commands", ConfigSetEnum::kPravik));
    // The player's own line does it.
    Core().console.SetPromptState(PromptState::kKey);
    // This is the same ParseCommand as in the loop, so it is the end of the WorldsWord scope, and
    // not another way in, that lets the line through.
    EXPECT_TRUE(front.ParseCommand(".configure echo-commands on"));
    EXPECT_TRUE(Core().console.echoCommands);
    EXPECT_TRUE(front.ParseUserCommand("@guest"));
    EXPECT_EQ(front.State(), PromptState::kPassword) << "the key's password is asked for";
}

TEST_F(ClientTest, TheClientsQuestionIsThePlayersToAnswerAndItsDialogAnswersAsThePlayerInsideAWorldsWord) {
    std::vector<std::string> answers;
    // The answer may come long after AskUser returns, as "Cy" does below, so the callback writes
    // to a vector that lives as long as the test.
    const auto ask = [&] {
        Core().console.AskUser("Name", "What is it?", {}, "", 1,
                               [&](std::string_view answer) { answers.emplace_back(answer); });
    };
    front.showsDialogs = true;
    front.answersAtOnce = "Ada";
    {
        const client::WorldsWord spoken(Core());
        // The dialog answers during this call, while the world's word still holds, and "Ada" must
        // be accepted all the same.
        ask();
    }
    EXPECT_THAT(answers, ElementsAre("Ada"));

    front.showsDialogs = false;
    ask();
    {
        const client::WorldsWord spoken(Core());
        // Both ways to answer are tried, the bare line and .prompt. The printed refusal proves
        // only that one of them was stopped; the final list, which has no "Bo", proves it for
        // both.
        front.ParseCommand("Bo");
        front.ParseCommand(".prompt Bo");
    }
    EXPECT_THAT(front.ConsoleText(), HasSubstr("A world may not answer the client's own question: Bo\n"));
    EXPECT_EQ(front.State(), PromptState::kQuestion);
    front.ParseUserCommand("Cy");
    EXPECT_THAT(answers, ElementsAre("Ada", "Cy"));
}

TEST_F(ClientTest, AFileThatAWorldsWordGivesACommandWaitsForTheYesOfTheSessionThatAskedIt) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "worlds_word";
    std::filesystem::create_directories(folder / "inner");
    std::ofstream(folder / "secret") << "the player's";
    // The path goes through "inner" and back out, so its spelling differs from the file's real
    // path. The question must show the resolved path, for the player to see which file would be
    // sent.
    const std::string named = (folder / "inner" / ".." / "secret").string();
    const client::CommandRecord upload{.candidate = {CidKind::kVerb, 0},
                                       .values = {{.kind = client::ValueKind::kFile, .text = named}}};
    {
        const client::WorldsWord spoken(Core());
        Core().console.ExecuteCommandRecord("upload", &upload, false);
    }
    // An assertion that ends the test, because the next lines dereference the question.
    ASSERT_NE(Core().console.HeadQuestion(), nullptr);
    EXPECT_EQ(Core().console.HeadQuestion()->title, "Send " + GetRealPath(named) + " to the world?");
    EXPECT_EQ(GetRealPath(named), GetRealPath((folder / "secret").string()));
    EXPECT_EQ(Core().console.HeadQuestion()->fallback, "no");
    // The session's end ends the question, so that no later yes sends the file to another world.
    Core().console.ClearInputPrompts(false);
    EXPECT_EQ(Core().console.HeadQuestion(), nullptr);
}

TEST_F(ClientTest, TheWorldsCommandPrefixOfferedForTheInputLineKeepsTheWorldsWord) {
    client::Console& console = Core().console;
    console.defaultPrefix = ".configure echo-commands ";
    console.SetPromptState(PromptState::kPlaying);
    // Until the front end is offered the prefix for its input line, the player's line is the player's.
    front.ParseUserCommand(".configure echo-commands on");
    EXPECT_TRUE(console.echoCommands);
    // Switched off again first; otherwise the check after the refusal could not tell a refused
    // line from one that had run.
    front.ParseUserCommand(".configure echo-commands off");
    // This call is a step of the test as well as a check: it offers the prefix to the front end,
    // and from here on a line that begins with it is the world's.
    ASSERT_EQ(front.GetDefaultPromptText(), ".configure echo-commands ");
    front.ParseUserCommand(".configure echo-commands on");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("A world may not change an option of the player's"));
    EXPECT_FALSE(console.echoCommands);
    // A line that no longer begins with it, and a prefix that the player set, are the player's.
    front.ParseUserCommand(".configure sound off");
    EXPECT_EQ(FindConfig("sound", ConfigSetEnum::kPravik), "off");
    // The next line begins with this prefix too, yet it runs, because the player set the prefix
    // and not the world.
    front.SetCommandPrefix(".configure ");
    ASSERT_EQ(front.GetDefaultPromptText(), ".configure ");
    front.ParseUserCommand(".configure echo-commands on");
    EXPECT_TRUE(console.echoCommands);
}

}  // namespace
}  // namespace orvak::test
