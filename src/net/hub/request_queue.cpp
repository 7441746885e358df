/*
 * Keeps a hub link's requests in sending order, with a second list for those held back. Requests
 * enter at the back and leave from the front once answered, while unsent ones can also be taken
 * from the middle. Times stamped on the requests show when the head has waited too long.
 */
#include "net/hub/request_queue.h"

#include <algorithm>

#include "utils/diagnostics/debug_io.h"

namespace orvak {

std::unique_ptr<HubRequest> HubRequestQueue::TakeFirstHeld() {
    if (held.empty()) return nullptr;
    std::unique_ptr<HubRequest> first = std::move(held.front());
    held.pop_front();
    return first;
}

// Destroys the head, so a pointer from `Head` is invalid afterwards. The 16-bit count wraps from
// 65535 to 0: compare it for equality, not order.
void HubRequestQueue::PopHead() {
    if (queue.empty()) return;
    queue.pop_front();
    ++completions;
}

void HubRequestQueue::MarkAllUnsent(int64_t queuedAt) {
    for (const auto& request : queue) {
        request->unsent = true;
        request->sentTime = 0;
        request->queuedTime = queuedAt;
    }
}

// The queue must not be empty. With a limit of 20 seconds, a head stamped at 100 is overdue from
// 120 on; one stamped by this very call is not.
bool HubRequestQueue::HeadOverdue(int64_t now) {
    HubRequest& head = *queue.front();
    if (head.unsent && head.queuedTime == 0) MarkAllUnsent(now);
    if (!head.unsent && head.sentTime == 0) head.sentTime = now;
    return head.unsent ? head.queuedTime != 0 && head.queuedTime <= now - kStaleSeconds
                       : head.sentTime <= now - kStaleSeconds;
}

std::unique_ptr<HubRequest> HubRequestQueue::TakeFirstUnsent(HubMsg type) {
    const auto found = std::ranges::find_if(
        queue, [type](const auto& request) { return request->unsent && request->message.type == type; });
    if (found == queue.end()) return nullptr;
    std::unique_ptr<HubRequest> taken = std::move(*found);
    queue.erase(found);
    return taken;
}

// Only callbacks stored as a plain `HubReplyFunction` can match; for a lambda `target` gives null
// and the request stays as it is.
void HubRequestQueue::ForgetCallbacks(HubReplyFunction function, const void* context) {
    for (const auto& request : queue) {
        const HubReplyFunction* callback = request->callback.target<HubReplyFunction>();
        if (request->context != context || !callback || *callback != function) continue;
        request->callback = IgnoreReply();
        request->context = nullptr;
    }
}

bool HubRequestQueue::Contains(HubMsg type) const {
    return std::ranges::any_of(queue, [type](const auto& request) { return request->message.type == type; });
}

bool HubRequestQueue::Contains(HubMsg type, const void* context) const {
    return std::ranges::any_of(queue, [type, context](const auto& request) {
        return request->message.type == type && request->context == context;
    });
}

void HubRequestQueue::Dump() const {
    if (queue.empty()) return;
    InternalDebugPrinter("wendax msg queue: ");
    for (const auto& request : queue) InternalDebugPrinter("%hu ", request->message.type.number);
    InternalDebugPrinter("\n");
}

}  // namespace orvak
