// The opening of a session: the hub's hello, the link's answer with its version and its hello, and the hub's answer
// to that, which settles the link key.

#include <cstdlib>
#include <string>

#include "net/hub/hub_dispatch.h"
#include "net/hub/hub_process_state.h"
#include "net/hub/hub_settings.h"
#include "net/hub/messages/from_hub.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/library_version.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

// Takes a session from the hub's hello to the sending of the first queued request. OnHello checks
// the version and stores the link key; with no user it finishes the opening itself, otherwise it
// sends the link's hello and leaves the rest to OnHelloAnswer. That handler asks for a password,
// repeats the hello under the next link key, or completes the session. SendHello depends on both
// the session key and the link key being set beforehand.
constexpr int32_t kMaxVersionDistance = 3;
constexpr int64_t kSecondsPerDay = 86400;
constexpr uint32_t kHubVersionWithAnonymous = 1;

constexpr char kFirstPasswordPrompt[] =
    "Enter your new ORVAK password.  (This is necessary to synchronize your local ORVAK key with your new password.)\n";
constexpr char kRetryPasswordPrompt[] = "Incorrect password.  Try again.\n";

}  // namespace

void WendaxClient::MessageHandlers::ShowNoticeOnce(std::string_view text) {
    if (text.empty() || !session.FirstShowing(text)) return;
    link.Prompt(text, "ORVAK Hub", {}, 0, nullptr);
}

void WendaxClient::MessageHandlers::WarnOfClockSkew(uint32_t hubTime) {
    // Widening to 64 bits before subtracting lets the clock be off in either direction without
    // wrapping. The division drops the remainder: 172799 seconds count as 1 day and stay silent,
    // 172800 count as 2 and warn.
    const int64_t days = std::llabs(int64_t{hubTime} - link.Now()) / kSecondsPerDay;
    if (days <= 1) return;
    ShowNoticeOnce(
        StrFormat("WARNING: your system clock is %ld day%s off!  This may interfere with user authentication.",
                  static_cast<long>(days), days == 1 ? "" : "s"));
}

void WendaxClient::MessageHandlers::OnHello(NetMsg& message) {
    const RefPtr keepAlive(&link);
    // The version part is decoded by itself, so a hub too far apart is turned away before the rest
    // of the hello is read.
    const std::optional version = DecodeHubMessage<from_hub::HelloVersion>(message);
    if (!version) return;
    session.hubVersion = version->hubVersion;
    session.hubDataTime = version->dataTime;
    // The distance counts in both directions: -3 and 3 close the link, -2 and 2 pass.
    if (std::abs(version->versionDistance) >= kMaxVersionDistance) {
        const std::string page = DownloadPageUrl();
        InternalBugPrinter(
            "Your version of ORVAK is too far out of date!  (Get the latest and greatest at <a href=\"%s\">%s</a>)\n",
            page.c_str(), page.c_str());
        return link.CloseNow();
    }
    const std::optional hello = DecodeHubMessage<from_hub::Hello>(message);
    if (!hello) return;
    // Must be set before SendHello, which scrambles with it.
    session.linkKey = hello->linkKey;
    if (hello->hasClock) WarnOfClockSkew(hello->hubTime);
    if (hello->hasNews) CheckNewsTime(hello->news);
    if (hello->refused) return ShowNoticeOnce(hello->notice);

    session.ready = true;
    if (!ComputerIdUnchanged()) link.CloseNow();
    SendVersionAnswer(HubMsg::kVersionQueryAlso);
    if (session.hubVersion > kHubVersionWithAnonymous && session.announceAnonymous) {
        link.SendMsg(EncodeHubMessage(to_hub::Anonymous{}));
    }
    // Cleared even if the hub's version was too low for the announcement, so it is not tried again
    // at a later hello.
    session.announceAnonymous = false;
    // A userId of -1 means no user: no hello is sent, so the closing steps of OnHelloAnswer that
    // still apply are done below.
    if (session.userId != -1) return SendHello();
    SendVersion();
    link.connection.SaveHubAddress(link.Now());
    // Comes before SendHead because it may queue a refresh, which on an empty queue becomes the
    // head.
    link.RefreshHubInfoCache();
    link.SendHead();
}

void WendaxClient::MessageHandlers::OnHelloAnswer(NetMsg& message) {
    const RefPtr keepAlive(&link);
    const std::optional answer = DecodeHubMessage<from_hub::HelloAnswer>(message);
    if (!answer) return;
    if (answer->hasNotice) return ShowNoticeOnce(answer->notice);
    if (!answer->ok) {
        // Raised before the prompt is chosen: the first failure makes it 1 and gives the new
        // password prompt, later ones the retry prompt.
        ++session.passwordTries;
        session.passwordFailed = true;
        return link.AskPassword(session.passwordTries == 1 ? kFirstPasswordPrompt : kRetryPasswordPrompt,
                                answer->passwordLevel);
    }
    // The switch comes before a repeated hello, which must already go out under the new key.
    session.linkKey = session.nextLinkKey;
    if (answer->again) return SendHello();
    // When the answer carries no level, the current one is passed and CheckKeyLevel does nothing.
    CheckKeyLevel(answer->hasLevel ? answer->level : session.level);
    link.PasswordAccepted();
    link.connection.SaveHubAddress(link.Now());
    link.RefreshHubInfoCache();
    link.presence.SessionReady();
    link.SendHead();
}

void WendaxClient::SetSessionKey(uint32_t key) {
    session.sessionKey = key;
    MessageHandlers(*this).SendHello();
}

// The hello has two layers. The drawn words are scrambled with the session key, the tail is
// appended after that, and the whole is then scrambled with the link key. Appending the tail
// earlier would put it under the session key too.
void WendaxClient::MessageHandlers::SendHello() {
    NetMsg message = EncodeHubMessage(session.DrawHelloWords());
    message.Scramble(session.sessionKey);
    const std::string& id = GetComputerId();
    // The length sent is one more than the number of characters: "abcd" gives 5.
    const to_hub::HelloTail tail{id, static_cast<uint32_t>(id.size()) + 1, kHubPlatformCode, session.userId,
                                 kOrvakVersion};
    message.PutBytes(EncodeHubMessage(tail).Body());
    message.Scramble(session.linkKey);
    link.SendMsg(message);
}

void WendaxClient::MessageHandlers::SendVersion() {
    link.SendMsg(EncodeHubMessage(to_hub::VersionReport{kOrvakVersion, kHubPlatformCode}));
}

void WendaxClient::MessageHandlers::SendVersionAnswer(HubMsg type) {
    to_hub::VersionAnswer answer;
    answer.version = static_cast<uint16_t>(kOrvakVersion);
    answer.build = static_cast<uint16_t>(kOrvakBuild);
    answer.hubType = HubProcess().hubType;
    link.SendMsg(EncodeHubMessage(answer, type));
}

}  // namespace orvak
