#include <gmock/gmock.h>

#include "client_fixture.h"
#include "net/protocol/to_client.h"
#include "support/steam/steam_stand_in.h"

// A guest on a machine where Steam runs logs in by its Steam id and proves it with the library's ticket.

namespace orvak::test {
namespace {

class SteamClient : public ClientTest {
protected:
    SteamClient() {
        platform::ForgetSteamLibrary();
        kSteamStandIn.Reset(true);
    }
    ~SteamClient() override {
        kSteamStandIn.Reset(false);
        platform::ForgetSteamLibrary();
    }
};

TEST_F(SteamClient, AGuestLogsInByItsSteamIdAndAnswersTheWorldWithATicket) {
    ASSERT_NE(kSteamStandIn.handle, nullptr) << dlerror();
    LogInAsGuest();
    const std::optional<KeyLogin> login = DecodeKeyLogin(world.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    const std::string identity(AsText(login->identity));
    EXPECT_EQ(identity, std::string("\xFF") + "76561197960287930@steam" + std::string(1, '\0'));

    world.Send(to_client::CertificateRequest{false});
    ASSERT_TRUE(world.AwaitMessage(MessageType::kCertificate));
    NetMsgReader reader(world.First(MessageType::kCertificate));
    EXPECT_EQ(reader.GetByte(), 0);
    const uint32_t length = reader.GetLong();
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(AsText(reader.GetBytes(length)), std::string(16, 'T'));
}

TEST_F(SteamClient, WithoutTheLibraryTheGuestKeyIsSent) {
    kSteamStandIn.Reset(false);
    platform::ForgetSteamLibrary();
    LogInAsGuest();
    const std::optional<KeyLogin> login = DecodeKeyLogin(world.First(MessageType::kKey).Body());
    ASSERT_TRUE(login);
    EXPECT_EQ(std::vector(login->identity.begin(), login->identity.end()), std::vector<uint8_t>{255});
}

}  // namespace
}  // namespace orvak::test
