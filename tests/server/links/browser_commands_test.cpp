// What a browser's player types, completes, clicks and answers, as a scripted browser meets the world's port: the
// server reads the lines, asks for what they leave out, and runs the verbs.

#include <gmock/gmock.h>

#include <chrono>

#include "server/host/hub/server_hub_link.h"
#include "server/links/browser/flash_link.h"
#include "server/model/world/world.h"
#include "server/players/browser/web_client_state.h"
#include "server/players/clients/client_table.h"
#include "support/project_paths.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/scheduling/global_timer.h"
#include "utils/strings/format.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

constexpr char kWorld[] = R"qx(
/world/maxx = 5
/world/maxy = 5

/mob/verb/say(message as text)
	world << "[usr] says: [message]"

/mob/verb/pair(first as text, second as text)
	usr << "paired [first] and [second]"

/mob/verb/count(n as num)
	usr << "counted [n]"

/mob/verb/finish()
	usr << "done"

/mob/verb/send(f as file)
	usr << "sent [f] of [length(file2text(f))] bytes"

/mob/verb/north()
	usr << "the north verb"

/mob/verb/where()
	usr << "at [x],[y]"

/mob/verb/ring()
	usr << "rang the first bell"

/mob/verb/ring_again()
	set name = "ring"
	usr << "rang the second bell"

/mob/verb/face()
	client.dir = SOUTH
	usr << "facing south"

/mob/verb/take()
	var/f = input("Which file?", "Taking") as file
	usr << "took [f]"


/mob/verb/choose(c in list("red", "green", "blue"))
	usr << "chose [c]"

/mob/verb/ask()
	var/n = input("Your name?", "Naming") as text
	usr << "named [n]"
	var/c = input("Which?", "Choosing") in list("red", "blue")
	usr << "chose [c]"
	var/a = alert("Sure?", "Check", "Yes")
	usr << "alerted [a]"

/obj/item/verb/get()
	set src in oview(1)
	usr << "got [src]"

/obj/item/sword
/obj/item/shield

/obj/lever/verb/touch()
	set src in view()
	usr << "touched the lever at [x],[y]"

/obj/lever/Click(location, control, params)
	usr << "pulled [src] on [location] in [control] with [params]"

/obj/lever/MouseDrop(over, from, onto, from_control, onto_control, params)
	usr << "dropped [src] on [over] at [onto] with [params]"

// Two sources of one verb name that the player need not name: the bell stands on the nearer tile, but its box lies two
// tiles off, while the gong's box reaches to the player.
/obj/bell
	bound_x = -64
/obj/bell/verb/chime()
	set src = view()
	usr << "the bell chimes"
/obj/gong
	bound_x = -40
	bound_y = -10
/obj/gong/verb/chime()
	set src = view()
	usr << "the gong chimes"

/mob/Login()
	..()
	loc = locate(2, 2, 1)
	var/obj/S = new /obj/item/sword(locate(3, 2, 1))
	new /obj/item/shield(locate(2, 3, 1))
	var/obj/L = new /obj/lever(locate(1, 2, 1))
	var/obj/M = new /obj/lever(locate(2, 1, 1))
	new /obj/bell(locate(1, 3, 1))
	new /obj/gong(locate(4, 3, 1))
	// The browser is to be shown them first.
	sleep(2)
	src << "ready sword=\ref[S] lever=\ref[L] other=\ref[M]"
)qx";

class BrowserCommands : public testing::Test {
protected:
    BrowserCommands() {
        hub.PointSettingsHere();
        hub.AddCertificate("ADACERT", "Ada");
        server.Start(kWorld, {"-ip 127.0.0.1", "-webclient"}, "0");
        port = server.GetServerPort();
        // The browser is shown every obj, as its map would show them.
        shower.Start(10ms, TimerMode::kPeriodic, [] {
            ForEachClient([](ServerClient& client) {
                WebClientState* state = WebStateOf(client);
                if (!state || !client.IsLoggedIn()) return;
                for (uint32_t id = 0; id < 16; ++id) {
                    if (const Obj* obj = GetObj(id)) UpdateWebMapObj(state->objects, obj->self);
                }
            });
        });
    }
    ~BrowserCommands() override {
        shower.Abort();
        server.CloseServer();
        EndServerHubLink();
    }

    std::string Play(std::string_view steps) const {
        return test::RunShellWhilePumping(StrFormat("python3 %s %u ADACERT %.*s",
                                                    test::SourcePath("tests/support/scripts/browser_player.py").c_str(),
                                                    port, static_cast<int>(steps.size()), steps.data()))
            .output;
    }

    test::StandInHub hub;
    test::TestServer server;
    GlobalTimer shower;
    uint32_t port = 0;
};

TEST_F(BrowserCommands, ALineWithoutItsArgumentAsksForItAndTheAnswerRunsTheLine) {
    // Two questions open at once have the ids -1 and -2.
    const std::string seen =
        Play("'type:say hello there' type:say type:count 'answer#-2:12abc' 'answer#-1:hi \"there\"' 'wait:hi'");
    EXPECT_THAT(seen, HasSubstr("text Ada says: hello there<br/>\n"));
    EXPECT_THAT(seen, HasSubstr("prompt say|Please enter some text.|0x4|-1|\n"));
    EXPECT_THAT(seen, HasSubstr("prompt count|Please enter a number.|0x8|-2|\n"));
    EXPECT_THAT(seen, HasSubstr("text Ada says: hi &quot;there&quot;<br/>\n"));
    EXPECT_THAT(seen, Not(HasSubstr("counted")));
    EXPECT_THAT(seen, Not(HasSubstr("goodbye")));
}

TEST_F(BrowserCommands, ATypedLineLosesWhatATerminalWouldObey) {
    const std::string seen = Play("'type:say a\x1B]0;TAKEN\x07\x1B[2Jb' 'wait:says'");
    EXPECT_THAT(seen, HasSubstr("text Ada says: a]0;TAKEN[2Jb<br/>\n"));
}

TEST_F(BrowserCommands, AQuoteLeftOpenBeforeAMissingArgumentIsClosedInTheLineThatTheAnswerJoins) {
    const std::string seen = Play("'type:pair \"one' answer:two 'type:pair \"three\"' answer:four 'wait:four'");
    EXPECT_THAT(seen, HasSubstr("prompt pair \"one\" |Please enter some text.|0x4|-1|\n"));
    EXPECT_THAT(seen, HasSubstr("text paired one and two<br/>\n"));
    EXPECT_THAT(seen, HasSubstr("prompt pair \"three\"|Please enter some text.|0x4|-1|\n"));
    EXPECT_THAT(seen, HasSubstr("text paired three and four<br/>\n"));
}

TEST_F(BrowserCommands, AVerbOfObjectsInViewAsksWhichOneAndRunsOnTheChoice) {
    const std::string seen = Play("type:get answer:shield 'type:get sword'");
    EXPECT_THAT(seen, HasSubstr("prompt get|Please make a selection.|0x2|-1|sword,shield\n"));
    EXPECT_THAT(seen, ContainsRegex("text got the shield<br/>\n(.|\n)*text got the sword<br/>\n"));
}

TEST_F(BrowserCommands, ObjectsOfOneNameAreOfferedEachByItsOwnWordAndTheChosenOneIsUsed) {
    // Both levers offer the verb, and the word "lever" names both: either way the player is asked which one.
    const std::string seen = Play(
        "type:touch 'answer:lever.33554434' 'wait:touched' 'type:touch lever' 'answer:lever.33554435' 'wait:touched'");
    const std::string asked = "prompt touch|Please make a selection.|0x2|-1|lever.33554434,lever.33554435\n";
    const size_t first = seen.find(asked + "text touched the lever at 1,2<br/>\n");
    ASSERT_NE(first, std::string::npos) << seen;
    EXPECT_NE(seen.find(asked + "text touched the lever at 2,1<br/>\n", first + 1), std::string::npos) << seen;
}

TEST_F(BrowserCommands, AChoiceOfAListIsCompletedAndMayBeTypedCutShort) {
    const std::string seen = Play("'complete:choose gr' 'type:choose bl' 'wait:chose'");
    EXPECT_THAT(seen, HasSubstr("completion 0|tag|choose green |\n"));
    EXPECT_THAT(seen, HasSubstr("text chose blue<br/>\n"));
}

TEST_F(BrowserCommands, ATextIsShownAsAPageOfTheBrowserWindowWhenNoWindowIsNamed) {
    EXPECT_THAT(Play("page:hello"), ContainsRegex("page html/[^|]+\\|:browser\n"));
}

TEST_F(BrowserCommands, APlayerRunsOneCommandATickAndAFewWaitTheirTurn) {
    // Sent at once: the first runs, the second waits, and repeats of the last one waiting are dropped; different
    // lines wait up to four, and each runs in a tick of its own.
    const std::string seen = Play(
        "'type:count 1' 'type:count 1' 'type:count 1' 'type:count 1' 'type:count 1' "
        "'wait:counted 1' 'wait:counted 1' 'type:count 2' 'type:count 3' 'type:count 4' 'type:count 5' "
        "'type:count 6' 'type:count 7' 'wait:counted 5'");
    const auto times = [&](std::string_view text) {
        size_t count = 0;
        for (size_t at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1)) ++count;
        return count;
    };
    EXPECT_EQ(times("counted 1<"), 2u) << seen;
    EXPECT_THAT(seen, ContainsRegex("counted 2(.|\n)*counted 3(.|\n)*counted 4(.|\n)*counted 5"));
    EXPECT_EQ(times("counted 7<"), 0u) << seen;
}

TEST_F(BrowserCommands, AStepWordStepsTheWayThatTheViewIsTurned) {
    const std::string seen =
        Play("type:.north type:where 'wait:at ' type:face 'wait:facing' type:.north type:where 'wait:at ' type:north");
    EXPECT_THAT(seen, ContainsRegex("text at 2,3<br/>\n(.|\n)*text at 2,2<br/>\n"));
    // A verb of the same name as a step word wins over it.
    EXPECT_THAT(seen, HasSubstr("text the north verb<br/>\n"));
}

TEST_F(BrowserCommands, TwoVerbsOfOneNameThatTheSameSourceOffersRunTheFirst) {
    const std::string seen = Play("type:ring");
    EXPECT_THAT(seen, ContainsRegex("text rang the [a-z]+ bell<br/>\n"));
    EXPECT_THAT(seen, Not(HasSubstr("prompt ring")));
}

TEST_F(BrowserCommands, OfTwoSourcesThatNeedNoNameTheOneWhoseBoxIsNearerRuns) {
    const std::string seen = Play("type:chime 'wait:chimes'");
    EXPECT_THAT(seen, HasSubstr("text the gong chimes<br/>\n"));
    EXPECT_THAT(seen, Not(HasSubstr("bell")));
}

TEST_F(BrowserCommands, TheWorldsPromptsAndAlertsAreShownAndAnswered) {
    const std::string seen = Play("type:ask answer:Bob answer:bl answer:y");
    EXPECT_THAT(seen, ContainsRegex("input [0-9]+\\|Your name\\?\\|Naming\n"));
    EXPECT_THAT(seen, HasSubstr("text named Bob<br/>\n"));
    // The server lists what a prompt of a list may be answered with, and an answer may abbreviate a choice.
    EXPECT_THAT(seen, ContainsRegex("input [0-9]+\\|Which\\?\\|Choosing\n"));
    EXPECT_THAT(seen, HasSubstr("text chose blue<br/>\n"));
    EXPECT_THAT(seen, ContainsRegex("alert [0-9]+\\|Sure\\?\\|Check\n"));
    EXPECT_THAT(seen, HasSubstr("text alerted Yes<br/>\n"));
}

TEST_F(BrowserCommands, AWordIsCompletedToTheNamesThatItBegins) {
    const std::string seen = Play("complete:sa complete:s 'complete:get sw'");
    // The text that the verb wants next is opened for the player.
    EXPECT_THAT(seen, HasSubstr("completion 0|tag|say \"|\n"));
    EXPECT_THAT(seen, ContainsRegex("completion 2\\|tag\\|\\|[a-z,]*say[a-z,]*\n"));
    // A step word is never a completion: it is taken only when it is typed whole.
    EXPECT_THAT(seen, Not(ContainsRegex("completion 2\\|tag\\|\\|[a-z,]*south[a-z,]*\n")));
    EXPECT_THAT(seen, HasSubstr("completion 0||s|\n"));
    EXPECT_THAT(seen, HasSubstr("completion 0|tag|get sword |\n"));
}

TEST_F(BrowserCommands, AClickCallsTheObjectsClickAndAMenuListsItsVerbs) {
    const std::string seen = Play("click:lever:40:10 drop:lever:sword query:sword menu:sword menu:lever");
    EXPECT_THAT(seen, HasSubstr("text pulled the lever on the turf in mapwindow with "
                                "screen-loc=2:8,1:10;left=1;icon-x=3;icon-y=4<br/>\n"));
    EXPECT_THAT(seen,
                HasSubstr("text dropped the lever on the sword at the turf with screen-loc=3:6,2:8;right=1<br/>\n"));
    // Of the sword and what shares its turf, only the sword has a verb.
    EXPECT_THAT(seen, HasSubstr("query 2000000\n"));
    EXPECT_THAT(seen, HasSubstr("menu get|sword.33554432|\n"));
    // The lever offers its own verb, named by the lever's word.
    EXPECT_THAT(seen, HasSubstr("menu touch|lever.33554434|\n"));
}

TEST_F(BrowserCommands, AVerbWithAFileRunsOnceTheFileHasCome) {
    const std::string seen = Play(
        "type:take answer:other.txt upload:again 'wait:took' type:send "
        "\"type:send 'notes.txt'\" upload:hello 'wait:sent'");
    EXPECT_THAT(seen, HasSubstr("prompt send|Please choose a file.|0x10|-1|\n"));
    EXPECT_THAT(seen, HasSubstr("text sent notes.txt of 5 bytes<br/>\n"));
    EXPECT_EQ(seen.find("text sent"), seen.rfind("text sent"));
    // The world's own question for a file is answered once the browser has sent it.
    EXPECT_THAT(seen, ContainsRegex("file other.txt \n(.|\n)*text took other.txt<br/>\n"));
}

TEST_F(BrowserCommands, AFileThatCannotComeLetsTheWorldAskAgain) {
    const std::string seen = Play("type:take answer:huge.txt refuse answer:other.txt upload:again 'wait:took'");
    // The question that waited for the file is given up, and the world, which needs a file, asks again.
    EXPECT_THAT(seen, ContainsRegex("input [0-9]+\\|Which file\\?\\|Taking\n(.|\n)*file huge.txt \n(.|\n)*"
                                    "input [0-9]+\\|Which file\\?\\|Taking\n(.|\n)*text took other.txt<br/>\n"));
}

}  // namespace
}  // namespace orvak::server
