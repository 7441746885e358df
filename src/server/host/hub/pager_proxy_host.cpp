#include "server/host/hub/pager_proxy_host.h"

#include "net/pager_proxy/proxy_host.h"
#include "server/model/host_calls.h"
#include "server/players/logins/hub_login.h"
#include "server/procs/reply_waits.h"

namespace orvak::server {
namespace {

/// Passes the pager's answers and notices on to the world and to the program that hosts it.
class ServerProxyHost final : public PagerProxyHost {
public:
    void PagerStatusText(std::string_view text) override { HostPagerStatus(text); }
    bool AllowGuestLogin() override { return HostAllowGuestLogin(); }
    void ShowSysDialog() override { HostShowSysDialog(true); }
    void CompleteFriendCheck(std::string_view key, bool isFriend) override { FriendCheckResult(key, isFriend); }
    void UIAction(uint32_t action, uint32_t value, std::optional<std::string_view> text) override {
        HostUIAction(action, value, text.value_or(""));
    }
    void CompleteHubReplyWait(uint32_t id, int8_t status, std::optional<std::string_view> text) override {
        server::CompleteHubReplyWait(text, id, status);
    }
    void CompleteHubDataReplyWait(uint32_t id, int8_t status, std::optional<std::string_view> text) override {
        server::CompleteHubDataReplyWait(status, text, id);
    }
} proxyHost;

}  // namespace

void RegisterPagerProxyHost() {
    SetPagerProxyHost(&proxyHost);
}

void UnregisterPagerProxyHost() {
    if (GetPagerProxyHost() == &proxyHost) SetPagerProxyHost(nullptr);
}

}  // namespace orvak::server
