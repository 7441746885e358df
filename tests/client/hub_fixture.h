#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client_fixture.h"
#include "net/keys/key_file.h"
#include "support/stand_in_hub.h"

namespace orvak::test {

/// A client beside the stand-in hub, whose settings point there. The hub knows the player Ada (password "lovelace"),
/// with the friends given, and her key is the one in the key file.
class HubClientTest : public ClientTest {
protected:
    static constexpr int32_t kAdaId = 7;

    explicit HubClientTest(std::vector<std::string> adasFriends = {}) {
        hub.PointSettingsHere();
        HubAccount ada{.name = "Ada", .password = "lovelace", .userId = kAdaId};
        ada.keyBlock = KeyBlockFor(ada);
        ada.friends = std::move(adasFriends);
        hub.AddAccount(ada);
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kCreate);
        EXPECT_TRUE(file && file->AddBlock(ada.keyBlock));
    }

    /// Opens Ada's key at the key prompt, which leads on to the address prompt.
    void OpenAdasKey() {
        EXPECT_TRUE(front.ParseUserCommand("Ada"));
        EXPECT_TRUE(front.ParseUserCommand("lovelace"));
        ASSERT_EQ(front.State(), client::PromptState::kAddress);
    }

    StandInHub hub;
};

}  // namespace orvak::test
