/*
 * Checks first how terminal bytes become tagged text, piece by piece, and then whole links to a
 * Telnet host and an IRC server. For a link the fixture listens on loopback, the client connects
 * by an address typed at its console, and the test accepts and writes the host's raw bytes. What
 * the client makes of them shows in its prompt state, output and console text, so the tests turn
 * the event loop until one of these changes. What it sends back is compared byte for byte.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "client/connection/terminal_text.h"
#include "client_fixture.h"
#include "support/debug_recorder.h"
#include "utils/files/locations.h"

// Telnet hosts and IRC servers: the console works as their terminal, over a link whose far end the test plays.

namespace orvak::test {
namespace {

using client::PromptState;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// The states a new link settles in. kTelnetHidden and kTelnetLogin come later in a session and do
// not count here.
bool IsTerminalState(PromptState state) {
    return state == PromptState::kTelnet || state == PromptState::kIrc;
}

// Each piece is one call to Convert on the same terminal, and the entry of `shown` at the same
// place is what that call returns, so both lists have the same length.
struct ConversionCase {
    std::vector<std::string_view> pieces;
    std::vector<std::string_view> shown;
};

TEST(TerminalTextTest, TerminalCodesBecomeTagsAndWhatIsCutOffWaitsForTheNextPiece) {
    // Tags close from the inside out. In the second case 22 ends the bold and takes the colour
    // inside it along, so Y is plain and the last code has nothing left to close. In the sixth,
    // "\x1B[3" is held back and becomes 31 with the next piece; the red then stays open past the
    // end of that piece.
    const ConversionCase cases[] = {
        {{"\x1B[1;31mhot\x1B[0m cold"}, {"<B><FONT COLOR=RED>hot</FONT></B> cold<CONTINUED>"}},
        {{"\x1B[1;31mX\x1B[22mY\x1B[m"}, {"<B><FONT COLOR=RED>X</FONT></B>Y<CONTINUED>"}},
        {{"\x1B[4mu\x1B[24m\x07"}, {"<U>u</U><BEEP><CONTINUED>"}},
        {{"\x1B[40ma\x1B[47mb\x1B[0m"}, {"<FONT COLOR=BLACK>a</FONT><FONT COLOR=GRAY>b</FONT><CONTINUED>"}},
        {{"\x1B[2J\x1B[;Hplain\x1BZ"}, {"plain<CONTINUED>"}},
        {{"a\x1B[3", "1mb"}, {"a<CONTINUED>", "<FONT COLOR=RED>b<CONTINUED>"}},
        {{"x\x1B", "[1my"}, {"x<CONTINUED>", "<B>y<CONTINUED>"}},
        {{"x <i", "t>"}, {"x <CONTINUED>", "<it><CONTINUED>"}},
    };
    for (const ConversionCase& test : cases) {
        client::TerminalText terminal;
        std::vector<std::string> shown;
        for (const std::string_view piece : test.pieces) shown.push_back(terminal.Convert(piece));
        EXPECT_THAT(shown, testing::ElementsAreArray(test.shown)) << test.pieces.front();
    }
}

TEST(TerminalTextTest, UnknownSequencesAreReportedOncePerParameterAndTooManyParametersOnce) {
    DebugRecorder recorder;
    client::TerminalText terminal;
    // Two parameters, 1 and 2, so the same code is reported twice below.
    EXPECT_EQ(terminal.Convert("\x1B[1;2Hx"), "x<CONTINUED>");
    // Eleven parameters: nine zeros, 1 and 4. The tenth still counts and opens the bold; the
    // eleventh is dropped, so no underline opens.
    EXPECT_EQ(terminal.Convert("\x1B[0;0;0;0;0;0;0;0;0;1;4my"), "<B>y<CONTINUED>");
    EXPECT_EQ(recorder.Take(),
              "BUG: Unhandled terminal escape code 'H'\nBUG: Unhandled terminal escape code 'H'\n"
              "BUG: Terminal escape code params overflow\n");
    // Ten fill the list: all ten count, and the list is reported full; nine do not fill it.
    EXPECT_EQ(terminal.Convert("\x1B[0;0;0;0;0;0;0;0;0;4mz"), "</B><U>z<CONTINUED>");
    EXPECT_EQ(recorder.Take(), "BUG: Terminal escape code params overflow\n");
    // The terminal keeps its state between calls, so the zeros close the underline that the call
    // before opened.
    EXPECT_EQ(terminal.Convert("\x1B[0;0;0;0;0;0;0;0;0mw"), "</U>w<CONTINUED>");
    EXPECT_EQ(recorder.Take(), "");
}

TEST(TerminalTextTest, AHeldRunWithoutAnEndIsShownOnceItIsLong) {
    client::TerminalText terminal;
    EXPECT_EQ(terminal.Convert("<"), "<CONTINUED>");
    const std::string run(client::TerminalText::kMostHeld, 'a');
    // With the "<" already held this makes one character more than kMostHeld, so the whole run is
    // let out as it stands. Nothing is held after that, and the "b" below is shown at once.
    EXPECT_EQ(terminal.Convert(run), "<" + run + "<CONTINUED>");
    EXPECT_EQ(terminal.Convert("b"), "b<CONTINUED>");
}

/// The far end is a terminal host on loopback that the test plays.
class TerminalLinkTest : public ClientTest {
protected:
    ~TerminalLinkTest() override { SocketLib::Instance().CloseSocket(listener); }

    /// Then the host accepts.
    void Connect(std::string_view scheme) {
        front.GuestLogin();
        EXPECT_TRUE(front.ParseUserCommand(std::string(scheme) + "://127.0.0.1:" + std::to_string(port)));
    }
    void AwaitTerminal() {
        EXPECT_TRUE(PumpUntil([&] { return IsTerminalState(front.State()); }));
    }

    /// What the front end has been given to show since the last call, as one text.
    std::string TakeOutput() {
        // Waits for at least one text, so a call when nothing is due fails. Clearing the list lets
        // the next call, or a count of its entries, start from zero.
        EXPECT_TRUE(PumpUntil([&] { return !front.output.empty(); }));
        std::string all;
        for (const std::string& text : front.output) all += text;
        front.output.clear();
        return all;
    }

    // Has to stay above `listener`: members are initialised in the order of declaration, and
    // opening the socket puts the chosen port here for Connect to use.
    uint16_t port = 0;
    SocketId listener = SocketLib::Instance().OpenServerSocket(port, kLocalHostAddress);
};

TEST_F(TerminalLinkTest, ATelnetHostIsAnsweredShownAndTypedTo) {
    Connect("telnet");
    WirePeer host = WirePeer::AcceptFrom(listener);
    AwaitTerminal();
    EXPECT_EQ(front.State(), PromptState::kTelnet);
    EXPECT_EQ(Core().console.lastAddress, "telnet://127.0.0.1:" + std::to_string(port));

    // In Telnet's terms the host sends DO for option 31, and the client refuses with WONT (0xFC).
    // The doubled 0xFF at the end stands for one 0xFF of text, and the line break is shown as \n
    // alone.
    host.Send(
        "\xFF\xFD\x1F"
        "Hello, \x1B[1;32mworld\x1B[0m!\r\n\xFF\xFF");
    EXPECT_EQ(TakeOutput(), "Hello, <B><FONT COLOR=GREEN>world</FONT></B>!\n\xFF<CONTINUED>");
    EXPECT_EQ(host.Receive(3), "\xFF\xFC\x1F");

    // A command cut off at the end of a read is finished by the next.
    host.Send("\xFF");
    // Lets the client read the lone 0xFF by itself. Without this the two sends could arrive in one
    // read, and the cut would not be tested.
    PumpUntilIdle();
    host.Send("\xFB\x01Password: ");
    EXPECT_EQ(TakeOutput(), "Password: <CONTINUED>");
    // The host's WILL for option 1, echo, is accepted with DO. As the host now does the echoing,
    // the prompt changes to the hidden one until the WONT further down is answered with DONT.
    EXPECT_EQ(host.Receive(3), "\xFF\xFD\x01");
    EXPECT_EQ(front.State(), PromptState::kTelnetHidden);
    EXPECT_TRUE(front.ParseUserCommand("secret"));
    EXPECT_EQ(host.Receive(8), "secret\r\n");

    host.Send("\xFF\xFC\x01");
    EXPECT_TRUE(PumpUntil([&] { return front.State() == PromptState::kTelnet; }));
    EXPECT_EQ(host.Receive(3), "\xFF\xFE\x01");
    EXPECT_TRUE(front.ParseUserCommand("look"));
    EXPECT_EQ(host.Receive(6), "look\r\n");

    host.EndOutput();
    EXPECT_TRUE(PumpUntil([&] { return front.State() == PromptState::kAddress; }));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Connection closed.\n"));
}

TEST_F(TerminalLinkTest, ATelnetTriggerRunsOnceForTheFirstTextThatMatches) {
    Connect("telnet");
    WirePeer host = WirePeer::AcceptFrom(listener);
    AwaitTerminal();
    std::vector<std::string> fired;
    for (const std::string_view text : {"login:", "in:"}) {
        Core().connection.AddTelnetTrigger(text, 7, [&](std::string_view seen, uint32_t value) {
            fired.push_back(std::string(seen) + std::to_string(value));
        });
    }
    // Holds "in:" but not "login:", so only the second trigger fires. The next text holds both,
    // but "in:" has been used up, which leaves two firings and not three.
    host.Send("Please log in: ");
    EXPECT_TRUE(PumpUntil([&] { return !front.output.empty(); }));
    host.Send("login:");
    EXPECT_TRUE(PumpUntil([&] { return fired.size() == 2; }));
    EXPECT_THAT(fired, ElementsAre("in:7", "login:7"));
}

TEST_F(TerminalLinkTest, TheUsersTelnetScriptGivesThePasswordTrigger) {
    const std::string script = GetUserConfigFile("telnet.qxs");
    std::filesystem::create_directories(std::filesystem::path(script).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the script is complete
    // on disk before the client connects.
    std::ofstream(script) << "#define PASSWORD_TRIGGER \"pass:\"\n";
    Connect("telnet");
    WirePeer host = WirePeer::AcceptFrom(listener);
    AwaitTerminal();
    host.Send("Your pass: ");
    EXPECT_TRUE(PumpUntil([&] { return front.State() == PromptState::kTelnetLogin; }));
}

TEST_F(TerminalLinkTest, AnIrcServerLeadsThroughRegistrationIntoAChannel) {
    Connect("irc");
    WirePeer server = WirePeer::AcceptFrom(listener);
    AwaitTerminal();
    EXPECT_EQ(front.State(), PromptState::kIrc);
    EXPECT_EQ(front.GetDefaultPromptText(), "NICK Guest");

    EXPECT_TRUE(front.ParseUserCommand("NICK ada"));
    // The one NICK command also sends the USER line that registration needs, and the suggested
    // command moves on to JOIN.
    EXPECT_EQ(server.ReceiveUntil("\r\nUSER Guest localhost 127.0.0.1 :Guest\r\n"),
              "NICK ada\r\nUSER Guest localhost 127.0.0.1 :Guest\r\n");
    EXPECT_THAT(front.ConsoleText(), HasSubstr("Waiting for response from host...\n"));
    EXPECT_EQ(front.GetDefaultPromptText(), "JOIN ");

    server.Send(":irc.test 001 ada :Welcome <b>ada</b>\r\nPING :token\r\n");
    // Markup in the server's text is escaped, so it shows as typed. The PING is answered with its
    // token and adds nothing to the output.
    EXPECT_EQ(TakeOutput(), "<SPAN CLASS='system irc'></SPAN> Welcome &lt;b&gt;ada&lt;/b&gt;");
    EXPECT_EQ(server.ReceiveUntil("\r\n"), "PONG token\r\n");

    EXPECT_TRUE(front.ParseUserCommand("MSG too soon"));
    EXPECT_THAT(front.ConsoleText(), HasSubstr("You must join a channel first!\n"));

    // The JOIN bears the client's own nick, and that puts it in the channel though the test typed
    // no JOIN. The \x02 pair becomes bold tags, while the <i> from the other user is escaped.
    server.Send(
        ":ada!u@h JOIN :#cellar\r\n:bob!b@h PRIVMSG #cellar :\x02hi\x02 <i>\r\n:irc.test 433 ada bo :in use\r\n");
    // Counts from zero because TakeOutput has cleared the welcome text.
    EXPECT_TRUE(PumpUntil([&] { return front.output.size() == 3; }));
    EXPECT_THAT(front.output, ElementsAre("<SPAN CLASS='system irc'>ada JOIN</SPAN> :#cellar",
                                          "<SPAN CLASS='system irc'>bob</SPAN> <B>hi</B> &lt;i&gt;",
                                          "<SPAN CLASS='system irc'>Error:</SPAN> bo :in use"));
    EXPECT_TRUE(front.GetChatMode());
    EXPECT_EQ(front.GetDefaultPromptText(), "MSG ");
    EXPECT_TRUE(front.ParseUserCommand("MSG hello"));
    EXPECT_EQ(server.ReceiveUntil("\r\n"), "PRIVMSG #cellar :hello\r\n");
}

TEST_F(TerminalLinkTest, AnIrcAddressWithoutAPortConnectsNowhere) {
    front.GuestLogin();
    EXPECT_TRUE(front.ParseUserCommand("irc://127.0.0.1"));
    // Checked without turning the event loop: the command itself is accepted, but the client is
    // back at the address prompt by the time it returns.
    EXPECT_EQ(front.State(), PromptState::kAddress);
    EXPECT_THAT(front.events, Contains("closed"));
}

}  // namespace
}  // namespace orvak::test
