#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "net/hub/hub_request.h"
#include "net/hub/messages/hub_messages.h"

namespace orvak {

/// The requests of a hub link, in the order they are sent, and those held back until the link's session is ready. The
/// queue owns its requests; the link sends its head and takes it off when the answer comes. It knows nothing of the
/// socket. Event loop's thread only.
class HubRequestQueue {
public:
    /// A head that has waited this long for its sending or its answer is overdue, and the link starts again.
    static constexpr int64_t kStaleSeconds = 20;

    bool IsEmpty() const { return queue.empty(); }
    size_t Size() const { return queue.size(); }
    size_t HeldCount() const { return held.size(); }
    bool HasHeld() const { return !held.empty(); }
    HubRequest* Head() const { return queue.empty() ? nullptr : queue.front().get(); }
    /// How many heads have been taken off: a sender compares it to learn whether its head went meanwhile.
    uint16_t Completions() const { return completions; }

    void Push(std::unique_ptr<HubRequest> request) { queue.push_back(std::move(request)); }
    void Hold(std::unique_ptr<HubRequest> request) { held.push_back(std::move(request)); }
    std::unique_ptr<HubRequest> TakeFirstHeld();
    /// Moves every held request behind the queued ones.
    void ReleaseAllHeld() { queue.splice(queue.end(), held); }
    void DropHeld() { held.clear(); }
    /// Drops every request, queued or held, without answering it.
    void Clear() {
        queue.clear();
        held.clear();
    }
    void PopHead();

    /// Every request is to be sent again, as if queued at `queuedAt` (0: not yet stamped).
    void MarkAllUnsent(int64_t queuedAt);
    /// Stamps a head that has no time yet with `now`, then answers whether it has waited too long.
    bool HeadOverdue(int64_t now);
    /// Takes out the first unsent request of that type, or nothing.
    std::unique_ptr<HubRequest> TakeFirstUnsent(HubMsg type);
    /// The requests of that callback and context keep their places, and their answers go nowhere.
    void ForgetCallbacks(HubReplyFunction function, const void* context);
    bool Contains(HubMsg type) const;
    bool Contains(HubMsg type, const void* context) const;
    /// The types of the queue on the debug output.
    void Dump() const;

private:
    std::list<std::unique_ptr<HubRequest>> queue;
    std::list<std::unique_ptr<HubRequest>> held;
    uint16_t completions = 0;
};

}  // namespace orvak
