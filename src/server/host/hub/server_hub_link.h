#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/hub/hub_link.h"
#include "net/keys/key_data.h"
#include "utils/scheduling/global_timer.h"

// The running world's one link with the hub: it lists the world, learns the host's key, tests whether the world's port
// can be reached, and carries the world's score and medal requests. A screen's questions have nobody to go to, so the
// link shows nothing and takes every default. World thread only.

namespace orvak::server {

class ServerHubLink final : public WendaxClient {
public:
    ServerHubLink();
    ~ServerHubLink() override;

    void Query(std::string_view, std::string_view, std::span<const std::string>, uint16_t, uint8_t,
               ClassyCallback*) override {}
    void HubText(int32_t, std::string_view, uint8_t) override {}
    void Prompt(std::string_view, std::string_view, std::span<const std::string>, uint16_t, ClassyCallback*) override {}
    void Puts(std::string_view) override {}
    void KeyCreated(int8_t, std::string_view, std::string_view) override {}
    void HubMessage(std::string_view, std::string_view, std::string_view, int64_t) override {}
    void AskPassword(std::string_view, uint32_t) override {}
    void LoginReply(int8_t, std::string_view, std::string_view) override {}
    void WebIdReply(int8_t, std::string_view, std::optional<std::string_view>, uint8_t) override {}
    bool SystemUpgradeReady(std::string_view, std::string_view) override { return true; }

    void ConnectionTestResult(bool reachable, uint32_t port, uint32_t retry) override;
    void HubInfoExchangeReply(int32_t target, uint32_t requestId, std::string_view text, int8_t status,
                              uint8_t flag) override;
    void MedalActionReply(int32_t target, uint32_t requestId, std::string_view text, int8_t status) override;
    uint8_t UseGuestIdentity() override;
    void UseProxyKey(std::string_view keyName, std::string_view password, uint8_t level) override;

    /// How reachability answers come back: from the hub, or from a reconnect while a test was out.
    enum class Retry : uint8_t { kNone = 0, kSoon = 1, kLater = 2 };
    void OnReachabilityResult(bool reachable, int32_t port, Retry retry);
    void OnHubLogin(std::string_view keyName);
    void OnGuestFallback();
    bool IsRetryArmed() const { return retryTimer.IsRunning(); }
    void OnReachabilityRetry();

private:
    GlobalTimer retryTimer;
};

/// Made on first use; it lasts until `EndServerHubLink`.
ServerHubLink& ServerHub();
/// Only when it has been made.
ServerHubLink* FindServerHub();
/// Drops the link and all that it has queued. For the end of the process, and for tests.
void EndServerHubLink();

using orvak::MachineGuestName;

// The plain functions of the hub glue.

/// Whether a key is a friend of the host, asked through the local pager. False without a link to it.
bool CheckFriend(std::string_view keyName, uint16_t hostingFlags, std::string_view text);
void ConnectServerToProxyPager();
void ServerShutdownAndLogout();
void ServerUIAction(uint32_t action, uint32_t value, std::string_view text);
/// Whether a hub entry's information may come from the settings' copy or must be asked of the hub again.
enum class HubInfoMode : int32_t { kCachedFirst = 0, kAskTheHub = 1 };

/// `answer` gets a status above 0 and the entry's parameter text once it is known.
void ServerGetHubInfo(std::string_view hubPath, std::optional<std::string_view> extra, HubInfoMode mode,
                      HubReplyCallback answer);

/// The users that the listing reports: every key without "@", and keys with "@" once for each address that has no
/// other. With `guestsOnly`, only guests and terminals.
uint16_t CountListedUsers(bool guestsOnly);

}  // namespace orvak::server
