/*
 * Checks which page origins count as the world's own, given its port, its addresses and the web
 * host set for the hub. The fixture changes the process-wide hosting state, and each test varies
 * the bound address or port from there.
 */
#include "server/links/web/host_pages.h"

#include <gmock/gmock.h>

#include <string>
#include <utility>

#include "net/hub/hub_settings.h"
#include "net/links/socket_lib.h"
#include "server/model/hosting/hosting_state.h"
#include "utils/settings/settings.h"

namespace orvak::server {
namespace {

/// The world's port, its address and what the hub sees of the machine, as the test sets them, and back after.
class HostPages : public testing::Test {
protected:
    // Copies the whole state before the first change, so that the destructor can undo whatever a
    // test sets in it.
    HostPages() : saved(hosting) {
        hosting.port = 5000;
        hosting.internetAddress = "203.0.113.5";
        SetUserConfig(hub_link_setting::kWebHost, "Play.Example:8080", ConfigSetEnum::kOrvak);
    }
    ~HostPages() override {
        hosting = std::move(saved);
        DelUserConfig(hub_link_setting::kWebHost, ConfigSetEnum::kOrvak);
    }

    HostingState saved;
};

TEST_F(HostPages, AWorldOnEveryAddressServesItsPagesAtTheLoopbackAndTheMachinesAddresses) {
    struct Case {
        const char* page;
        bool isHosts;
    };
    // The configured web host matches without regard to case, under http and https, but only with
    // its port. At the world's own addresses only http matches, and the port must be written just
    // as it is: 05000 is refused.
    const Case cases[] = {
        {"http://127.0.0.1:5000", true},
        {"http://localhost:5000", true},
        {"http://203.0.113.5:5000", true},
        {"http://play.example:8080", true},
        {"https://PLAY.EXAMPLE:8080", true},
        {"http://play.example", false},
        {"ftp://127.0.0.1:5000", false},
        {"https://127.0.0.1:5000", false},
        {"http://127.0.0.1:50000", false},
        {"http://127.0.0.1:05000", false},
        {"http://127.0.0.1:5000:5000", false},
        {"http://user@127.0.0.1:5000", false},
        {"http://:5000", false},
        {"http://203.0.113.6:5000", false},
        {"", false},
    };
    for (const Case& each : cases) EXPECT_EQ(IsPageOfHost(each.page), each.isHosts) << each.page;
    // No origin at all is accepted, while an empty one, the last case above, is refused.
    EXPECT_TRUE(IsPageOfHost(std::nullopt));
    const std::string machine = SocketLib::Instance().ReturnMyIPAddress();
    // The machine's address may be unknown, and then there is nothing to check.
    if (!machine.empty()) {
        EXPECT_TRUE(IsPageOfHost("http://" + machine + ":5000"));
    }
}

TEST_F(HostPages, AWorldBoundToOneAddressServesItsPagesThereAlone) {
    hosting.bindAddress = "192.0.2.7";
    EXPECT_TRUE(IsPageOfHost("http://192.0.2.7:5000"));
    EXPECT_FALSE(IsPageOfHost("http://127.0.0.1:5000"));
    EXPECT_FALSE(IsPageOfHost("http://203.0.113.5:5000"));
    // The web host is accepted whatever address the world is bound to.
    EXPECT_TRUE(IsPageOfHost("http://play.example:8080"));

    hosting.bindAddress = "0.0.0.0";
    EXPECT_TRUE(IsPageOfHost("http://127.0.0.1:5000"));
    EXPECT_TRUE(IsPageOfHost("http://203.0.113.5:5000"));

    hosting.bindAddress = "127.0.0.1";
    // Bound to the loopback, the world still answers to the name localhost.
    EXPECT_TRUE(IsPageOfHost("http://localhost:5000"));
    EXPECT_FALSE(IsPageOfHost("http://203.0.113.5:5000"));

    // A browser leaves out the port of its scheme, and then so does the page's origin.
    hosting.port = 80;
    EXPECT_TRUE(IsPageOfHost("http://127.0.0.1"));
    EXPECT_FALSE(IsPageOfHost("http://127.0.0.1:80"));
    // Without a port, the world serves no page.
    hosting.port = 0;
    EXPECT_FALSE(IsPageOfHost("http://127.0.0.1"));
}

}  // namespace
}  // namespace orvak::server
