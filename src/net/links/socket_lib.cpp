/*
 * Turns the readiness of sockets into calls of their users' callbacks, with one shared `Entry` for
 * each socket number. Registering sets the wanted events and `UpdateWatch` passes them to the
 * event loop; readiness comes back through `Event_io` and `Deliver`, and `EndDispatch` then does
 * what had to wait for the callback. During a callback `ReadSocket` is held to a share of the
 * turn's bytes, and may keep more input in the entry than its caller asked for. Loopback sockets
 * have no descriptor and are served in passes of their own. Callbacks may register, unregister or
 * close any socket, their own included, so entries and callbacks are held by shared pointers while
 * in use.
 */
#include "net/links/socket_lib.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <utility>
#include <vector>

#include "net/links/socket_records.h"
#include "platform/clocks.h"
#include "platform/io/event_loop.h"
#include "utils/containers/scoped_value.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/strings/format.h"

namespace orvak {
namespace {

using enum SocketEvent;
using Outcome = platform::Transfer::Outcome;

// Buffers of at least this size are read into directly; smaller ones go through a scratch buffer
// of this size.
constexpr size_t kReadAheadSize = 16 * 1024;
// Loopback sockets that keep each other busy give way to the event loop after this many passes.
constexpr int kMaxLoopbackPasses = 1001;

}  // namespace

SocketLib& SocketLib::Instance() {
    // Not destroyed at exit, so the destructors of other static objects can still use it.
    static SocketLib* const instance = new SocketLib(platform::EventLoop::Main());
    return *instance;
}

SocketLib::SocketLib(platform::EventLoop& loop) : loop(loop), share(std::make_unique<TurnShare>()) {}

SocketLib::~SocketLib() {
    Free();
}

void SocketLib::Free() {
    // Goes first, so that nothing dropped below is reported to a user who may be gone.
    statusCallback = nullptr;
    lookups.clear();
    connecting.clear();
    loopbacks.clear();
    share->waiting.clear();
    // The sockets are only unwatched here; their descriptors stay open.
    for (const auto& [socket, entry] : std::exchange(sockets, {})) {
        if (entry->watched) loop.Unwatch(socket);
    }
    log.Close();
}

std::shared_ptr<SocketLib::Entry> SocketLib::Find(SocketId socket) const {
    const auto found = sockets.find(socket);
    return found == sockets.end() ? nullptr : found->second;
}

// The reference points into the table and lasts only until the entry is erased.
const std::shared_ptr<SocketLib::Entry>& SocketLib::FindOrAdd(SocketId socket) {
    std::shared_ptr<Entry>& entry = sockets[socket];
    if (!entry) {
        entry = std::make_shared<Entry>(Entry{.socket = socket});
        if (IsLoopbackSocket(socket)) loopbacks[socket] = entry;
    }
    return entry;
}

void SocketLib::RegisterSocketCallback(SocketId socket, SocketEvents mode, std::string_view name,
                                       SocketCallback callback, const void* owner) {
    if (socket == kNoSocket) return;
    // Wanting nothing is the same as unregistering, except that a loopback socket keeps its entry
    // and callback.
    if (mode.IsEmpty() && !IsLoopbackSocket(socket)) return UnregisterSocketCallback(socket);

    Entry& entry = *FindOrAdd(socket);
    entry.mode = mode;
    // A new object each time: a callback that registers another in its own place goes on running
    // in the old one, which `Deliver` holds.
    entry.callback = std::make_shared<SocketCallback>(std::move(callback));
    entry.owner = owner;
    if (mode.Has(kConnect)) {
        // A socket that is already connecting keeps the name it was first given.
        connecting.try_emplace(socket, name);
    } else {
        connecting.erase(socket);
    }
    UpdateWatch(entry);
}

void SocketLib::UnregisterSocketCallback(SocketId socket) {
    // Held here, because the entry is still used after it has been erased from the table.
    const std::shared_ptr<Entry> entry = Find(socket);
    if (!entry) return;
    entry->mode = {};
    entry->owner = nullptr;
    UpdateWatch(*entry);
    // A socket that is closed behind our back leaves nothing for the next one with its number. One that holds input,
    // or was refused its share of a turn, keeps its place for when it reads again.
    if (!entry->dispatching && entry->readAhead.IsEmpty() && !entry->outOfShare && !entry->waitsForShare) {
        sockets.erase(socket);
    }
    // A loopback socket leaves both tables even while it is dispatching; `RunLoopbackPass` holds
    // its entry until the callback returns.
    if (loopbacks.erase(socket)) sockets.erase(socket);
    entry->callback = nullptr;
    if (connecting.erase(socket)) ReportStatus();
}

void SocketLib::UnregisterSocketCallbackByData(const void* owner) {
    // Collected first, since closing and unregistering erase from the table that this loop walks.
    std::vector<SocketId> owned;
    for (const auto& [socket, entry] : sockets) {
        if (entry->callback && entry->owner == owner) owned.push_back(socket);
    }
    for (const SocketId socket : owned) {
        // A socket that is still connecting is closed, and not merely forgotten.
        connecting.contains(socket) ? CloseSocket(socket) : UnregisterSocketCallback(socket);
    }
    if (std::erase_if(lookups, [owner](const auto& lookup) { return lookup.second->owner == owner; })) ReportStatus();
}

SocketEvents SocketLib::SocketCallbackMode(SocketId socket) const {
    const auto found = sockets.find(socket);
    return found == sockets.end() ? SocketEvents() : found->second->mode;
}

void SocketLib::UpdateWatch(Entry& entry) {
    const SocketId socket = entry.socket;
    // One that was refused its share while it read, and then stopped reading, waits for it once it reads again.
    if (entry.outOfShare && entry.mode.Has(kRead) && !entry.dispatching) return WaitForShare(entry);
    if (IsLoopbackSocket(socket)) {
        if (!entry.mode.IsEmpty()) ScheduleLoopbacks();
        return;
    }
    // `muted` holds while a callback runs the loop itself, and `closeReported` keeps a close from
    // being delivered twice.
    if (entry.mode.IsEmpty() || entry.muted || entry.closeReported) {
        entry.readWatched = false;
        if (std::exchange(entry.watched, false)) loop.Unwatch(socket);
        return;
    }

    // One that waits for its share of a turn is served in its order, whatever the system says.
    const platform::Interest interest{
        .read = (entry.mode.Has(kRead) && !entry.waitsForShare) || entry.mode.Has(kAccept),
        .write = entry.mode.Has({kWrite, kConnect})};
    // Kept for `EndDispatch`, which compares it with what is wanted after the callback.
    entry.readWatched = interest.read;
    const auto onReady = [this, socket](platform::Readiness readiness) { Event_io(socket, readiness); };
    entry.watched = entry.watched ? loop.SetInterest(socket, interest) : loop.Watch(socket, interest, onReady);
    if (!entry.watched) {
        // Nothing would ever be heard of it again, so its user had better learn that it is lost.
        Post([this, socket, lost = std::weak_ptr(Find(socket))] {
            // The entry is tested and not the number, which may belong to another socket by the
            // time the task runs.
            if (!lost.expired()) Event_io(socket, {.broken = true});
        });
    }
    ScheduleReadAhead(entry);
}

/// The system knows nothing of input that has been read ahead, so it will not announce it.
void SocketLib::ScheduleReadAhead(Entry& entry) {
    if (entry.readAhead.IsEmpty() || entry.waitsForShare || !entry.mode.Has(kRead) || entry.dispatching ||
        entry.readAheadScheduled) {
        return;
    }
    // However often this is called, one task at most is waiting for an entry.
    entry.readAheadScheduled = true;
    Post([this, weak = std::weak_ptr(Find(entry.socket))] {
        const std::shared_ptr<Entry> waiting = weak.lock();
        if (!waiting) return;
        // Cleared before delivery, so that input left over by the callback can be scheduled again.
        waiting->readAheadScheduled = false;
        if (waiting->dispatching || waiting->readAhead.IsEmpty()) return;
        Event_io(waiting->socket, {.readable = true});
    });
}

void SocketLib::Post(std::function<void()> task) {
    // The token ties the task to the library's life: a task still queued when the library is gone
    // does nothing.
    loop.Post([weak = std::weak_ptr(alive), task = std::move(task)] {
        if (!weak.expired()) task();
    });
}

void SocketLib::Event_io(SocketId socket, platform::Readiness readiness) {
    TraceCheckpoint();
    const std::shared_ptr<Entry> entry = Find(socket);
    if (!entry) return;
    if (entry->dispatching) {
        // A callback is running the loop. The event comes again when it has returned.
        entry->muted = true;
        return UpdateWatch(*entry);
    }

    // Its destructor runs on each way out of the delivery, and before `entry` lets go, since
    // locals are destroyed in reverse order.
    struct Dispatching {
        SocketLib& library;
        Entry& entry;
        ~Dispatching() { library.EndDispatch(entry); }
    } const dispatching{*this, *entry};
    entry->dispatching = true;
    Deliver(*entry, readiness);
}

void SocketLib::EndDispatch(Entry& entry) {
    // Cleared first, because disposing, unregistering and watching all hold back while it is set.
    entry.dispatching = false;
    if (entry.deferredDisposal != Disposal::kNone) return Dispose(entry.socket, entry.deferredDisposal);
    // The callback unregistered its socket. The entry was kept only for the dispatch and can go
    // now, unless it holds input or waits for its share.
    if (!entry.callback) return UnregisterSocketCallback(entry.socket);
    if (entry.outOfShare && entry.mode.Has(kRead)) WaitForShare(entry);
    const bool wantsRead = entry.mode.Has(kRead) && !entry.waitsForShare;
    // The loop is told only when something differs from what it watches for, which spares a call
    // for the usual event. `UpdateWatch` schedules the input read ahead itself.
    if (std::exchange(entry.muted, false) || entry.closeReported || entry.readWatched != wantsRead) {
        return UpdateWatch(entry);
    }
    ScheduleReadAhead(entry);
}

void SocketLib::Deliver(Entry& entry, platform::Readiness readiness) {
    const auto call = [&entry](SocketEvent event) {
        // The copy keeps the callback alive while it runs, even if it unregisters itself.
        if (const std::shared_ptr<SocketCallback> callback = entry.callback) (*callback)(entry.socket, event);
    };
    const auto read = [&] {
        // Without a part of this turn the callback is not called at all, and the socket queues for
        // one.
        const std::optional<Part> part = PartForReading(entry);
        if (!part) return WaitForShare(entry);
        StartReading(entry, *part);
        call(kRead);
    };
    // Success and failure of a connect both arrive here, so `broken` is not turned into a close.
    if (entry.mode.Has(kConnect)) return call(kConnect);
    if (readiness.broken) {
        // What the peer sent before the connection broke is delivered first. The close follows
        // once no input is left or reading is no longer wanted.
        if (entry.mode.Has(kRead) && (!entry.readAhead.IsEmpty() || platform::HasUnreadInput(entry.socket))) {
            return read();
        }
        entry.closeReported = true;
        return call(kClose);
    }
    if (readiness.writable && entry.mode.Has(kWrite)) call(kWrite);
    // The mode is looked at anew after each call: a write callback that closes the socket empties
    // it, and no read follows.
    if (readiness.readable && entry.mode.Has(kRead)) read();
    if (readiness.readable && entry.mode.Has(kAccept)) call(kAccept);
}

void SocketLib::Dispose(SocketId socket, Disposal disposal) {
    UnregisterSocketCallback(socket);
    // Loopback numbers lie below `kNoSocket` and have nothing in the system to close.
    if (socket <= kNoSocket) return;
    if (const std::shared_ptr<Entry> entry = Find(socket); entry && entry->dispatching) {
        // Its number must not be handed out again while a callback still works with it.
        entry->deferredDisposal = std::max(entry->deferredDisposal, disposal);
        return;
    }
    // Erased before the number is free again, since the system may give it to a new socket at
    // once. Input that was read ahead is lost with the entry.
    sockets.erase(socket);
    disposal == Disposal::kReset ? platform::Reset(socket) : platform::Close(socket);
}

void SocketLib::SocketSendEOF(SocketId socket) {
    platform::ShutdownSend(socket);
}

bool SocketLib::HasUndeliveredOutput(SocketId socket) const {
    return socket > kNoSocket && platform::HasUndeliveredOutput(socket);
}

// Gives the number of bytes, 0 at the end of the stream, and `kNothingRead` for no input as well
// as for a failure.
int32_t SocketLib::ReadSocket(SocketId socket, std::span<uint8_t> buffer) {
    if (socket <= kNoSocket || buffer.empty()) return kNothingRead;
    Entry& entry = *FindOrAdd(socket);
    // Older input goes first, to keep the bytes in order. It may fill only part of the buffer, and
    // is not charged to the budget here.
    if (!entry.readAhead.IsEmpty()) return static_cast<int32_t>(entry.readAhead.Take(buffer));
    // Only reads from within a socket's own callback are rationed; blocking and loopback sockets
    // never are.
    const bool shared = entry.dispatching && !entry.blocking && !IsLoopbackSocket(socket);
    // After a short read the system has no more, and need not be asked again just to say so.
    if (shared && entry.systemDrained) return kNothingRead;
    if (shared && entry.readBudget == 0) {
        // Remembered so that `EndDispatch` queues the socket for a later share, though the system
        // still may have input for it.
        entry.outOfShare = true;
        return kNothingRead;
    }

    std::array<uint8_t, kReadAheadSize> scratch;
    // A small buffer would cost a system call for each small piece. If 100 bytes are wanted and
    // 5000 come, 100 are returned and 4900 are kept for the next calls.
    const bool direct = buffer.size() >= scratch.size();
    const size_t most = shared ? entry.readBudget : kBytesPerTurn;
    const std::span<uint8_t> target = direct ? buffer.first(std::min(buffer.size(), most)) : scratch;
    const platform::Transfer read = platform::Read(socket, target);
    if (read.outcome != Outcome::kMoved) {
        entry.systemDrained = shared;
        return read.outcome == Outcome::kEnded ? 0 : kNothingRead;
    }

    if (shared) {
        entry.systemDrained = read.count < target.size();
        TakeBytes(entry, read.count);
    }
    if (direct) return static_cast<int32_t>(read.count);
    const size_t count = std::min(read.count, buffer.size());
    std::copy_n(scratch.begin(), count, buffer.begin());
    entry.readAhead.Append(target.subspan(count, read.count - count));
    // Does nothing during a callback, after which `EndDispatch` does it. For a read from elsewhere
    // the rest is announced by a posted task.
    ScheduleReadAhead(entry);
    return static_cast<int32_t>(count);
}

// Null means failure. The count may be less than was given, and the caller has to keep the rest.
std::optional<size_t> SocketLib::WriteSocket(SocketId socket, ByteView bytes) {
    const platform::Transfer written = platform::Write(socket, bytes);
    if (written.outcome == Outcome::kFailed) return std::nullopt;
    return written.count;
}

void SocketLib::SetSocketBlocking(SocketId socket, bool blocking) {
    if (socket <= kNoSocket) return;
    // `ReadSocket` needs to know, as it does not ration a blocking socket.
    FindOrAdd(socket)->blocking = blocking;
    platform::SetBlocking(socket, blocking);
}

void SocketLib::SetSocketBuffering(SocketId socket, bool buffered) {
    platform::SetNoDelay(socket, !buffered);
}

void SocketLib::SetSocketUnsentLimit(SocketId socket, std::optional<size_t> bytes) {
    if (socket > kNoSocket) platform::SetUnsentLimit(socket, bytes);
}

int SocketLib::GetLastError() {
    // Means something only right after the call that failed, before another one changes it.
    return errno;
}

SocketId SocketLib::OpenLoopbackSocket() {
    // The numbers run downwards, away from those of the system's descriptors, and a closed one is
    // not handed out again.
    return nextLoopback--;
}

void SocketLib::ScheduleLoopbacks() {
    if (std::exchange(loopbacksScheduled, true)) return;
    Post([this] {
        // Cleared before the passes, so that work which arises in them can be scheduled anew.
        loopbacksScheduled = false;
        ProcessLoopbacks();
    });
}

void SocketLib::ProcessLoopbacks() {
    for (int pass = 0; pass < kMaxLoopbackPasses; ++pass) {
        if (!RunLoopbackPass()) return;
    }
    ScheduleLoopbacks();
}

/// Whether anybody had work.
bool SocketLib::RunLoopbackPass() {
    bool worked = false;
    for (auto next = loopbacks.begin(); next != loopbacks.end();) {
        const std::shared_ptr<Entry> entry = next->second;
        if (entry->mode.Has({kRead, kWrite}) && !entry->dispatching) {
            // There is no readiness to go by, so the callback is told its whole mode and has to
            // find out itself what it can do.
            const std::shared_ptr<SocketCallback> callback = entry->callback;
            const ScopedFlag dispatching(entry->dispatching);
            (*callback)(entry->socket, entry->mode);
            worked = true;
        }
        // Searched for by number, because the callback may have erased this socket or others and
        // left the iterator invalid.
        next = loopbacks.upper_bound(entry->socket);
    }
    return worked;
}

bool SocketLib::HasConnections() const {
    // Listeners and sockets that are still connecting do not count, as they want neither reading
    // nor writing.
    return std::ranges::any_of(sockets, [](const auto& socket) {
        return !IsLoopbackSocket(socket.first) && socket.second->mode.Has({kRead, kWrite});
    });
}

void SocketLib::WaitForSocketIO(std::chrono::microseconds timeout, bool waitForConnection) {
    using std::chrono::milliseconds;
    const platform::MonotonicTime deadline = platform::MonotonicNow() + timeout;
    waitCancelled = false;
    do {
        ProcessLoopbacks();
        // A negative timeout waits for one round of the loop, however long it takes. With
        // `waitForConnection` a positive one has no limit while there are no connections, but the
        // deadline stays where it was.
        const bool unlimited = timeout.count() < 0 || (waitForConnection && timeout.count() > 0 && !HasConnections());
        // Rounded up: with 0.4 ms left it waits 1 ms, where rounding down would spin with waits of
        // zero until the deadline.
        const auto left = std::chrono::ceil<milliseconds>(deadline - platform::MonotonicNow());
        const milliseconds wait = unlimited ? platform::EventLoop::kForever : std::max(left, milliseconds::zero());
        // The passes above may have cancelled the wait. The loop still gets one round, without
        // waiting.
        loop.RunOnce(waitCancelled ? milliseconds::zero() : wait);
    } while (!waitCancelled && platform::MonotonicNow() < deadline);
}

bool SocketLib::IsInTurn() const {
    return loop.IsInTurn();
}

void SocketLib::AtTurnEnd(std::function<void()> task) {
    loop.AtTurnEnd(std::move(task));
}

void SocketLib::LogPrintf(const char* format, ...) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform::WallNow());
    const platform::LocalDate now = platform::ToLocal(seconds.count()).value_or(platform::LocalDate());
    // Each line begins with the local time, as in "(09:05:03) ".
    std::string line = StrFormat("(%02d:%02d:%02d) ", now.hour, now.minute, now.second);
    va_list arguments;
    va_start(arguments, format);
    StrAppendFormatV(line, format, arguments);
    va_end(arguments);
    log.AddLine(std::move(line));
}

void SocketLib::SetLogging(std::string_view path) {
    if (path.empty()) {
        log.Close();
    } else if (!log.IsOpen()) {
        log.Open(path);
    }
}

}  // namespace orvak
