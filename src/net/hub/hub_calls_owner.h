#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "net/hub/hub_request.h"

namespace orvak {

class HubProxyPager;
class HubRequestQueue;
class PagerPresence;
class ProxyPagerOwner;
struct HubSession;

/// What the link's calls (`HubRequestCalls`, `HubPagerCalls`) need of the link they belong to: its queue, its session,
/// the pager's presence and the local pager. Answered by the link itself, which outlives every call.
class HubCallsOwner {
public:
    virtual ~HubCallsOwner() = default;

    virtual void QueueCall(std::unique_ptr<HubRequest> request) = 0;
    /// Queued now, or held back to travel with the next traffic.
    virtual void QueueOrHoldCall(std::unique_ptr<HubRequest> request) = 0;
    virtual const HubRequestQueue& CallQueue() const = 0;
    virtual HubSession& CallSession() const = 0;
    virtual PagerPresence& CallPresence() const = 0;
    /// The link to the local pager, or null while there is none.
    virtual HubProxyPager* CallProxy() const = 0;
    /// What a link to the local pager is made with.
    virtual ProxyPagerOwner& CallProxyOwner() = 0;
    /// Seconds since 1970, by the link's clock.
    virtual int64_t CallClock() const = 0;
    /// Reads a live update into the link's lists.
    virtual void ReadLiveUpdate(std::string_view text) = 0;
    /// Whether the link's owner is shutting down.
    virtual bool LinkShuttingDown() const = 0;
};

}  // namespace orvak
