#include "server/links/pending_logins.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "platform/io/descriptor.h"
#include "server/links/server_side_link.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::server {

/// Those of one address, or of all, in the order in which they are to make room.
struct PendingLogins::Line {
    std::list<Place*> fresh;
    std::list<Place*> hadTheirChance;
    std::list<Place*> greeted;  ///< In the order in which they were greeted.

    size_t Size() const { return fresh.size() + hadTheirChance.size() + greeted.size(); }
    Place& FirstToGo() const;
    std::list<Place*>& Of(Standing standing) {
        switch (standing) {
            case Standing::kFresh: return fresh;
            case Standing::kHadItsChance: return hadTheirChance;
            case Standing::kGreeted: break;
        }
        return greeted;
    }
};

struct PendingLogins::Waiting {
    std::list<Place*> arrivals;
    Line all;
    std::unordered_map<std::string, Line> byAddress;
    GlobalTimer overdueCheck;

    Line* Find(const std::string& address) {
        const auto line = byAddress.find(address);
        return line == byAddress.end() ? nullptr : &line->second;
    }
};

/// Never destroyed, since links may outlive the program's statics.
PendingLogins::Waiting& PendingLogins::Pending() {
    static Waiting& waiting = *new Waiting;
    return waiting;
}

namespace {

using namespace std::chrono_literals;

constexpr auto kOverdueCheckPeriod = 1s;

int32_t NowSeconds() {
    return TimeLib::Now().seconds;
}

/// Where fresh ones fill more than this share of a bound, the oldest of them is given its chance.
size_t MostFreshOf(size_t bound) {
    return bound / 2;
}

/// How long one greeted is spared while others that have had their chance can go: as long as a connection waits for
/// its greeting, for the answer to come and be read however many wait to be read before it.
constexpr auto kGreetingGrace = 1s;

}  // namespace

PendingLogins::Place& PendingLogins::Line::FirstToGo() const {
    const bool graceOver = !greeted.empty() && platform::MonotonicNow() - greeted.front()->greetedAt >= kGreetingGrace;
    if (graceOver || (hadTheirChance.empty() && !greeted.empty())) return *greeted.front();
    return hadTheirChance.empty() ? *fresh.front() : *hadTheirChance.front();
}

void PendingLogins::Join(ServerSideLink& link, Place& place) {
    Leave(place);
    const std::string address = link.GetAddress();
    MakeRoom(address);

    Waiting& waiting = Pending();
    place.link = &link;
    place.address = address;
    place.joinedAt = NowSeconds();
    place.standing = Standing::kFresh;
    place.hasAnswered = false;
    place.inArrivals = waiting.arrivals.insert(waiting.arrivals.end(), &place);
    place.inAll = waiting.all.fresh.insert(waiting.all.fresh.end(), &place);
    // Closing may have emptied the address's line and dropped it.
    std::list<Place*>& mine = waiting.byAddress[address].fresh;
    place.inAddress = mine.insert(mine.end(), &place);

    GiveChancesWhereCrowded(address);
    if (!waiting.overdueCheck.IsRunning())
        waiting.overdueCheck.Start(kOverdueCheckPeriod, TimerMode::kPeriodic, CloseOverdue);
}

void PendingLogins::Leave(Place& place) {
    if (!place.IsHeld()) return;
    Waiting& waiting = Pending();
    waiting.arrivals.erase(place.inArrivals);
    waiting.all.Of(place.standing).erase(place.inAll);
    if (Line* mine = waiting.Find(place.address)) {
        mine->Of(place.standing).erase(place.inAddress);
        if (mine->Size() == 0) waiting.byAddress.erase(place.address);
    }
    place.link = nullptr;
}

void PendingLogins::Move(Place& from, Place& to, ServerSideLink& successor) {
    Leave(to);
    if (!from.IsHeld()) return;
    to.link = &successor;
    to.address = std::move(from.address);
    to.joinedAt = from.joinedAt;
    to.standing = from.standing;
    to.hasAnswered = from.hasAnswered;
    to.inArrivals = from.inArrivals;
    to.inAll = from.inAll;
    to.inAddress = from.inAddress;
    *to.inArrivals = *to.inAll = *to.inAddress = &to;
    from.link = nullptr;
}

void PendingLogins::HadItsChance(Place& place) {
    if (place.standing != Standing::kFresh) return;
    TakeStanding(place, Standing::kHadItsChance);
}

void PendingLogins::Greeted(Place& place) {
    if (place.standing != Standing::kFresh) return;
    TakeStanding(place, Standing::kGreeted);
    place.greetedAt = platform::MonotonicNow();
}

void PendingLogins::AnsweredGreeting(Place& place) {
    if (!place.IsHeld()) return;
    place.hasAnswered = true;
    TakeStanding(place, Standing::kFresh);
}

void PendingLogins::TakeStanding(Place& place, Standing standing) {
    if (!place.IsHeld()) return;
    Waiting& waiting = Pending();
    // Splicing keeps the entries where they are, so that the place's own stay good.
    Line& all = waiting.all;
    all.Of(standing).splice(all.Of(standing).end(), all.Of(place.standing), place.inAll);
    if (Line* mine = waiting.Find(place.address)) {
        mine->Of(standing).splice(mine->Of(standing).end(), mine->Of(place.standing), place.inAddress);
    }
    place.standing = standing;
}

void PendingLogins::RestartWait(Place& place) {
    if (!place.IsHeld()) return;
    Waiting& waiting = Pending();
    // The arrivals stay in the order of their times.
    waiting.arrivals.splice(waiting.arrivals.end(), waiting.arrivals, place.inArrivals);
    place.joinedAt = NowSeconds();
}

bool PendingLogins::CloseFirstToGo() {
    Waiting& waiting = Pending();
    if (waiting.all.Size() == 0) return false;
    Close(waiting.all.FirstToGo());
    return true;
}

size_t PendingLogins::Count() {
    return Pending().arrivals.size();
}

size_t PendingLogins::MostInAll() {
    constexpr size_t kLeastInAll = 16;
    return std::max(kLeastInAll, platform::DescriptorLimit() / 4);
}

// Each closing and each greeting leaves its place, or changes its standing, before anything else can happen, so that
// the loops below end however the link takes it.

void PendingLogins::MakeRoom(const std::string& address) {
    Waiting& waiting = Pending();
    for (Line* mine = waiting.Find(address); mine && mine->Size() >= kMostPerAddress; mine = waiting.Find(address)) {
        Close(mine->FirstToGo());
    }
    while (waiting.all.Size() >= MostInAll()) Close(waiting.all.FirstToGo());
}

void PendingLogins::GiveChancesWhereCrowded(const std::string& address) {
    Waiting& waiting = Pending();
    for (Line* mine = waiting.Find(address); mine && mine->fresh.size() > MostFreshOf(kMostPerAddress);
         mine = waiting.Find(address)) {
        GiveChance(*mine->fresh.front());
    }
    while (waiting.all.fresh.size() > MostFreshOf(MostInAll())) GiveChance(*waiting.all.fresh.front());
}

void PendingLogins::Close(Place& place) {
    ServerSideLink& link = *place.link;
    Leave(place);
    link.GiveUpWaitingForLogin();
}

void PendingLogins::GiveChance(Place& place) {
    // One that has answered its greeting is spared for the world to serve it, as one greeted is for its answer.
    if (place.hasAnswered || place.link->GreetEarly()) return Greeted(place);
    HadItsChance(place);
}

void PendingLogins::CloseOverdue() {
    Waiting& waiting = Pending();
    while (!waiting.arrivals.empty() && NowSeconds() - waiting.arrivals.front()->joinedAt > kMostWaitSeconds) {
        Close(*waiting.arrivals.front());
    }
    if (waiting.arrivals.empty()) waiting.overdueCheck.Abort();
}

}  // namespace orvak::server
