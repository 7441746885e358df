/*
 * Checks the terminal side of the server at three levels: bytes into lines, marked-up text into
 * terminal output, and a whole session between a terminal and the world. The input tests feed the
 * same bytes in different pieces and compare the lines that come out. The printer tests render
 * through a fresh printer each time, so that no style or column carries over. The session tests
 * stand at both ends: they show messages as the world, type lines as the terminal, and compare the
 * bytes and messages that result.
 */
#include <gmock/gmock.h>

#include <random>
#include <utility>

#include "net/protocol/to_server.h"
#include "server/links/telnet/telnet_input.h"
#include "server/links/telnet/telnet_session.h"
#include "server/links/telnet/telnet_text_printer.h"
#include "support/cost_meter.h"
#include "support/debug_recorder.h"
#include "support/temp_folder.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
using Lines = std::vector<std::string>;

// Takes out the finished lines after each piece rather than at the end. What is unfinished stays
// in `input`, so a later call on the same object goes on from there. `pieceSize` must be above 0,
// or the loop would not advance.
Lines TypeInPieces(TelnetInput& input, std::string_view bytes, size_t pieceSize) {
    Lines lines;
    for (size_t start = 0; start < bytes.size(); start += pieceSize) {
        input.Feed(bytes.substr(start, pieceSize));
        while (auto line = input.TakeLine()) lines.push_back(*line);
    }
    return lines;
}

TEST(TelnetInput, GivesTheSameLinesHoweverTheBytesArrive) {
    // A backspace takes back one byte of its own line and stops at the line's start. A doubled
    // 0xFF is one 0xFF of text, while the other commands here vanish. Texts with a zero byte need
    // the s suffix, or they would end at that byte.
    const std::pair<std::string, Lines> cases[] = {
        {"ab\bc\r\nnext\r\nunfinished", {"ac", "next"}},
        {"\bone\r\0two\r\0"s, {"one", "two"}},
        {"one\n\ntwo\n", {"one", "", "two"}},
        {"one\r\n\btwo\r\n", {"one", "two"}},
        {"a\xFF\xFB\x1F-\xFF\xF1z\r\n", {"a-z"}},
        {"a\xFF\xFF\xFDz\r\n", {"a\xFF\xFDz"}},
        // What the terminals of others would obey goes, in UTF-8 and in ANSI, and with an internal code's mark.
        {"one \x1B]0;TAKEN\x07 \x1B[2Ja\tb\x7F\xC2\x9B\xC3\xA9\r\n", {"one ]0;TAKEN [2Ja\tb\xC3\xA9"}},
        {"x\x9D\xE9\x0E\r\n", {"x\xE9"}},
        {"a\xFF\xFF\x1B[2Jb\r\n", {"a[2Jb"}},
        // Long runs of plain text, which are kept a word at a time, with what is not plain at every place in a word.
        {"abcdefghijklmno\bpqrstuvw\xFF\xF1xyz0123456789\0ABCDEFGHIJKLMNO\xFF\xFFPQRSTUVWXYZ\r\nabcdefghijklmnopq\r\n"s,
         {"abcdefghijklmnpqrstuvwxyz0123456789ABCDEFGHIJKLMNO\xFFPQRSTUVWXYZ", "abcdefghijklmnopq"}},
    };
    for (const auto& [bytes, lines] : cases) {
        // Size 1 cuts between all bytes and the last size cuts nowhere, so each command, pair and
        // line end is met both whole and split. The input is made anew for each size, since it
        // keeps state between pieces.
        for (size_t pieceSize = 1; pieceSize <= bytes.size(); ++pieceSize) {
            TelnetInput input;
            EXPECT_EQ(TypeInPieces(input, bytes, pieceSize), lines) << bytes << " in pieces of " << pieceSize;
        }
    }
}

TEST(TelnetInput, TakesRandomBytesInRunsAsItTakesThemOneAtATime) {
    // Every byte value, with the ones that are not plain text and the window's subnegotiation often among them, so
    // that they fall at every place of a word, in pieces of every size. The line end is known from the start, since the
    // first one that a terminal sends may be half of a pair that the next piece ends.
    constexpr unsigned char kOften[] = {0xFF, 0xFA, 0xF0, 0xFB, 0x1F, '\b', '\0', '\r', '\n'};
    // The fixed seed repeats the same rounds on each run of a build, so a failure can be looked
    // into again.
    std::mt19937 random(95);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(std::uniform_int_distribution<size_t>(1, 200)(random), '\0');
        for (char& byte : bytes) {
            const uint32_t pick = random();
            // About one byte in three comes from the list, the others from bits 8 to 15 of the
            // pick. A pick of 6 divides by 3 and gives entry 2, 0xF0; a pick of 0x4102 does not
            // and gives 0x41.
            byte = static_cast<char>(pick % 3 == 0 ? kOften[pick / 3 % std::size(kOften)] : pick >> 8);
        }
        TelnetInput oneAtATime;
        oneAtATime.SetLineTerminator("\r\n");
        const Lines expected = TypeInPieces(oneAtATime, bytes, 1);
        TelnetInput inRuns;
        inRuns.SetLineTerminator("\r\n");
        // The upper bound is one above the length, which keeps the range valid for a single byte
        // and lets the largest piece take in everything at once.
        const size_t pieceSize = std::uniform_int_distribution<size_t>(2, bytes.size() + 1)(random);
        ASSERT_EQ(TypeInPieces(inRuns, bytes, pieceSize), expected) << testing::PrintToString(bytes) << pieceSize;
        // Equal lines are not enough: the unfinished rest and the last width read must agree too,
        // or the two inputs would part at the next piece.
        EXPECT_EQ(inRuns.HeldBytes(), oneAtATime.HeldBytes());
        EXPECT_EQ(inRuns.TakeWindowWidth(), oneAtATime.TakeWindowWidth());
    }
}

TEST(TelnetInput, HoldsTheMemoryOfWhatIsUnfinishedAndNoMore) {
    TelnetInput input;
    const std::string longLine(100'000, 'x');
    EXPECT_EQ(TypeInPieces(input, "look\r\n" + longLine + "\r\n", 1024), Lines({"look", longLine}));
    // An idle terminal holds nothing, whatever it keeps for the next line.
    input.Feed("");
    EXPECT_EQ(input.HeldMemory(), 0u);
    // A short line left unfinished holds its bytes.
    EXPECT_EQ(TypeInPieces(input, "say hel", 3), Lines());
    // Exactly the seven bytes typed, with no spare room of the buffer that held the long line
    // before.
    EXPECT_EQ(input.HeldMemory(), 7u);
    // A long one the memory that holds it.
    EXPECT_EQ(TypeInPieces(input, "lo" + longLine, 4096), Lines());
    // The text goes on from "say hel", so 7 + 2 + 100,000 bytes are held. The upper limit allows
    // for spare capacity, but not for a second copy of the line.
    EXPECT_GE(input.HeldMemory(), longLine.size());
    EXPECT_LE(input.HeldMemory(), 2 * longLine.size());
}

TEST(TelnetInput, ReadsTheWindowWidthAndReportsABrokenSubnegotiation) {
    test::DebugRecorder bugs;
    TelnetInput input;
    // The width is the two bytes 0x01 0xFF, with the 0xFF doubled as Telnet demands: 1 * 256 + 255
    // = 511. The height, 0x00 0x2B, is read past. Single bytes put a cut inside the doubled pair
    // as well.
    EXPECT_EQ(TypeInPieces(input, "\xFF\xFA\x1F\x01\xFF\xFF\0\x2B\xFF\xF0hi\n"s, 1), Lines{"hi"});
    EXPECT_EQ(input.TakeWindowWidth(), 511);
    EXPECT_EQ(bugs.Take(), "");

    // The subnegotiation is given up at the x, which is lost with it, and the text after it is
    // read as typed again, so one bad sequence does not swallow the line.
    EXPECT_EQ(TypeInPieces(input, "\xFF\xFA\x18xyz\n", 1), Lines{"yz"});
    EXPECT_THAT(bugs.Take(), HasSubstr("TELNET SB incorrectly terminated\n"));
}

std::string Repeated(std::string_view text, size_t times) {
    std::string repeated;
    for (size_t time = 0; time < times; ++time) repeated += text;
    return repeated;
}

// The output is taken without any closing call, so what the printer still held back would be
// missing from the result.
std::string Render(std::string_view text, uint16_t width = 20) {
    TelnetTextPrinter printer;
    printer.SetWindowWidth(width);
    printer.PrintText(text);
    return printer.GetOutput();
}

TEST(TelnetTextPrinter, WrapsAlignsAndStyles) {
    // Width counts what is seen: the bold case has 10 + 1 + 9 = 20 columns and stays on one line
    // despite its escape codes. A word longer than the line is left whole. A link's address
    // follows its text only when it is a web address that the text does not already name.
    const std::pair<const char*, const char*> cases[] = {
        {"one two three four five six\n", "one two three four \nfive six\n"},
        {"12345678901234567890 next\n", "12345678901234567890\nnext\n"},
        {"a 1234567890123456789012345\n", "a 1234567890123456789012345\n"},
        {"<b>1234567890</b> 123456789\n", "\x1B[1m1234567890\x1B[22m 123456789\n"},
        {"<a href='?go'>go</a>", "\x1B[4mgo\x1B[24m"},
        {"<a href='http://a.b'>go</a>", "\x1B[4mgo\x1B[24m [http://a.b]"},
        {"<a href='http://a.b/c'>a.b</a>", "\x1B[4ma.b\x1B[24m"},
        {"<font color=#f0f>x</font>", "\x1B[37;40m\x1B[J\x1B[35mx\x1B[37m"},
        {"<p align=right>1234567890</p>", "        1234567890\n"},
        {"<center>1234567890</center>", "     1234567890\n"},
        {"a\tb c", "a\t b c"},
    };
    for (const auto& [text, shown] : cases) EXPECT_THAT(Render(text), HasSubstr(shown)) << text;
    // A margin far beyond the window must not be turned into that many spaces.
    EXPECT_LT(Render("<p style='margin-left: 999999999px'>x</p>").size(), 100u);
}

TEST(TelnetTextPrinter, ShowsALinkWhateverTheDiskHoldsOfItsPath) {
    test::TempFolder folder;
    const std::string town = folder.Path("town");
    const std::string text = StrCat("<a href='", town, "'>", town, ".qxs</a> <a href='", town, "/../town'>t</a>");
    // Rendered once before the file exists and once after, from the same text, so a difference
    // could only come from looking at the disk. The width of 200 gives a long folder path room on
    // one line.
    const std::string withoutFile = Render(text, 200);
    folder.Write("town.qxs", "");
    EXPECT_EQ(Render(text, 200), withoutFile);
    EXPECT_THAT(withoutFile, HasSubstr(StrCat(" [", town, "]")));
}

TEST(TelnetTextPrinter, ReadsAnyNumberOfLinksInTimeBoundedByTheText) {
    std::string dotted;
    for (int link = 0; link < 10; ++link) dotted += StrCat("<a href='", Repeated("./", 2'000), "x'>y</a> ");
    // The address differs from the long run of the same letter only at its last byte. Searching
    // the text for it by plain comparison would cost about 1,000 steps at 300,000 places for each
    // of 300 links, some 90 billion in all.
    const std::string nearly = Repeated("a", 1'000);
    const std::string cases[] = {
        dotted,
        Repeated("<a href=x>y</a>", 52'000),
        Repeated("<a href='http://q'>y</a>", 32'000),
        StrCat(Repeated("a", 300'000), Repeated(StrCat("<a href='http://", nearly, "b'>y</a>"), 300)),
    };
    for (const std::string& text : cases) {
        std::string shown;
        // Only the rendering is measured, not the building of the texts.
        const test::Cost cost = test::MeasureCost([&] { shown = Render(text, 80); });
        EXPECT_LT(cost.time, test::TimeBudget(300ms)) << text.substr(0, 40) << " of " << text.size();
        EXPECT_THAT(shown, HasSubstr("y")) << text.substr(0, 40);
    }
}

TEST(TelnetTextPrinter, ShowsTagsNestedTooDeepToBeOpenedAsTheOutermostOfThem) {
    const std::string sheet = "<style>p b{color:red}</style><p>";
    std::string nested = sheet;
    // The rule for a b inside a p applies at each of the 40,000 levels, so the depth tries the
    // matching of styles as well as the nesting of tags.
    for (int depth = 0; depth < 40'000; ++depth) nested += "<b>";
    EXPECT_EQ(Render(nested + "deep"), Render(sheet + "<b>deep"));
}

// Plays both peers of the session: what it writes to the terminal gathers in `screen`, and what it
// sends to the world in `sent`.
class TelnetSessionTest : public testing::Test, TelnetSession::Peers {
protected:
    void WriteToTerminal(std::string_view bytes) override { screen += bytes; }
    void SendToWorld(MessageView message) override {
        // The body is copied, so that LastSent can decode it after the call that brought it has
        // returned.
        sent.push_back({message.type, {message.body.begin(), message.body.end()}});
    }

    void Show(auto fields) { session.Show(EncodeMessage(fields)); }
    std::string Screen() {
        // The prompt is drawn only on request, so it has to be refreshed before the screen is
        // read. The exchange empties `screen`, and the next call returns only what was written
        // since.
        session.RefreshPrompt(">");
        return std::exchange(screen, "");
    }
    template <typename Fields>
    Fields LastSent() {
        // On an empty vector the index wraps round to the largest size_t and at() throws, so the
        // test fails before back() is reached.
        EXPECT_EQ(sent.at(sent.size() - 1).type, Fields::kType);
        return DecodeMessage<Fields>(sent.back().body).value();
    }

    TelnetSession session{*this};
    std::string screen;
    std::vector<Message> sent;
};

TEST_F(TelnetSessionTest, AsksAgainUntilTheAnswerFits) {
    Show(to_client::Prompt{.question = "Age?", .types = InputType::kNum, .request = 3});
    // The alert comes while the prompt is open and waits its turn: the screen shows only the first
    // question until that is answered.
    Show(to_client::Alert{4, "Sure?", "", {"Yes", "Not really", ""}});
    EXPECT_EQ(Screen(), "Age? ");
    // A number must fill the whole line, be finite and be written in decimal; 1e99 is beyond what
    // a float can hold.
    for (const char* unfit : {"old", "", "1x", "inf", "0x10", "1e99"}) {
        session.HandleLine(unfit);
        EXPECT_EQ(Screen(), "\aAge? ") << unfit;
    }
    session.HandleLine("4.5");
    EXPECT_EQ(LastSent<to_server::PromptAnswer>().answer.number, 4.5f);

    EXPECT_EQ(Screen(), "Sure? [\x1B[1mYes\x1B[22m] [Not really] ");
    session.HandleLine("maybe");
    // Part of a button's text is enough to choose it, here the middle of "Not really". The button
    // without a text was not offered at all.
    session.HandleLine("rea");
    EXPECT_EQ(LastSent<to_server::AlertAnswer>().button, "Not really");
    // The bell is from "maybe". The alert was answered before the next refresh, so its question is
    // not drawn again.
    EXPECT_EQ(Screen(), "\a> ");
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(TelnetSessionTest, HidesAPasswordUntilItIsGivenOrWithdrawn) {
    Show(to_client::Prompt{.question = "Word:", .types = InputType::kPassword, .request = 1});
    // 0xFF 0xFB 0x01 is Telnet's WILL ECHO: the server claims the echo, and the terminal stops
    // showing what is typed.
    EXPECT_EQ(Screen(), "\xFF\xFB\x01Word: ");
    session.HandleLine("secret");
    // The terminal did not show the Enter key either, so the line break comes from the session,
    // before WONT ECHO gives the echo back.
    EXPECT_EQ(Screen(), "\r\n\xFF\xFC\x01> ");
    EXPECT_EQ(LastSent<to_server::PromptAnswer>().answer.kind, ArgumentKind::kRawText);

    Show(to_client::Prompt{.types = InputType::kPassword, .request = 2});
    Show(to_client::CancelRequest{2});
    // Echo is handed back on withdrawal as on an answer, but without a line break, since no line
    // was typed.
    EXPECT_EQ(Screen(), "\xFF\xFB\x01\xFF\xFC\x01> ");
    session.HandleLine("look");
    EXPECT_EQ(AsText(LastSent<to_server::TextLine>().bytes), "look\r\n");
}

TEST_F(TelnetSessionTest, HasTheWorldLookUpAChoice) {
    Show(to_client::Prompt{.types = InputType::kAnything, .source = SourceKind::kWorld, .request = 9});
    session.HandleLine("west");
    EXPECT_EQ(LastSent<to_server::PromptLookup>().text, "west");
    Show(to_client::LookupResult{});
    // An empty result does not end the request: the session asks for possible entries under the
    // same number before it tells the player anything.
    EXPECT_EQ(LastSent<to_server::PromptCompletion>().request, 9u);
    Show(to_client::Completions{{"north", "north", "nose"}});
    // The doubled "north" is listed once. The prompt has no question, so nothing follows the list.
    EXPECT_EQ(Screen(), "\aInvalid entry: west\r\nPossible entries: north   nose\r\n");

    const ObjectCode north{ObjectCodeKind::kString, 77};
    session.HandleLine("nor");
    Show(to_client::LookupResult{north});
    EXPECT_EQ(LastSent<to_server::PromptAnswer>().answer.object, north);
}

TEST_F(TelnetSessionTest, ShowsTheChoicesOfAListAndAnEmptyLineTakesOnlyWhatTheWorldGave) {
    constexpr InputTypes kMayBeNull{InputType::kAnything, InputType::kNull};
    constexpr InputTypes kMustBeOne{InputType::kAnything};
    const std::string shown = "Choices: bread, dagger, rope\r\nWhat'll it be? ";
    struct Case {
        std::string_view defaultText;
        InputTypes types;
        std::optional<std::string_view> lookedUp;  ///< Else null is the answer, or with `asksAgain` nothing is.
        bool asksAgain = false;
    };
    const Case cases[] = {
        {"", kMayBeNull, std::nullopt},
        {"rope", kMayBeNull, "rope"},
        {"rope", kMustBeOne, "rope"},
        {"", kMustBeOne, std::nullopt, true},
    };
    uint32_t request = 20;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.defaultText);
        Show(to_client::Prompt{.defaultText = test.defaultText,
                               .question = "What'll it be?",
                               .types = test.types,
                               .source = SourceKind::kList,
                               .request = ++request});
        EXPECT_EQ(Screen(), "What'll it be? ");
        // A list asks for its choices as soon as it opens, with an empty text, before a line is
        // typed.
        const auto asked = LastSent<to_server::PromptCompletion>();
        EXPECT_EQ(std::pair(asked.text, asked.request), std::pair(std::string_view(), request));
        Show(to_client::Completions{{"bread", "dagger", "rope"}});
        EXPECT_EQ(Screen(), shown);

        const size_t before = sent.size();
        // An empty line stands for the default. With "rope" it is looked up like a typed line;
        // without one it answers null where null is allowed, and otherwise brings the question
        // back.
        session.HandleLine("");
        if (test.asksAgain) {
            EXPECT_EQ(sent.size(), before);
            EXPECT_EQ(Screen(), shown);
            // A line that names none of them is told so, and the question stays, though it might be refused.
            session.HandleLine("brad");
            Show(to_client::LookupResult{});
            EXPECT_EQ(Screen(), "\aInvalid entry: brad\r\n" + shown);
            session.HandleLine("dag");
            EXPECT_EQ(LastSent<to_server::PromptLookup>().text, "dag");
            Show(to_client::LookupResult{{ObjectCodeKind::kString, 5}});
        } else if (test.lookedUp) {
            EXPECT_EQ(LastSent<to_server::PromptLookup>().text, *test.lookedUp);
            Show(to_client::LookupResult{{ObjectCodeKind::kString, 5}});
        }
        const auto answer = LastSent<to_server::PromptAnswer>();
        EXPECT_EQ(answer.request, request);
        // The case that asks again ends with an object too, since "dag" was looked up and found
        // after the refusals.
        EXPECT_EQ(answer.answer.object.kind,
                  test.lookedUp || test.asksAgain ? ObjectCodeKind::kString : ObjectCodeKind::kNull);
        EXPECT_EQ(Screen(), "> ");
    }

    Show(to_client::Prompt{.question = "Which?", .types = kMayBeNull, .source = SourceKind::kList, .request = 40});
    EXPECT_EQ(Screen(), "Which? ");
    session.HandleLine("<b>x");
    Show(to_client::LookupResult{});
    EXPECT_EQ(LastSent<to_server::PromptCompletion>().request, 40u);
    // The choices have not come, so the question returns without them. The typed tag is shown as
    // text, not obeyed as bold.
    EXPECT_EQ(Screen(), "\aInvalid entry: <b>x\r\nWhich? ");
}

TEST_F(TelnetSessionTest, PrintsWhatTheWorldsScriptsPrintAndNothingOfTheServersFiles) {
    test::TempFolder folder;
    // The file does exist and the script names its real path, so the failure to open it comes from
    // the session's rule and not from a missing file.
    const std::string secret = folder.Write("secret.txt", "<b>the secret</b>");
    Show(to_client::ClientScripts{"alias look\n<b>Welcome</b>\n#include \"" + secret + "\"\n"});
    const std::string shown = Screen();
    EXPECT_THAT(shown, HasSubstr("\x1B[1mWelcome\x1B[22m"));
    EXPECT_THAT(shown, HasSubstr("unable to open"));
    EXPECT_THAT(shown, Not(HasSubstr("the secret")));
}

}  // namespace
}  // namespace orvak::server
