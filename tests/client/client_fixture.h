#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <string_view>

#include "client/commands/key_logins.h"
#include "net/keys/key_data.h"
#include "net/keys/key_file.h"
#include "recording_client.h"
#include "scripted_world.h"
#include "support/fresh_user.h"
#include "support/manual_timers.h"
#include "support/sockets.h"

namespace orvak::test {

/// A client on timers of the test's own, for a user with an empty key file, beside a scripted world.
class ClientTest : public testing::Test {
protected:
    ClientTest() { front.InitClient(); }
    ~ClientTest() override { front.CloseClient(); }

    client::ZalkClientCore& Core() { return *front.Core(); }

    /// A key of the key file, locked with the password.
    static void AddKey(std::string_view name, std::string_view password) {
        KeyData key = KeyData::Guest();
        key.SetPassword(password, PwordCryptLevel::kPlain);
        std::optional<KeyFile> file = OpenKeyFile(KeyFileMode::kCreate);
        ASSERT_TRUE(file);
        const std::string block = "BEGIN KEY " + std::string(name) + "\n" + key.Encode() + "\nEND KEY\n";
        ASSERT_TRUE(file->AddBlock(block));
    }

    /// Logs in as a guest and waits until the world has the login.
    void LogInAsGuest() {
        front.GuestLogin();
        front.HandleLink(world.Address());
        ASSERT_TRUE(world.AwaitLogin());
    }

    /// As though the world had named the player's mob.
    void StartPlaying() {
        LogInAsGuest();
        Core().connection.LoginCompleted(1);
        ASSERT_EQ(front.State(), client::PromptState::kPlaying);
    }

    void Advance(std::chrono::milliseconds time) {
        manual.Advance(time);
        PumpUntilIdle();
    }

    FreshUser user;
    ManualTimers manual;
    RecordingClient front{manual.timers};
    ScriptedWorld world;
};

}  // namespace orvak::test
