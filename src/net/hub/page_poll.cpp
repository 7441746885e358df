// The page poll, which keeps a link with a session open for a while after its queue ran dry, and the linger that it
// asks for.

#include <algorithm>
#include <string>

#include "net/hub/hub_link.h"
#include "net/hub/hub_process_state.h"
#include "net/hub/to_hub.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr TimeValue kLingerTime{180, 0};
constexpr uint32_t kDefaultLingerSeconds = 180;
constexpr uint32_t kMaxLingerSeconds = 600;

}  // namespace

void WendaxClient::QueuePagePoll() {
    Enqueue(MakeHubRequest(to_hub::PagePoll{},
                           [this](int8_t status, std::string_view text) { PagePollReply(status, text); }));
}

void WendaxClient::PollPages() {
    restartPoll = false;
    if (HubProcess().pollingStopped || Now() < nextPollTime) {
        lingerTimer.Abort();
        return;
    }
    const bool keep = session.ready && lingerTimer.IsRunning();
    lingerTimer.Abort();
    if (session.ready) lingerTimer.Start(kLingerTime, TimerMode::kOneShot, [this] { LingerEnd(); });
    if (!keep && !requests.Contains(HubMsg::kPagePoll)) QueuePagePoll();
}

void WendaxClient::LingerEnd() {
    if (!requests.IsEmpty() || lingerTimer.IsRunning()) return;
    Close();
    StartIdleTimer();
}

void WendaxClient::PollTick() {
    if (HubProcess().pollingStopped || Now() < nextPollTime) {
        lingerTimer.Abort();
        return;
    }
    lingerTimer.Abort();
    while (CancelRequests(HubMsg::kPagePoll)) {
    }
    if (!session.ready) return QueuePagePoll();
    PollPages();
}

void WendaxClient::PagePollReply(int8_t status, std::string_view text) {
    if (status < 0) return;
    if (status > 0) {
        uint32_t linger = kDefaultLingerSeconds;
        const ParsedNumber<int32_t> number = ParseInt32(text);
        if (number && number.value >= 0 && static_cast<uint32_t>(number.value) <= kMaxLingerSeconds) {
            linger = static_cast<uint32_t>(number.value);
        }
        if (linger != kDefaultLingerSeconds) lingerTimer.Abort();
        if (session.ready && !lingerTimer.IsRunning()) {
            lingerTimer.Start(TimeValue(static_cast<int32_t>(linger), 0), TimerMode::kOneShot, [this] { LingerEnd(); });
        }
        return;
    }
    restartPoll = false;
    lingerTimer.Abort();
    const int32_t wait = ParseInt32(text).value;
    if (wait != 0) {
        nextPollTime = Now() + wait;
    } else {
        HubProcess().pollingStopped = true;
    }
}

}  // namespace orvak
