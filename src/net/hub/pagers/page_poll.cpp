// The page poll, which keeps a link with a session open for a while after its queue ran dry, and the linger that it
// asks for.

#include <string>

#include "net/hub/hub_process_state.h"
#include "net/hub/messages/to_hub.h"
#include "net/hub/pagers/pager_presence.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

constexpr TimeValue kLingerTime{180, 0};
constexpr TimeValue kPollRestart{15, 0};
constexpr uint32_t kDefaultLingerSeconds = 180;
constexpr uint32_t kMaxLingerSeconds = 600;

}  // namespace

void PagerPresence::QueuePagePoll() {
    owner.QueuePresenceRequest(MakeHubRequest(
        to_hub::PagePoll{}, [this](int8_t replyStatus, std::string_view text) { PagePollReply(replyStatus, text); }));
}

bool PagerPresence::PollingPaused() const {
    return HubProcess().pollingStopped || owner.PresenceClock() < nextPollTime;
}

void PagerPresence::PollPages() {
    restartPoll = false;
    if (PollingPaused()) {
        lingerTimer.Abort();
        return;
    }
    const bool ready = owner.PresenceSession().ready;
    const bool keep = ready && lingerTimer.IsRunning();
    lingerTimer.Abort();
    if (ready) lingerTimer.Start(kLingerTime, TimerMode::kOneShot, [this] { LingerEnd(); });
    if (!keep && !owner.HasQueued(HubMsg::kPagePoll)) QueuePagePoll();
}

void PagerPresence::LingerEnd() {
    if (!owner.QueueIsEmpty() || lingerTimer.IsRunning()) return;
    owner.LingerEnded();
}

void PagerPresence::PollTick() {
    lingerTimer.Abort();
    if (PollingPaused()) return;
    while (owner.CancelPresenceRequest(HubMsg::kPagePoll)) {
    }
    if (!owner.PresenceSession().ready) return QueuePagePoll();
    PollPages();
}

void PagerPresence::PagePollReply(int8_t replyStatus, std::string_view text) {
    if (replyStatus < 0) return;
    if (replyStatus > 0) {
        uint32_t linger = kDefaultLingerSeconds;
        const ParsedNumber<int32_t> number = ParseInt32(text);
        if (number && number.value >= 0 && static_cast<uint32_t>(number.value) <= kMaxLingerSeconds) {
            linger = static_cast<uint32_t>(number.value);
        }
        if (linger != kDefaultLingerSeconds) lingerTimer.Abort();
        if (owner.PresenceSession().ready && !lingerTimer.IsRunning()) {
            lingerTimer.Start(TimeValue(static_cast<int32_t>(linger), 0), TimerMode::kOneShot, [this] { LingerEnd(); });
        }
        return;
    }
    restartPoll = false;
    lingerTimer.Abort();
    const int32_t wait = ParseInt32(text).value;
    if (wait != 0) {
        nextPollTime = owner.PresenceClock() + wait;
    } else {
        HubProcess().pollingStopped = true;
    }
}

void PagerPresence::ConnectionClosed() {
    if (lingerTimer.IsRunning()) restartPoll = true;
    lingerTimer.Abort();
    if (restartPoll) lingerTimer.Start(kPollRestart, TimerMode::kOneShot, [this] { PollTick(); });
}

void PagerPresence::SessionReady() {
    if (restartPoll) PollTick();
}

void PagerPresence::StopPolling() {
    restartPoll = false;
    lingerTimer.Abort();
}

}  // namespace orvak
