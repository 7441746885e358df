#include "server/links/pending_logins.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/descriptor.h"
#include "server/links/server_side_link.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::server {
namespace {

using namespace std::chrono_literals;

constexpr auto kOverdueCheckPeriod = 1s;

/// Each list is in the order in which its links joined, the oldest first.
struct Waiting {
    std::list<PendingLogins::Place*> all;
    std::unordered_map<std::string, std::list<PendingLogins::Place*>> byAddress;
    GlobalTimer overdueCheck;
};

/// Never destroyed, since links may outlive the program's statics.
Waiting& Pending() {
    static Waiting& waiting = *new Waiting;
    return waiting;
}

int32_t NowSeconds() {
    return TimeLib::Now().seconds;
}

}  // namespace

void PendingLogins::Join(ServerSideLink& link, Place& place) {
    Leave(place);
    Waiting& waiting = Pending();
    const std::string& address = link.GetAddress();
    if (const auto neighbours = waiting.byAddress.find(address);
        neighbours != waiting.byAddress.end() && neighbours->second.size() >= kMostPerAddress) {
        neighbours->second.front()->link->GiveUpWaitingForLogin();
    }
    if (waiting.all.size() >= MostInAll()) waiting.all.front()->link->GiveUpWaitingForLogin();

    place.link = &link;
    place.address = address;
    place.joinedAt = NowSeconds();
    // Closing may have emptied the address's list and dropped it.
    std::list<Place*>& mine = waiting.byAddress[address];
    place.inAddress = mine.insert(mine.end(), &place);
    place.inAll = waiting.all.insert(waiting.all.end(), &place);
    if (!waiting.overdueCheck.IsRunning()) {
        waiting.overdueCheck.Start(kOverdueCheckPeriod, TimerMode::kPeriodic, [] {
            Waiting& now = Pending();
            while (!now.all.empty() && NowSeconds() - now.all.front()->joinedAt > kMostWaitSeconds) {
                now.all.front()->link->GiveUpWaitingForLogin();
            }
            if (now.all.empty()) now.overdueCheck.Abort();
        });
    }
}

void PendingLogins::Leave(Place& place) {
    if (!place.IsHeld()) return;
    Waiting& waiting = Pending();
    waiting.all.erase(place.inAll);
    if (const auto neighbours = waiting.byAddress.find(place.address); neighbours != waiting.byAddress.end()) {
        neighbours->second.erase(place.inAddress);
        if (neighbours->second.empty()) waiting.byAddress.erase(neighbours);
    }
    place.link = nullptr;
}

void PendingLogins::Move(Place& from, Place& to, ServerSideLink& successor) {
    Leave(to);
    if (!from.IsHeld()) return;
    to.link = &successor;
    to.address = std::move(from.address);
    to.joinedAt = from.joinedAt;
    to.inAll = from.inAll;
    to.inAddress = from.inAddress;
    *to.inAll = *to.inAddress = &to;
    from.link = nullptr;
}

bool PendingLogins::CloseOldest() {
    Waiting& waiting = Pending();
    if (waiting.all.empty()) return false;
    waiting.all.front()->link->GiveUpWaitingForLogin();
    return true;
}

size_t PendingLogins::Count() {
    return Pending().all.size();
}

size_t PendingLogins::MostInAll() {
    constexpr size_t kLeastInAll = 16;
    return std::max(kLeastInAll, platform::DescriptorLimit() / 4);
}

}  // namespace orvak::server
