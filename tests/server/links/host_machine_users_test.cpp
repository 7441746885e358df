// Programs on the host's machine, over real sockets from 127.0.0.1: the host's own user's, which have what the host
// grants its own machine, and another user's, which are strangers like any from another machine.

#include <gmock/gmock.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "net/keys/key_coding.h"
#include "net/protocol/handshake.h"
#include "server/model/world/world.h"
#include "server/players/clients/client_table.h"
#include "support/scripted_client.h"
#include "support/test_server.h"
#include "utils/settings/settings.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

using test::ScriptedClient;

constexpr uid_t kOtherUser = 65534;

constexpr char kWorld[] = R"qx(
/client/Command(line as command_text)
	if(line == "whoami") world.log << "key=[key]"
)qx";

/// The certificate that the world keeps for Root from an earlier visit, which lets the key in without proving it.
constexpr char kKeptCertificate[] = "02a1b2c3d4e5f60718";
constexpr uint32_t kKeptNumber = 7;

enum class ProgramOf { kHostsUser, kOtherUser };

class HostMachineUsers : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "only root can make a program of another user";
        server.StartFile(test::CompileWorld(server.folder, kWorld), {"-ip 127.0.0.1", "-safe", "-speed 1000"}, "0");
        port = server.GetServerPort();
        ASSERT_TRUE(SetUserConfig("root", "1", ConfigSetEnum::kAdmin));
        ASSERT_TRUE(SetUserConfig(StrCat("root.", std::to_string(kKeptNumber)),
                                  StrCat("pwd=", kKeptCertificate, ";medals=game%3dFirst"),
                                  ConfigSetEnum::kServerAuth));
    }

    void TearDown() override { server.CloseServer(); }

    /// A program that names Root, and plays it once the world lets it in: another user's comes in on the kept
    /// certificate, the host's own without being asked for one.
    bool PlayRoot(ScriptedClient& program) {
        if (!program.ShakeHands()) return false;
        const ComputerIdDigest computer{1};
        program.SendMessage(EncodeKeyLogin({.identity = EncodeKeyMessage({"Root"}, ""),
                                            .certNumber = kKeptNumber,
                                            .computerId = computer,
                                            .guestCheck = GuestCheckValue(computer)}));
        while (const std::optional<Message> next = program.NextMessage()) {
            if (next->type == MessageType::kCertificate) program.MixCertificate(kKeptCertificate);
            if (next->type != MessageType::kResourceList) continue;
            program.Send(to_server::ResourcesReady{});
            return program.Next<to_client::PlayerMob>().has_value();
        }
        return false;
    }

    static ScriptedClient ProgramOfUser(uint32_t port, ProgramOf user) {
        return ScriptedClient(port, "127.0.0.1", user == ProgramOf::kOtherUser ? kOtherUser : geteuid());
    }

    /// What Root's program had of its key: whether it is the administrator, the medals its login brought, and whether
    /// the world rebooted at its word.
    struct Rights {
        bool admin = false;
        std::string medals;
        bool rebooted = false;
    };

    Rights RightsOf(ScriptedClient& program) {
        Rights rights;
        const ServerClient* root = FindRoot();
        if (!root) return rights;
        rights.admin = ClientIsAdmin(*root);
        rights.medals = root->medalsText;
        server.log.clear();
        program.Send(to_server::TextLine{AsBytes("whoami")});
        EXPECT_TRUE(server.RunUntilLogHas("key=Root"));
        const size_t rebootsBefore = CountReboots();
        program.Send(to_server::RebootRequest{});
        LetTicksPass();
        rights.rebooted = CountReboots() > rebootsBefore;
        return rights;
    }

    static const ServerClient* FindRoot() {
        const ServerClient* found = nullptr;
        ForEachClient([&](const ServerClient& client) {
            if (client.keyText == "Root" && client.IsInWorld()) found = &client;
        });
        return found;
    }

    size_t CountReboots() const {
        return std::ranges::count(server.events, UserEvent::kRebooting, &std::pair<UserEvent, std::string>::first);
    }

    static void LetTicksPass() {
        const uint32_t then = world.ticks;
        ASSERT_TRUE(test::RunLoopUntil([&] { return world.ticks > then + 2; }));
    }

    test::TestServer server;
    uint32_t port = 0;
};

TEST_F(HostMachineUsers, AnotherUsersProgramHasNoneOfWhatTheHostGrantsItsKey) {
    {
        ScriptedClient other = ProgramOfUser(port, ProgramOf::kOtherUser);
        ASSERT_TRUE(PlayRoot(other));
        const Rights rights = RightsOf(other);
        EXPECT_FALSE(rights.admin);
        EXPECT_EQ(rights.medals, "");
        EXPECT_FALSE(rights.rebooted);
    }
    ASSERT_TRUE(test::RunLoopUntil([] { return ClientCount() == 0; }));

    ScriptedClient own = ProgramOfUser(port, ProgramOf::kHostsUser);
    ASSERT_TRUE(PlayRoot(own));
    const Rights rights = RightsOf(own);
    EXPECT_TRUE(rights.admin);
    EXPECT_EQ(rights.medals, "game=First");
    EXPECT_TRUE(rights.rebooted);
}

TEST_F(HostMachineUsers, AnotherUsersProgramNamingTheHostTakesNotItsSession) {
    ScriptedClient own = ProgramOfUser(port, ProgramOf::kHostsUser);
    ASSERT_TRUE(PlayRoot(own));
    // Were the host's session anybody's, the one active last would have it.
    LetTicksPass();
    ScriptedClient other = ProgramOfUser(port, ProgramOf::kOtherUser);
    ASSERT_TRUE(other.ShakeHands());
    other.SendMessage(EncodeKeyLogin({.identity = EncodeKeyMessage({"Root"}, ""), .certNumber = kKeptNumber}));
    // It is a stranger, let in on the kept certificate, whose key nothing proves.
    ASSERT_TRUE(other.Next<to_client::Certified>());
    other.MixCertificate(kKeptCertificate);
    EXPECT_EQ(other.AwaitGoodbye(), GoodbyeReason::kDuplicateKey);
    own.Send(to_server::Ping{});
    EXPECT_TRUE(own.Next<to_client::Pong>());
    ASSERT_TRUE(FindRoot());
    EXPECT_TRUE(ClientIsAdmin(*FindRoot()));
}

}  // namespace
}  // namespace orvak::server
