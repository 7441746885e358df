// Browsers of the host's own user on this machine, whose links speak for the host only from the host's own pages: the
// world's, and those of the site that the host names for the web client. A page of any other site, which a browser
// names in the Origin of its request, meets the world as a stranger does.

#include <gmock/gmock.h>

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/hub/hub_settings.h"
#include "server/host/hub/server_hub_link.h"
#include "server/players/clients/client_table.h"
#include "support/project_paths.h"
#include "support/sockets.h"
#include "support/stand_in_hub.h"
#include "support/test_server.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char kWorld[] = R"qx(
/client/Topic(topic)
	world.log << "topic [topic] from [key]"

/mob/Login()
	..()
	src << "hi [key]"
)qx";

/// The site that the host names for its players' web client page.
constexpr std::string_view kWebClientSite = "play.example";
constexpr uid_t kOtherUser = 65534;

class BrowserPages : public testing::Test {
protected:
    BrowserPages() {
        hub.PointSettingsHere();
        hub.AddCertificate("ADACERT", "Ada");
        SetUserConfig(hub_link_setting::kWebHost, kWebClientSite, ConfigSetEnum::kOrvak);
        server.Start(kWorld, {"-ip 127.0.0.1", "-webclient"}, "0");
        port = server.GetServerPort();
    }
    ~BrowserPages() override {
        server.CloseServer();
        EndServerHubLink();
        DelUserConfig(hub_link_setting::kWebHost, ConfigSetEnum::kOrvak);
    }

    /// What a browser that names these pages (split by "|") sees as it logs in as Ada.
    std::string LogInFrom(std::string_view origins) const {
        return test::RunShellWhilePumping(
                   StrFormat("BROWSER_ORIGINS='%.*s' python3 %s %u login ADACERT", static_cast<int>(origins.size()),
                             origins.data(), test::SourcePath("tests/support/scripts/browser_client.py").c_str(), port))
            .output;
    }

    struct Click {
        std::string topic;
        std::string options;  ///< Of curl's.
        std::string asUser;   ///< What runs curl as another user, if it does.
    };

    /// The clicks that curl makes, one after another, while Ada plays in a browser that names no page.
    void ClickWhileAdaPlays(const std::vector<Click>& clicks) const {
        // The clicks begin once she is in the world, for at most twenty seconds.
        const std::string seen = server.folder.Path("ada.out");
        std::string command = StrFormat(
            "python3 %s %u login ADACERT 5 > %s & for i in $(seq 200); do grep -q 'text hi' %s && break; "
            "sleep 0.1; done; ",
            test::SourcePath("tests/support/scripts/browser_client.py").c_str(), port, seen.c_str(), seen.c_str());
        for (const Click& click : clicks) {
            command += StrFormat("%s curl -s %s 'http://127.0.0.1:%u/?%s' > /dev/null; ", click.asUser.c_str(),
                                 click.options.c_str(), port, click.topic.c_str());
        }
        test::RunShellWhilePumping(command + "wait");
    }

    test::StandInHub hub;
    test::TestServer server;
    uint32_t port = 0;
};

TEST_F(BrowserPages, OnlyTheHostsOwnPagesLetABrowserPastABanAsTheHostsProgram) {
    server.SetBanInfo("Ada", "message=Not+here");
    const std::string own = StrFormat("http://127.0.0.1:%u", port);
    const std::string other = StrFormat(":%u", port + 1 == 65536 ? 1 : port + 1);
    struct Case {
        std::string origins;
        bool isHosts;
    };
    const Case cases[] = {
        // No page: a program that is not a browser.
        {"", true},
        {own, true},
        {StrFormat("http://localhost:%u", port), true},
        {StrFormat("http://LOCALHOST:%u", port), true},
        {StrCat("http://", kWebClientSite), true},
        {StrCat("https://", kWebClientSite), true},
        {"http://evil.example", false},
        {"null", false},
        {"HTTP://EVIL.EXAMPLE", false},
        {StrCat("http://127.0.0.1", other), false},
        {StrFormat("http://127.0.0.1.evil.example:%u", port), false},
        {"http://127.0.0.1.evil.example", false},
        {own + "/", false},
        {StrFormat("http://127.0.0.2:%u", port), false},
        {StrFormat("http://[::1]:%u", port), false},
        {StrCat("http://", kWebClientSite, ".evil.example"), false},
        {StrCat("http://", kWebClientSite, ":81"), false},
        {StrCat("http://evil.example|", own), false},
        {StrCat(own, "|", own), false},
    };
    for (const Case& each : cases) {
        const std::string seen = LogInFrom(each.origins);
        if (each.isHosts) {
            EXPECT_THAT(seen, HasSubstr("text hi Ada")) << each.origins;
        } else {
            EXPECT_THAT(seen, HasSubstr("goodbye 10")) << each.origins;
            EXPECT_THAT(seen, Not(HasSubstr("text hi"))) << each.origins;
        }
    }
}

TEST_F(BrowserPages, ThePlugInThatNamesNoPageIsNeverTheHostsProgram) {
    const auto standingOfBrowser = [](test::WirePeer& peer, std::string_view start) {
        peer.Send(start);
        const ServerClient* browser = nullptr;
        EXPECT_TRUE(test::PumpUntil([&] {
            ForEachClient([&](const ServerClient& client) {
                if (client.kindBits.Has(ConnectionKind::kWeb)) browser = &client;
            });
            return browser != nullptr;
        }));
        return browser && IsHostsOwnProgram(*browser);
    };
    {
        test::WirePeer plugIn(static_cast<uint16_t>(port));
        EXPECT_FALSE(standingOfBrowser(plugIn, std::string("\xFE\xFE\0\xE1\0\0\0\x01\0", 10)));
    }
    ASSERT_TRUE(test::RunLoopUntil([] { return ClientCount() == 0; }));
    test::WirePeer program(static_cast<uint16_t>(port));
    EXPECT_TRUE(standingOfBrowser(program, "GET / HTTP/1.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
}

TEST_F(BrowserPages, AClickSpeaksForTheHostsOwnBrowserOnlyFromTheHostsOwnPagesAndUser) {
    const std::string own = StrFormat("http://127.0.0.1:%u", port);
    std::vector<std::pair<Click, bool>> clicks = {
        {{"src=plain", ""}, true},
        {{"src=ownpage", StrFormat("-H 'Referer: %s/html/1.html'", own.c_str())}, true},
        {{"src=typed", "-H 'Sec-Fetch-Site: none'"}, true},
        {{"src=origin", "-H 'Origin: http://evil.example'"}, false},
        {{"src=referer", "-H 'Referer: http://evil.example/page.html'"}, false},
        // A page may send its request without naming itself, but not without the browser saying that it comes from
        // another site.
        {{"src=unnamed", "-H 'Sec-Fetch-Site: cross-site'"}, false},
    };
    if (geteuid() == 0) {
        const std::string other = StrFormat("setpriv --reuid=%u --regid=%u --clear-groups", kOtherUser, kOtherUser);
        clicks.push_back({{"src=stranger", "", other}, false});
    }
    std::vector<Click> made;
    for (const auto& [click, reaches] : clicks) made.push_back(click);
    ClickWhileAdaPlays(made);
    for (const auto& [click, reaches] : clicks) {
        EXPECT_EQ(server.log.find("topic " + click.topic) != std::string::npos, reaches) << click.topic;
    }
}

// A world that fetches from the port of another on this machine, by each of the machine's names and spellings and
// through a redirect, and says what each fetch was answered.
constexpr char kFetchingWorld[] = R"qx(
/world/New()
	spawn(1) Fetch()

/world/proc/Fetch()
	var/list/addresses = list("http://127.0.0.1:PORT/?src=export", "http://localhost:PORT/?src=localhost",
		"http://2130706433:PORT/?src=number", "http://127.1:PORT/?src=short", "http://0x7f.0.0.1:PORT/?src=hex",
		"http://0:PORT/?src=zero", "http://127.0.0.1:[world.params["redirect"]]/")
	for(var/address in addresses)
		var/list/answer = world.Export(address)
		world.log << "[address]: [answer ? answer["STATUS"] : "no answer"]"
	shutdown()
)qx";

// A world whose players' clients are to fetch their resources from the port of another on this machine.
constexpr char kPreloadingWorld[] = R"qx(
/client/preload_rsc = "http://127.0.0.1:PORT/?src=preload"

/mob/Login()
	..()
	src << "In."
)qx";

// Answers one request by sending its asker on to a topic of the world at the port.
constexpr char kRedirector[] = R"py(
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen()
print(listener.getsockname()[1], flush=True)
asker, _ = listener.accept()
asker.recv(65536)
asker.sendall(b"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:%s/?src=redirect\r\nContent-Length: 0\r\n\r\n" %
              sys.argv[1].encode())
asker.close()
)py";

// While Ada plays in the host's browser and Bob in a browser on another loopback address: a world run ultrasafe
// fetches, and pravik, at a world that names an archive of resources, fetches that; last the host clicks a link of
// the world's own page.
constexpr char kRoutes[] = R"sh(
cd "$1"; port=$2; browser=$3; tolvane=$4; pravik=$5; fetching=$6; preloading=$7
python3 "$browser" $port login ADACERT 60 > ada.out & ada=$!
BROWSER_SOURCE=127.0.0.2 python3 "$browser" $port login BOBCERT 60 > bob.out & bob=$!
for i in $(seq 200); do grep -q 'text hi' ada.out && grep -q 'text hi' bob.out && break; sleep 0.1; done
python3 redirector.py $port > redirector.port &
for i in $(seq 100); do [ -s redirector.port ] && break; sleep 0.1; done
timeout 60 "$tolvane" "$fetching" -ultrasafe -params "redirect=$(cat redirector.port)" > fetching.log 2>&1
"$tolvane" "$preloading" 0 -ip 127.0.0.1 -ultrasafe > preloading.log 2>&1 & world=$!
for i in $(seq 100); do grep -q 'World opened on network port' preloading.log && break; sleep 0.1; done
world_port=$(sed -n 's/.*World opened on network port \([0-9]*\).*/\1/p' preloading.log)
mkdir -p player; mkfifo typed
HOME="$PWD/player" XDG_CONFIG_HOME="$PWD/player/config" XDG_DATA_HOME="$PWD/player/data" \
    timeout 60 "$pravik" orvak://localhost:$world_port < typed > pravik.out 2>&1 & player=$!
exec 3> typed
for i in $(seq 200); do grep -q 'In\.' pravik.out && break; sleep 0.1; done
sleep 1; echo .quit >&3; wait $player
kill $world
curl -s -H "Referer: http://127.0.0.1:$port/html/1.html" "http://127.0.0.1:$port/?src=ownpage" > /dev/null
kill $ada $bob; wait
cat fetching.log pravik.out
)sh";

TEST_F(BrowserPages, WhatTheHostsProgramsFetchForAWorldSpeaksForNoBrowserOfTheHost) {
    hub.AddCertificate("BOBCERT", "Bob");
    const auto forPort = [&](std::string source) {
        ReplaceAll(source, "PORT", std::to_string(port));
        return source;
    };
    const test::TempFolder routes, fetching, preloading;
    const std::string fetchingWorld = test::CompileWorld(fetching, forPort(kFetchingWorld));
    const std::string preloadingWorld = test::CompileWorld(preloading, forPort(kPreloadingWorld));
    routes.Write("redirector.py", kRedirector);
    const std::string script = routes.Write("routes.sh", kRoutes);
    const std::string seen =
        test::RunShellWhilePumping(
            StrFormat("bash '%s' '%s' %u '%s' '%s' '%s' '%s' '%s'", script.c_str(), routes.Path().c_str(), port,
                      test::SourcePath("tests/support/scripts/browser_client.py").c_str(),
                      test::BuiltProgramPath("tolvane").c_str(), test::BuiltProgramPath("pravik").c_str(),
                      fetchingWorld.c_str(), preloadingWorld.c_str()))
            .output;

    for (const char* route : {"export", "localhost", "number", "short", "hex", "zero", "redirect", "preload"}) {
        EXPECT_THAT(server.log, Not(HasSubstr(StrCat("topic src=", route, " from Ada")))) << seen;
    }
    // Each fetch came, as the world's: the browser at the address that it came from heard it.
    for (const char* route : {"export", "localhost", "number", "short", "hex", "redirect", "preload"}) {
        EXPECT_THAT(server.log, HasSubstr(StrCat("topic src=", route, " from Bob"))) << route << "\n" << seen;
    }
    EXPECT_THAT(server.log, HasSubstr("topic src=ownpage from Ada")) << seen;
}

}  // namespace
}  // namespace orvak::server
