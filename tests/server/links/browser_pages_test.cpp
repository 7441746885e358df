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
	world.log << "topic [topic]"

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

}  // namespace
}  // namespace orvak::server
