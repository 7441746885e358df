// The opening of a session: the hub's hello, the link's answer with its version and its hello, and the hub's answer
// to that, which settles the link key.

#include <cstdlib>
#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_process_state.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/library_version.h"
#include "utils/numbers/random.h"
#include "utils/settings/computer_id.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

constexpr int32_t kMaxVersionDistance = 3;
constexpr int64_t kSecondsPerDay = 86400;
constexpr uint32_t kMinRandomWords = 2;
constexpr uint32_t kRandomWordChoices = 10;
constexpr uint32_t kHubVersionWithAnonymous = 1;

constexpr char kFirstPasswordPrompt[] =
    "Enter your new ORVAK password.  (This is necessary to synchronize your local ORVAK key with your new password.)\n";
constexpr char kRetryPasswordPrompt[] = "Incorrect password.  Try again.\n";

}  // namespace

void WendaxClient::ShowNoticeOnce(std::string_view text) {
    if (text.empty() || shownNotices.Lookup(text)) return;
    shownNotices.Set(text, true);
    Prompt(text, "ORVAK Hub", {}, 0, nullptr);
}

void WendaxClient::OnHello(NetMsg& message) {
    const RefPtr keepAlive(this);
    NetMsgReader reader(message);
    hubVersion = reader.GetLong();
    const auto distance = static_cast<int32_t>(reader.GetLong());
    hubDataTime = reader.GetLong();
    if (std::abs(distance) >= kMaxVersionDistance) {
        const std::string page = DownloadPageUrl();
        InternalBugPrinter(
            "Your version of ORVAK is too far out of date!  (Get the latest and greatest at <a href=\"%s\">%s</a>)\n",
            page.c_str(), page.c_str());
        return CloseNow();
    }
    linkKey = reader.GetLong();
    if (!reader.AtEnd()) {
        const int64_t days = std::llabs(int64_t{reader.GetLong()} - Now()) / kSecondsPerDay;
        if (days > 1) {
            ShowNoticeOnce(
                StrFormat("WARNING: your system clock is %ld day%s off!  This may interfere with user authentication.",
                          static_cast<long>(days), days == 1 ? "" : "s"));
        }
    }
    const bool refused = !reader.AtEnd() && reader.GetByte() != 0;
    const std::string notice = refused ? std::string(reader.GetString()) : std::string();
    if (!reader.AtEnd()) CheckNewsTime(reader);
    if (refused) return ShowNoticeOnce(notice);

    sessionReady = true;
    if (!ComputerIdUnchanged()) CloseNow();
    SendVersionAnswer(HubMsg::kVersionQueryAlso);
    if (hubVersion > kHubVersionWithAnonymous && announceAnonymous) SendMsg(NetMsg(HubMsg::kAnonymous));
    announceAnonymous = false;
    if (userId != -1) return SendHello();
    SendVersion();
    SaveHubAddress();
    RefreshHubInfoCache();
    SendHead();
}

void WendaxClient::OnHelloAnswer(NetMsg& message) {
    const RefPtr keepAlive(this);
    NetMsgReader reader(message);
    const bool ok = reader.GetByte() != 0;
    const uint8_t newLevel = reader.AtEnd() ? level : reader.GetByte();
    const uint32_t passwordLevel = reader.AtEnd() ? 0 : reader.GetLong();
    const bool again = !reader.AtEnd() && reader.GetByte() != 0;
    const bool hasNotice = !reader.AtEnd() && reader.GetByte() != 0;
    if (hasNotice) return ShowNoticeOnce(reader.GetString());
    if (!ok) {
        ++passwordTries;
        passwordFailed = true;
        return AskPassword(passwordTries == 1 ? kFirstPasswordPrompt : kRetryPasswordPrompt, passwordLevel);
    }
    linkKey = nextLinkKey;
    if (again) return SendHello();
    CheckKeyLevel(newLevel);
    PasswordAccepted();
    SaveHubAddress();
    RefreshHubInfoCache();
    if (restartPoll) PollTick();
    SendHead();
}

void WendaxClient::SetSessionKey(uint32_t key) {
    sessionKey = key;
    SendHello();
}

void WendaxClient::SendHello() {
    nextLinkKey = linkKey;
    NetMsg message(HubMsg::kHello);
    const uint32_t words = static_cast<uint32_t>(RandLong()) % kRandomWordChoices + kMinRandomWords;
    for (uint32_t word = 0; word < words; ++word) {
        const auto random = static_cast<uint32_t>(RandLong());
        message.PutLong(random);
        nextLinkKey += random;
    }
    message.Scramble(sessionKey);
    const std::string& id = GetComputerId();
    message.PutString(id);
    message.PutLong(static_cast<uint32_t>(id.size()) + 1);
    message.PutLong(kHubPlatformCode);
    message.PutLong(static_cast<uint32_t>(userId));
    message.PutLong(kOrvakVersion);
    message.Scramble(linkKey);
    SendMsg(message);
}

void WendaxClient::SendVersion() {
    NetMsg message(HubMsg::kVersionReport);
    message.PutLong(kOrvakVersion);
    message.PutLong(kHubPlatformCode);
    SendMsg(message);
}

void WendaxClient::SendVersionAnswer(HubMsg type) {
    NetMsg message(type);
    message.PutShort(kVersionAnswerMajor);
    message.PutShort(kVersionAnswerMinor);
    message.PutShort(static_cast<uint16_t>(kOrvakVersion));
    message.PutShort(static_cast<uint16_t>(kOrvakBuild));
    message.PutByte(HubProcess().hubType);
    SendMsg(message);
}

}  // namespace orvak
