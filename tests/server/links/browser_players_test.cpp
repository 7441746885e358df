// Players in web browsers, as a browser and curl meet the world's port: its web server, and the WebSocket that a
// browser plays over, driven by a scripted browser.

#include <gmock/gmock.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>

#include "icons/formats/icon_files.h"
#include "server/host/hub/server_hub_link.h"
#include "server/links/browser/browser_uploads.h"
#include "server/links/browser/flash_link.h"
#include "server/links/web/html_pages.h"
#include "server/links/web/icon_frame_route.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "support/pictures.h"
#include "support/project_paths.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/bytes/checksums.h"
#include "utils/files/locations.h"
#include "utils/resources/rsc_table.h"
#include "utils/scheduling/global_timer.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr char kWorld[] = R"qx(
/world/maxx = 12
/world/maxy = 12
/world/maxz = 2
/mob/icon = 'hero.qxi'
/turf/stone/icon_state = "stone"

/client/script = "macro\n\tF1\treturn \"say \\\"help\\\"\"\n"

/client/Topic(topic)
	world.log << "topic [topic]"

/mob/Stat()
	stat("Health", 42)
	statpanel("Gear", "Sword")

/mob/verb/say(message as text)
	world << "[usr] says: [message]"

/mob/verb/give(count as num, message as text)
	usr << "[count] of [message]"

/mob/verb/finish()
	usr << "done"

/client/verb/wave()
	usr << "waved"

/mob/verb/point()
	usr.client.mouse_pointer_icon = 'hero.qxi'
	usr << "pointing"

/mob/verb/stride()
	step(usr, EAST)

/mob/verb/pave()
	new /turf/stone(locate(usr.x, usr.y + 1, usr.z))

var/mob/far

/mob/verb/spin()
	animate(usr, alpha = 128, time = 10, loop = -1)
	usr << "spin: ok"

/mob/verb/spinfar()
	far = new /mob(locate(1, 1, 2))
	animate(far, alpha = 128, time = 10, loop = -1)
	usr << "spinfar: ok"

/mob/verb/visit()
	far.loc = usr.loc
	usr << "visit: ok"

/mob/verb/glow()
	var/image/glow = image('hero.qxi', usr)
	usr.client.images += glow
	animate(glow, alpha = 64, time = 2)
	usr << "glow: ok"

/mob/Login()
	..()
	world << "<b>hi</b> & \"x\""
	src << browse("<html><head><title>t</title></head><body>page of [key]</body></html>")
)qx";

/// The files of the web folder, which is the test program's installation's own.
constexpr std::pair<std::string_view, std::string_view> kWebFiles[] = {
    {"b.js", "var b = 1;\n"},
    {"a.js", "var a = 1;\n"},
    {"skip.dart.js", "no\n"},
    {"defaultSkin.qxs", "macro\r\n"},
};

class BrowserPlayers : public testing::Test {
protected:
    BrowserPlayers() {
        hub.PointSettingsHere();
        hub.AddCertificate("ADACERT", "Ada");
        hub.AddCertificate("BOBCERT", "Bob");
        std::filesystem::create_directories(GetWebFile(""));
        for (const auto& [name, text] : kWebFiles) WriteWebFile(name, text);
        const std::optional<IconFileBytes> hero = writeIcon(IconType::kNative, test::DrawIcon("RG/GR RR/GG"));
        server.folder.Write("game/hero.qxi", AsText(ByteView(*hero)));
        server.Start(kWorld, {"-ip 127.0.0.1", "-webclient"}, "0");
        port = server.GetServerPort();
    }
    ~BrowserPlayers() override {
        server.CloseServer();
        EndServerHubLink();
    }

    /// Each file is replaced whole, so that the world serving the folder never reads one half written.
    static void WriteWebFile(std::string_view name, std::string_view text) {
        const std::string path = GetWebFile(name);
        const std::string written = StrFormat("%s.%d", path.c_str(), static_cast<int>(getpid()));
        std::FILE* file = std::fopen(written.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        std::filesystem::rename(written, path);
    }

    std::string Curl(std::string_view arguments) const {
        return test::RunShellWhilePumping(
                   StrFormat("curl -s --max-time 20 %.*s", static_cast<int>(arguments.size()), arguments.data()) +
                   StrFormat(" http://127.0.0.1:%u", port))
            .output;
    }
    std::string Fetch(std::string_view path, std::string_view options = "-i") const {
        return test::RunShellWhilePumping(StrFormat("curl -s --max-time 20 %.*s 'http://127.0.0.1:%u%.*s'",
                                                    static_cast<int>(options.size()), options.data(), port,
                                                    static_cast<int>(path.size()), path.data()))
            .output;
    }
    std::string Browser(std::string_view scenario) const {
        return test::RunShellWhilePumping(StrFormat("python3 %s %u %.*s",
                                                    test::SourcePath("tests/support/scripts/browser_client.py").c_str(),
                                                    port, static_cast<int>(scenario.size()), scenario.data()))
            .output;
    }

    test::StandInHub hub;
    test::TestServer server;
    uint32_t port = 0;
};

TEST_F(BrowserPlayers, TheWebServerServesTheStartPageItsFilesAndTheirParts) {
    const std::string page = Fetch("/play");
    EXPECT_THAT(page, HasSubstr("<script src=\"/res/a.js\"></script><script src=\"/res/b.js\"></script><script>"));
    EXPECT_THAT(page, Not(HasSubstr("dart")));
    EXPECT_THAT(page, HasSubstr("Cache-Control: no-store, no-cache, max-age=0\r\n"));

    EXPECT_THAT(Fetch("/play", "--compressed -D -"),
                AllOf(HasSubstr("Content-Encoding: gzip\r\n"), HasSubstr("<script src=\"/res/b.js\">")));
    const std::string part = Fetch("/play", "-i -r 0-9 -H 'Accept-Encoding: gzip'");
    EXPECT_THAT(part, StartsWith("HTTP/1.1 206 OK\r\n"));
    EXPECT_THAT(part, ContainsRegex("Content-Range: 0-9/[0-9]+\r\nCache-Control"));
    EXPECT_THAT(Fetch("/play", "-i -r 9000-9999"), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(Fetch("/play", "-i -r 99999999999999999999-"), StartsWith("HTTP/1.1 200 OK\r\n"));

    EXPECT_EQ(Fetch("/crossdomain.xml", ""),
              "<cross-domain-policy>\n<allow-access-from domain=\"*\" to-ports=\"*\"/>\n</cross-domain-policy>");
    EXPECT_EQ(
        test::RunShellWhilePumping(StrFormat("curl -s --max-time 20 http://127.0.0.1:%u/query | jq -r .version", port))
            .output,
        "515.1613\n");
    EXPECT_THAT(Fetch("/res/a.js"), AllOf(HasSubstr("Content-Type: text/javascript\r\n"),
                                          HasSubstr("filename=a.js\r\n"), HasSubstr("\r\n\r\nvar a = 1;\n")));
    EXPECT_THAT(Fetch("/res/missing.js"), StartsWith("HTTP/1.1 404 Not Found\r\n"));
    // Nobody plays from this address, so the world's resources are not for it.
    EXPECT_THAT(Fetch("/cache/1"), StartsWith("HTTP/1.1 500 Internal Server Error\r\n"));
}

TEST_F(BrowserPlayers, ARequestMayComeInPiecesAndOtherMethodsAreRefused) {
    test::WirePeer peer(static_cast<uint16_t>(port));
    peer.Trickle("GET /crossdomain.xml HTTP/1.1\r\nHost: x\r\n\r");
    peer.Send("\n");
    EXPECT_THAT(peer.ReceiveUntil("</cross-domain-policy>"), StartsWith("HTTP/1.1 200 OK\r\n"));
    peer.Send("POST /play HTTP/1.1\r\n\r\nGET\r\n\r\n");
    const std::string refusals = peer.ReceiveUntil("Error\r\nHTTP/1.1 500 Internal Server Error\r\nContent-Length: 23");
    EXPECT_THAT(refusals, StartsWith("HTTP/1.1 500 Internal Server Error\r\n"));
}

TEST_F(BrowserPlayers, ABrowserUpgradesLogsInThroughTheHubAndReadsTheWorldsTextAsHtml) {
    const std::string seen = Browser("login ADACERT");
    EXPECT_THAT(seen, StartsWith("accept s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\nmessage 1\n"));
    EXPECT_THAT(seen, HasSubstr("message 26\n"));
    EXPECT_THAT(seen, HasSubstr("text <b>hi</b> &amp; &quot;x&quot;<br/>\n"));
    // Without a skin the browser binds the keys of movement, and those of the client script, which win.
    EXPECT_THAT(seen, HasSubstr("macros macro:Northwest+REP+OLDSTYLE=.northwest macro:North+REP+OLDSTYLE=.north "));
    EXPECT_THAT(seen, HasSubstr(" macro:F1=say \"help\"\n"));
    EXPECT_EQ(hub.CountRequests(HubMsg::kLoginCertificate), 1u);

    // A certificate that the hub does not vouch for is a failed certification, even on this machine; so is an empty
    // key message, and a second one.
    EXPECT_THAT(Browser("login FORGED"), HasSubstr("goodbye 9\n"));
    EXPECT_THAT(Browser("key ''"), HasSubstr("text Connection broken by server (error code 9)<br/>\n\ngoodbye 9\n"));
    EXPECT_THAT(server.log, HasSubstr("ORVAK Error: blank key message from 127.0.0.1\n"));
    EXPECT_THAT(Browser("key ADACERT again"),
                HasSubstr("key Ada\ntext Connection broken by server (error code 9)<br/>\n\ngoodbye 9\n"));
    EXPECT_THAT(server.log, HasSubstr("ORVAK Error: unexpected key message from 127.0.0.1\n"));
}

TEST_F(BrowserPlayers, ALoggedInBrowserIsSentTheMapsGeometryAndEveryStatPanel) {
    const std::string seen = Browser("play ADACERT");
    // The map's size leads the geometry, whose thirteen fields take 24 bytes.
    const auto side = [](int cells) { return StrFormat("%02x%02x", cells & 0xFF, cells >> 8); };
    const MapExtent& extent = world.map.extent;
    EXPECT_THAT(seen, ContainsRegex("\ngeometry " + side(extent.MaxX()) + side(extent.MaxY()) + side(extent.MaxZ()) +
                                    "[0-9a-f]{36}\n"));
    // A browser has every panel that `Stat` wrote, not only the one shown, each with its lines.
    EXPECT_THAT(seen, ContainsRegex("\npanels .*Stats.*Health.*Gear.*Sword"));
}

TEST_F(BrowserPlayers, ABrowserIsSentTheMapAndWhatChangesOnIt) {
    const std::string seen = Browser("map ADACERT stride stride pave");
    // The first view comes with the cells around it, and the mob new behind its id where it stands, as it looks.
    EXPECT_THAT(seen, ContainsRegex("mob entry 13\nfirst: views 1, boxes 1, definitions [1-9]"));
    // A step moves the mob's entry. It turns to face east the first time, which is a new look; the second step needs
    // none.
    EXPECT_THAT(seen, ContainsRegex("mob entry 14\nstride: views 1, boxes 0, definitions 1\n"
                                    "mob entry 6\nstride: views 1, boxes 0, definitions 0\n"));
    EXPECT_THAT(seen, ContainsRegex("cells 1\npave: views [0-9]+, boxes 0, definitions [1-9]"));
    EXPECT_THAT(seen, Not(HasSubstr("defined again")));
    EXPECT_THAT(seen, Not(HasSubstr("goodbye")));
}

TEST_F(BrowserPlayers, ABrowserIsSentTheAnimationsOfWhatItSeesOnceAndAfterTheViewThatShowsThem) {
    const std::string seen = Browser("animations ADACERT spin spinfar visit glow");
    // Its own mob's new look comes in the view, and the animation right after it, once.
    EXPECT_THAT(seen, ContainsRegex("typed spin\n(verbs\n)?view mob:changed\nanimation mob replaces 1 steps 1\n"
                                    "((view|verbs)[^\n]*\n)*typed spinfar\n"));
    // A mob on another level animates unseen; when it comes into view, it comes with its animation.
    EXPECT_THAT(seen, ContainsRegex("typed spinfar\n((view|verbs)[^\n]*\n)*typed visit\n"));
    EXPECT_THAT(seen, ContainsRegex("typed visit\nview[^\n]*other:new[^\n]*\nanimation other replaces 1 steps 1\n"
                                    "((view|verbs)[^\n]*\n)*typed glow\n"));
    // An image that the browser holds is sent its animation at once, and is told when it ends.
    EXPECT_THAT(seen, ContainsRegex("typed glow\n((view|verbs)[^\n]*\n)*animation image replaces 1 steps 1\n"
                                    "((view|verbs)[^\n]*\n)*animation image replaces 1 steps 0\n"));
    EXPECT_THAT(seen, Not(HasSubstr("no answer")));
    EXPECT_THAT(seen, Not(HasSubstr("goodbye")));
}

TEST_F(BrowserPlayers, ATypedLineRunsTheVerbThatItNamesWithTheArgumentsThatFollow) {
    // A player runs one command a tick, and at most four wait their turn.
    const std::string seen = Browser(R"x(command ADACERT 'say hello there' 'give 3 "red apples"' )x"
                                     R"x('nosuchverb at all' 'say' "$(printf 'say one\r\nsay two')" finish)x");
    EXPECT_THAT(seen, HasSubstr("text Ada says: hello there<br/>\n"));
    EXPECT_THAT(seen, HasSubstr("text 3 of red apples<br/>\n"));
    // The browser is asked for what a line leaves out; no player's program hears of it.
    EXPECT_THAT(seen, Not(HasSubstr("needs more")));
    EXPECT_THAT(seen, ContainsRegex("says: one<br/>\n(.|\n)*says: two<br/>\n(.|\n)*text done"));
    EXPECT_THAT(seen, Not(HasSubstr("goodbye")));
}

TEST_F(BrowserPlayers, ABrowserHasTheVerbsAndThePointerOfTheClientItself) {
    const std::string seen = Browser("command ADACERT wave point 'wait a while' finish");
    EXPECT_THAT(seen, ContainsRegex("verbs [a-z,]*wave"));
    EXPECT_THAT(seen, HasSubstr("text waved<br/>"));
    // A map that goes out before the verb has run tells of no pointer yet; the last word is the verb's.
    const size_t pointer = seen.rfind("pointer ");
    ASSERT_NE(pointer, std::string::npos) << seen;
    const std::string icon = seen.substr(pointer + 8, seen.find('\n', pointer) - pointer - 8);
    EXPECT_NE(icon, "65535");
    EXPECT_LT(seen.find("icon " + icon + "\n"), pointer);
}

TEST_F(BrowserPlayers, AnAddressThatIsBannedIsAnsweredItsPolicyAndThenClosed) {
    // The host's own address is never banned, so the connections come from another of its addresses.
    EXPECT_EQ(Browser("policy_then 1 127.0.0.2"), "answered 89, open\n");
    server.SetBanInfo("$127.0.0.*", "message=Not+from+here");
    EXPECT_EQ(Browser("policy_then 10 127.0.0.2"), "answered 89, closed\n");
}

TEST_F(BrowserPlayers, BrokenFramesCloseOnlyTheirOwnLink) {
    const std::string fragments = Browser("fragments");
    EXPECT_THAT(fragments, HasSubstr("control 10 616263\n"));
    EXPECT_THAT(fragments, HasSubstr("answer 01\n"));
    for (const char* fault : {"short", "long", "text"})
        EXPECT_THAT(Browser(StrCat("fault ", fault)), HasSubstr("closed\n"));
    EXPECT_EQ(Browser("policy 1200"), "closed\n");
    EXPECT_EQ(Browser("policy 5"), "answered 89\n");
    EXPECT_THAT(Browser("handshake"), HasSubstr("message 26\n"));
    // The older plug-in frames its messages in plain headers, both ways.
    EXPECT_THAT(Browser("plain"), AllOf(HasSubstr("message 1\n"), HasSubstr("message 26\n"), HasSubstr("answer 01\n")));
}

TEST_F(BrowserPlayers, EachBrowsersPagesCarryItsOwnBaseAndHead) {
    // Both are in the world at once; each has said what its pages' heads are to hold.
    const std::string client = test::SourcePath("tests/support/scripts/browser_client.py");
    const std::string seen =
        test::RunShellWhilePumping(
            StrFormat("python3 %s %u browse BOBCERT bob.example '<script>bob()</script>' 2 > bob.out & "
                      "python3 %s %u browse ADACERT 'a\"b<c' '<meta name=ada>' 1; wait; cat bob.out; rm bob.out",
                      client.c_str(), port, client.c_str(), port))
            .output;
    const size_t bobs = seen.find("page html/", seen.find("page html/") + 1);
    ASSERT_NE(bobs, std::string::npos) << seen;
    const std::string ada = seen.substr(0, bobs);
    const std::string bob = seen.substr(bobs);
    EXPECT_THAT(ada, ContainsRegex("page html/[0-9]+\\.html"));
    EXPECT_THAT(ada, HasSubstr("<head><base href=\"http://a&quot;b&lt;c:"));
    EXPECT_THAT(ada, HasSubstr(":" + std::to_string(port) + "/\" /><meta name=ada><title>"));
    EXPECT_THAT(ada, HasSubstr("page of Ada"));
    EXPECT_THAT(ada, Not(HasSubstr("bob()")));
    EXPECT_THAT(bob, HasSubstr("<base href=\"http://bob.example:"));
    EXPECT_THAT(bob, HasSubstr("/\" /><script>bob()</script><title>"));
    EXPECT_THAT(bob, Not(HasSubstr("name=ada")));
    EXPECT_EQ(ada.find("<base"), ada.rfind("<base"));
    // A page's address names its browser by a secret of 128 bits.
    EXPECT_THAT(ada, ContainsRegex("page html/[0-9]+\\.html\\?b=[0-9a-f]{32}\n"));
}

TEST_F(BrowserPlayers, APagesHeadIsServedOnlyToTheAddressOfItsBrowser) {
    // Bob plays from another address than the one that fetches his page, where Ada plays.
    const std::string client = test::SourcePath("tests/support/scripts/browser_client.py");
    const std::string seen =
        test::RunShellWhilePumping(
            StrFormat("python3 %s %u browse ADACERT '' '<meta name=ada>' 3 > /dev/null & sleep 1; "
                      "BROWSER_SOURCE=127.0.0.2 python3 %s %u browse BOBCERT '' '<script>bob()</script>'; wait",
                      client.c_str(), port, client.c_str(), port))
            .output;
    EXPECT_THAT(seen, HasSubstr("page of Bob"));
    EXPECT_THAT(seen, Not(HasSubstr("bob()")));
}

TEST_F(BrowserPlayers, TheWorldKeepsOnlyAShareOfTheNewPagesOfEachBrowser) {
    const size_t before = WebPages().Count();
    // A browser that leaves without logging in takes its pages with it.
    EXPECT_THAT(Browser("pages 40 100000"), HasSubstr("pages 40"));
    EXPECT_TRUE(test::RunLoopUntil([&] { return WebPages().Count() == before; })) << WebPages().Count() - before;
    // Until it logs in only a few are kept; then they are the player's, and stay when it leaves.
    EXPECT_THAT(Browser("pages 40 100000 ADACERT after"), HasSubstr("logged in"));
    EXPECT_TRUE(test::RunLoopUntil([] { return ClientCount() == 0; }));
    EXPECT_EQ(WebPages().BytesOf("address 127.0.0.1") / (2 * 100000), 10u);
    // A player's pages are kept to a share of their own.
    EXPECT_THAT(Browser("pages 200 60000 BOBCERT"), HasSubstr("pages 200"));
    EXPECT_LE(WebPages().BytesOf("key Bob"), kWebPageBounds.mostBytesOfHolder);
    EXPECT_GT(WebPages().BytesOf("key Bob"), kWebPageBounds.mostBytesOfHolder / 2);
}

TEST_F(BrowserPlayers, StrangersWhoAskForPagesLeaveAPlayersNewestPageServed) {
    const std::string seen = Browser("crowded_pages 64 60000 ADACERT 12 16");
    EXPECT_THAT(seen, HasSubstr("strangers 12"));
    EXPECT_THAT(seen, HasSubstr("newest HTTP/1.1 200 OK, its text"));
}

TEST_F(BrowserPlayers, AnUploadGoesIntoTheDynamicCacheOnlyWhenItsPiecesFollowEachOther) {
    // The world asks each browser for the file as soon as the browser is in the world.
    GlobalTimer asker;
    std::set<uint64_t> asked;
    asker.Start(20ms, TimerMode::kPeriodic, [&asked] {
        ForEachClient([&asked](ServerClient& client) {
            FlashLink* link = BrowserLinkOf(client.index);
            if (link && client.IsLoggedIn() && asked.insert(client.sessionSerial).second) {
                link->Uploads().Offer("note.txt");
            }
        });
    });
    const auto isStored = [](std::string_view content) {
        return world.resources->FindId(Crc32Update(kCrc32Start, content)) != kNoRscId;
    };

    EXPECT_THAT(Browser("upload ADACERT overlapping-pieces overlap"),
                HasSubstr("\nannounce\nasked 0\nasked 9\ndone\n"));
    EXPECT_FALSE(isStored("overlapping-pieces"));

    EXPECT_THAT(Browser("upload ADACERT pieces-in-order order"), HasSubstr("\nannounce\nasked 0\nasked 7\ndone\n"));
    EXPECT_TRUE(isStored("pieces-in-order"));
    const RscId stored = world.resources->FindId(Crc32Update(kCrc32Start, "pieces-in-order"));
    EXPECT_GE(stored, world.resources->MainCount());
    // Whatever its name, a browser's file is kept under the one kind that the cache gives every upload.
    EXPECT_EQ(world.resources->GetEntry(stored)->type, RscType::kMap);
}

TEST_F(BrowserPlayers, AnIconFrameIsAPictureOfItsOwnForThePlayersBrowsers) {
    const RscId hero = world.resources->FindIdByName("hero.qxi");
    const std::optional<uint32_t> frame = IconFrameOfResource(hero);
    ASSERT_TRUE(frame);
    const std::string client = test::SourcePath("tests/support/scripts/browser_client.py");
    const auto fetch = [&](std::string_view path) {
        return test::RunShellWhilePumping(StrFormat("python3 %s %u login ADACERT 3 > /dev/null & sleep 2; "
                                                    "curl -g -s -i 'http://127.0.0.1:%u%.*s'; wait",
                                                    client.c_str(), port, port, static_cast<int>(path.size()),
                                                    path.data()))
            .output;
    };
    const std::string redirect = fetch(StrFormat("/icon/%u", *frame));
    EXPECT_THAT(redirect, StartsWith("HTTP/1.1 307 Temporary Redirect\r\n"));
    const size_t location = redirect.find("/cache/");
    ASSERT_NE(location, std::string::npos) << redirect;
    const std::string picture = redirect.substr(location, redirect.find("\r\n", location) - location);
    // The same frame again needs no new picture. A reference to the resource leads to the frame that its animation
    // shows now.
    EXPECT_THAT(fetch(StrFormat("/icon/%u", *frame)), HasSubstr(picture + "\r\n"));
    EXPECT_THAT(fetch(StrFormat("/[0xc%06x]", hero)),
                AllOf(StartsWith("HTTP/1.1 307"), HasSubstr(":" + std::to_string(port) + "/cache/")));

    const std::string png = fetch(picture);
    EXPECT_THAT(png, HasSubstr("Content-Type: image/png\r\n"));
    const size_t body = png.find("\x89PNG");
    ASSERT_NE(body, std::string::npos);
    // One frame of two by two pixels.
    EXPECT_EQ(png.substr(body + 16, 8), std::string("\0\0\0\x02\0\0\0\x02", 8));
}

TEST_F(BrowserPlayers, AClickedLinkReachesThePlayerOfItsAddressAsATopic) {
    const std::string client = test::SourcePath("tests/support/scripts/browser_client.py");
    const std::string reply =
        test::RunShellWhilePumping(StrFormat("python3 %s %u login ADACERT 3 > /dev/null & sleep 2; "
                                             "curl -s -i 'http://127.0.0.1:%u/?src=abc'; wait",
                                             client.c_str(), port, port))
            .output;
    EXPECT_THAT(reply, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(reply, HasSubstr("Content-Length: 0\r\n"));
    ASSERT_TRUE(server.RunUntilLogHas("topic src=abc"));

    // With two players at the address, the click could be either's, so it is nobody's.
    test::RunShellWhilePumping(
        StrFormat("python3 %s %u login ADACERT 3 > /dev/null & "
                  "python3 %s %u login BOBCERT 3 > /dev/null & sleep 2; "
                  "curl -s 'http://127.0.0.1:%u/?src=two'; wait",
                  client.c_str(), port, client.c_str(), port, port));
    EXPECT_THAT(server.log, Not(HasSubstr("topic src=two")));
}

}  // namespace
}  // namespace orvak::server
