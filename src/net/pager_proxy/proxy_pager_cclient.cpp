/*
 * Runs a program's side of the link to the local pager. `ConnectToPager` reads the port from the
 * user's settings and starts an attempt; an interactive link repeats this from a periodic timer
 * until `Connected` or a guest login stops it. Incoming messages pass through `HandleMsg` to the
 * virtual session hooks or to the registered host, and the senders encode a struct and send it
 * while the link is up. The flags and `port` record how far an attempt has come, and
 * `Disconnected` relies on them to tell a failed attempt from a lost link.
 */
#include "net/pager_proxy/proxy_pager_cclient.h"

#include <string>

#include "net/links/socket_lib.h"
#include "net/pager_proxy/proxy_host.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/format.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr ConfigSetEnum kPagerSet = ConfigSetEnum::kPager;

// One host for the whole process, shared by each client in it. It is not owned, and it may be null
// at any time, so it is tested before use.
PagerProxyHost* proxyHost = nullptr;

void ToHost(std::string_view text) {
    if (proxyHost) proxyHost->PagerStatusText(text);
}

// Gives 0 when the user's settings hold no port, which callers take as "no pager is running".
uint16_t PublishedPort() {
    const ConfigRecordPtr record = Config::Instance().Get(proxy_setting::kPort, kPagerSet, ConfigLevel::kUser);
    return record ? static_cast<uint16_t>(ParseU32(record->value).value) : 0;
}

// `UIAction` carries a plain string, so an empty text on the wire is how "no text" reaches the
// host. The view points into the caller's string and lasts no longer than it.
std::optional<std::string_view> EmptyAsNothing(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

}  // namespace

void SetPagerProxyHost(PagerProxyHost* host) {
    proxyHost = host;
}

PagerProxyHost* GetPagerProxyHost() {
    return proxyHost;
}

// The pager takes the login of its own user's programs alone.
ProxyPagerCClient::ProxyPagerCClient() {
    SetSource(platform::Source::kSystemsChoice);
}
ProxyPagerCClient::~ProxyPagerCClient() = default;

// Only stores copies; nothing is sent to the pager.
void ProxyPagerCClient::SetSessionLogin(std::string_view key, std::string_view text, uint32_t number) {
    sessionKey = key;
    sessionText = text;
    sessionNumber = number;
}

// Called both from outside and by the retry timer. The port is read anew on each call, so a pager
// that starts later is found by a later tick. An interactive link without a port tries the guest
// identity; one that is not interactive returns silently.
void ProxyPagerCClient::ConnectToPager(bool interactiveCall) {
    if (connected) return StopRetry();
    const uint16_t published = PublishedPort();
    // Later calls cannot change the mode, even after `ReceiveLogin` or `ReceiveStatus` has ended
    // it: the argument then has no effect.
    if (!interactiveDecided) {
        interactiveDecided = true;
        interactive = interactiveCall;
    }
    if (interactive) {
        if (!retryTimer.IsRunning()) {
            port = published;
            retryTimer.Start(kRetryInterval, TimerMode::kPeriodic, [this] { RetryTick(); });
        }
        // The first try prints the opening text and each further one adds a dot, until `Connected`
        // or a failed port sets `attempts` back to 0.
        ToHost(attempts == 0 ? "Logging in..." : ".");
        ++attempts;
        if (published == 0) {
            // Without a guest identity the timer keeps running, and the settings are refreshed so
            // that the next tick can find a port written in the meantime.
            if (!GuestFallback()) return RefreshConfig(kPagerSet, /*force=*/true);
            StopRetry();
            ToHost("\nORVAK pager is offline. Connecting as Guest.\n");
            GuestFallback();
            return;
        }
    } else if (published == 0) {
        return;
    }
    // Ticks go on while an attempt is pending; without this test each would start another
    // connection.
    if (connecting || IsConnecting()) return;
    port = published;
    // Set before `Connect`, so that a callback arriving from within the call could clear it. Set
    // afterwards, it would stay true and block further attempts.
    connecting = true;
    // Not "localhost", which may name the IPv6 loopback where the pager does not listen.
    Connect(kLocalHostAddress, std::to_string(port), std::string_view{});
}

void ProxyPagerCClient::RetryTick() {
    ConnectToPager(/*interactive=*/true);
}

void ProxyPagerCClient::Connected() {
    attempts = 0;
    // A zero `port` means that no attempt is open. Because it is reset here, losing an established
    // link later does not delete the published port.
    port = 0;
    connecting = false;
    connected = true;
    StopRetry();
    ToHost("connected\n");
    SendMsg(EncodeEmpty(ProxyMsg::kHandshake));
}

void ProxyPagerCClient::Disconnected() {
    // A login ends interactive mode, so a link lost after one does not lead to a guest identity.
    const bool fallbackDue = interactive && !loginReceived;
    connecting = connected = loginReceived = false;
    // Still nonzero only if `Connected` did not come: nobody answered on that port. The setting is
    // deleted and written back, so the next call sees no port rather than trying the same dead one
    // again.
    if (port != 0) {
        ToHost(StrFormat("\nORVAK pager cannot be contacted on port %d.\n", port));
        Config::Instance().Delete(proxy_setting::kPort, kPagerSet, ConfigLevel::kUser);
        WriteConfig();
        port = 0;
        attempts = 0;
    }
    if (fallbackDue) GuestFallback();
}

void ProxyPagerCClient::HandleMsg(NetMsg& message) {
    PagerProxyHost* host = proxyHost;
    switch (message.type.As<ProxyMsg>()) {
        case ProxyMsg::kHandshake: SendMsg(EncodeEmpty(ProxyMsg::kHandshake)); break;
        case ProxyMsg::kPagerLogin: ReceiveLogin(message); break;
        case ProxyMsg::kPagerStatus: ReceiveStatus(message); break;
        case ProxyMsg::kLiveUpdate: LiveUpdateText(DecodeText(message)); break;
        case ProxyMsg::kHubText: {
            const ProxyHubText notice = DecodeHubText(message);
            HubText(notice.text, notice.flag);
            break;
        }
        case ProxyMsg::kShowSysDialog:
            if (host) host->ShowSysDialog();
            break;
        case ProxyMsg::kFriendCheck: {
            const FriendCheckAnswer answer = DecodeFriendCheckAnswer(message);
            if (host) host->CompleteFriendCheck(answer.key, answer.isFriend);
            break;
        }
        case ProxyMsg::kUIAction: {
            const UIAction action = DecodeUIAction(message);
            if (host) host->UIAction(action.action, action.value, EmptyAsNothing(action.text));
            break;
        }
        case ProxyMsg::kHubInfoExchange:
        case ProxyMsg::kMedalAction: {
            const HubExchangeAnswer answer = DecodeHubExchangeAnswer(message);
            // Without a host nobody waits for the answer, so it is dropped.
            if (!host) break;
            // Keeps nothing and empty apart, unlike `EmptyAsNothing`: a negative status passes no
            // text, any other status passes a text that may be empty. The view points into
            // `answer` and is valid during the host's call only.
            const std::optional<std::string_view> text =
                answer.text ? std::optional<std::string_view>(*answer.text) : std::nullopt;
            if (message.type == ProxyMsg::kHubInfoExchange) {
                host->CompleteHubReplyWait(answer.id, answer.status, text);
            } else {
                host->CompleteHubDataReplyWait(answer.id, answer.status, text);
            }
            break;
        }
        case ProxyMsg::kHubState: PagerLinkChanged(DecodeByte(message)); break;
        default: break;
    }
}

// An empty key means that the pager has no login to give, and the session is asked to go on as
// guest. `HasLogin` is true afterwards even then.
void ProxyPagerCClient::ReceiveLogin(const NetMsg& message) {
    // Remembered because the mode ends on the next line, while the greeting below still depends on
    // it.
    const bool wasInteractive = interactive;
    interactive = false;
    loginReceived = true;
    const PagerLogin login = DecodePagerLogin(message);
    if (login.key.empty()) {
        GuestFallback();
        return;
    }
    if (wasInteractive) ToHost(StrFormat("Logged in as %s.\n", login.key.c_str()));
    KeyFromPager(login.key, login.password, login.level);
}

void ProxyPagerCClient::ReceiveStatus(const NetMsg& message) {
    // A status that comes before any login, on a link still interactive, leads to a guest login if
    // the host allows guests. If it does not, the link stays interactive and a login may still
    // follow.
    if (interactive && !loginReceived && proxyHost && proxyHost->AllowGuestLogin()) {
        interactive = false;
        if (GuestFallback()) {
            ToHost("ORVAK pager is not logged in. Connecting as Guest.\n");
            GuestFallback();
        }
    }
    // The state is passed on in either case, after any guest login.
    const PagerStatus status = DecodePagerStatus(message);
    SetPagerState(status.status, status.open, status.port);
}

// Like the other senders, it gives false at once when the link is not up. Nothing is queued here,
// so a caller that needs the message delivered must send it again.
bool ProxyPagerCClient::SendTextRequest(const ProxyTextRequest& request) {
    return Send(EncodeTextRequest(request));
}

bool ProxyPagerCClient::SendLocationReport(const LocationReport& report) {
    return Send(EncodeLocationReport(report));
}

bool ProxyPagerCClient::SendRefreshSettings() {
    return Send(EncodeEmpty(ProxyMsg::kRefreshSettings));
}

bool ProxyPagerCClient::SendWorldClosed(uint32_t number) {
    return Send(EncodeNumber(ProxyMsg::kWorldClosed, number));
}

bool ProxyPagerCClient::SendWorldOpen(uint32_t number) {
    return Send(EncodeNumber(ProxyMsg::kWorldOpen, number));
}

bool ProxyPagerCClient::SendUserLeft(std::string_view key) {
    return Send(EncodeText(ProxyMsg::kUserLeft, key));
}

// There is no request id: the answer is matched by the key it carries.
bool ProxyPagerCClient::SendFriendCheck(const FriendCheckRequest& request) {
    return Send(EncodeFriendCheckRequest(request));
}

bool ProxyPagerCClient::SendUIAction(const UIAction& action) {
    return Send(EncodeUIAction(action));
}

// The answer returns under the same type and goes to `CompleteHubReplyWait`, that of
// `SendMedalAction` to `CompleteHubDataReplyWait`. This class keeps no list of open requests; the
// id in the answer is all that links the two.
bool ProxyPagerCClient::SendHubInfoExchange(const HubExchangeRequest& request) {
    return Send(EncodeHubExchangeRequest(ProxyMsg::kHubInfoExchange, request));
}

bool ProxyPagerCClient::SendMedalAction(const HubExchangeRequest& request) {
    return Send(EncodeHubExchangeRequest(ProxyMsg::kMedalAction, request));
}

bool ProxyPagerCClient::SendHubState(uint8_t unreachable) {
    return Send(EncodeByte(ProxyMsg::kHubState, unreachable));
}

}  // namespace orvak
