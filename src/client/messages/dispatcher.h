#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

#include "client/messages/message_handler.h"
#include "net/links/net_msg.h"

namespace orvak::client {

class ZalkClientCore;

/// Messages put off until they may be handled, in the order they came. A message that is put off again while it is
/// being replayed keeps its place.
class DeferredMsgQueue {
public:
    bool Empty() const { return messages.empty(); }
    bool Replaying() const { return current != nullptr; }
    bool IsCurrent(const NetMsg& message) const { return current && &current->message == &message; }
    size_t Size() const { return messages.size(); }

    /// Marks the message being replayed to stay, or appends a copy of any other.
    void Defer(const NetMsg& message);
    /// Replays every message through `dispatch`, unless a replay is already running further up.
    template <typename Dispatch>
    void Replay(Dispatch&& dispatch);
    void Clear();

private:
    struct Entry {
        NetMsg message;
        bool deferredAgain = false;
    };

    std::list<Entry> messages;
    Entry* current = nullptr;
    uint32_t clears = 0;
};

/// The client's switchboard for what the world sends: each message the connection does not keep comes here and goes
/// to the one handler of its type. Output is held back while icons are still being read or the front end asks for a
/// delay, and what the handlers change is collected into refresh bits that the tick acts on a few ticks later.
///
/// Handlers are rows of `MessageHandler` tables, one table for each family of messages, each in a file of its own; a
/// family joins by one line in "families/message_families.def". A type that the protocol knows but no row handles yet
/// is reported as not handled yet; any other is an unknown message.
///
/// Client thread only.
class MessageDispatcher {
public:
    explicit MessageDispatcher(ZalkClientCore& client);

    /// Handles one message of the game connection, now or later.
    void Dispatch(const NetMsg& message);

    /// Replays what was held back, as when the front end's interface has loaded.
    void ReplayOutput();
    void ReplayRuns();
    /// Holds a browse message until files to run have arrived.
    void DeferRun(const NetMsg& message) { runQueue.Defer(message); }
    /// Forgets what was held back, when the connection starts again.
    void Reset();

    /// Whether output must wait: icons are being read, or the front end asks.
    bool OutputMustWait() const;
    /// The icon readers count the reads that they have in hand.
    void IconReadStarted() { ++iconReads; }
    void IconReadFinished() {
        if (iconReads > 0) --iconReads;
    }

    // The one message that waits for the player's mob or a preload address.

    void HoldMessage(const NetMsg& message);
    void ReplayHeldMsg();

    // Refreshing.

    /// From a handler: what the current message changed.
    void SetRefreshBits(uint8_t bits);
    /// Once a tick: acts on the collected bits when their countdown ends.
    void StepRefreshCountdown();
    uint8_t RefreshBits() const { return refreshBits; }
    bool TakeDisplayChanged() { return std::exchange(displayChanged, false); }

    /// Told of every message that reaches the dispatcher, before anything is done with it; for tracing.
    void SetObserver(void (*observer)(void* context, const NetMsg& message), void* context) {
        observe = observer;
        observerContext = context;
    }

    /// The row for a type, or null.
    const MessageHandler* FindHandler(uint16_t type) const;

private:
    static constexpr uint16_t kLastType = 257;
    static constexpr uint8_t kRefreshTicks = 5;

    void DispatchOne(const NetMsg& message);
    void Handle(const NetMsg& message);
    void FlushPendingRefresh();

    ZalkClientCore& client;
    std::array<const MessageHandler*, kLastType + 1> rows{};
    DeferredMsgQueue outputQueue;
    DeferredMsgQueue runQueue;
    uint32_t iconReads = 0;
    uint32_t depth = 0;  ///< Of dispatches in progress.

    std::optional<NetMsg> heldMessage;

    uint8_t pendingBits = 0;
    uint8_t refreshBits = 0;
    uint8_t refreshCountdown = 0;
    bool displayChanged = false;

    void (*observe)(void*, const NetMsg&) = nullptr;
    void* observerContext = nullptr;
};

template <typename Dispatch>
void DeferredMsgQueue::Replay(Dispatch&& dispatch) {
    if (current) return;
    const uint32_t clearsBefore = clears;
    for (auto entry = messages.begin(); entry != messages.end();) {
        current = &*entry;
        dispatch(entry->message);
        if (clears != clearsBefore) return;
        if (entry->deferredAgain) {
            entry->deferredAgain = false;
            ++entry;
        } else {
            entry = messages.erase(entry);
        }
    }
    current = nullptr;
}

}  // namespace orvak::client
