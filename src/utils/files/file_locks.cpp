/*
 * Keeps a table of companion-file locks by open stream, and a list of waits that a repeating timer
 * tries again every 100 ms. A request is tried at once and joins the list only when it is refused
 * and has a time-out other than 0. The timer starts with the first wait and stops after a pass
 * that leaves the list empty. Nothing here is guarded by a mutex, so the callers and the timer
 * have to share one thread.
 */
#include "utils/files/file_locks.h"

#include <limits>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "utils/files/path_lookup.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {
namespace {

using namespace std::chrono_literals;

constexpr TimeValue kRetryInterval = 100ms;

struct LockWait {
    LockTicket ticket;
    std::FILE* stream;
    std::string path;
    LockMode mode;
    std::optional<platform::MonotonicTime> deadline;
    LockCallback callback;
};

/// The locks that this process holds, and those that it waits for.
class LockTable {
public:
    static LockTable& Instance() {
        // Never freed, so a destructor that unlocks a stream at exit still finds the table.
        static LockTable* const table = new LockTable;
        return *table;
    }

    // The path counts only when the stream has no entry yet. The entry outlives a refusal, and
    // later calls reuse it until Unlock erases it.
    bool Lock(std::FILE* stream, std::string_view path, LockMode mode) {
        auto held = locks.find(stream);
        if (held == locks.end()) {
            // By its real path, so that every spelling of a file leads to the same companion.
            const std::string realPath = GetRealPath(path);
            if (realPath.empty()) return false;
            held = locks.try_emplace(stream, realPath + std::string(kLockFileSuffix)).first;
        }
        return held->second.TryLock(mode);
    }

    bool LockOrShare(std::FILE* stream, std::string_view path, LockMode mode) {
        if (Lock(stream, path, mode)) return true;
        // The shared lock is only a stopgap: the result stays false, so the exclusive request goes
        // on waiting.
        if (mode == LockMode::kExclusive) Lock(stream, path, LockMode::kShared);
        return false;
    }

    void Unlock(std::FILE* stream) {
        locks.erase(stream);
        waits.remove_if([&](const LockWait& wait) { return wait.stream == stream; });
    }

    LockTicket AddWait(LockWait wait) {
        wait.ticket = nextTicket;
        // After the largest ticket comes 0 and not a negative number, so no wait is ever given
        // kNoLockTicket, which is -1.
        nextTicket = nextTicket == std::numeric_limits<LockTicket>::max() ? 0 : nextTicket + 1;
        if (!retryTimer) retryTimer.emplace().Start(kRetryInterval, TimerMode::kAfterEachRun, [this] { Retry(); });
        return waits.emplace_front(std::move(wait)).ticket;
    }

    void CancelWait(LockTicket ticket) {
        waits.remove_if([&](const LockWait& wait) { return wait.ticket == ticket; });
    }

private:
    void Retry() {
        // A callback may lock, unlock and queue, so the list is looked through afresh after each.
        const platform::MonotonicTime now = platform::MonotonicNow();
        while (CompleteOneWait(now)) {
        }
        // Looked at only after the last callback, which may have queued a wait that relies on this
        // same timer.
        if (waits.empty()) retryTimer.reset();
    }

    bool CompleteOneWait(platform::MonotonicTime now) {
        for (auto wait = waits.begin(); wait != waits.end(); ++wait) {
            const bool granted = LockOrShare(wait->stream, wait->path, wait->mode);
            // The lock is tried before the deadline is looked at, so an overdue wait gets one last
            // attempt. The time is that of the start of the pass, so a timed wait queued by a
            // callback cannot run out in the same pass.
            if (!granted && (!wait->deadline || *wait->deadline >= now)) continue;
            const LockWait completed = std::move(*wait);
            // Taken off the list before the callback runs, which may itself unlock the stream or
            // cancel tickets.
            waits.erase(wait);
            completed.callback(granted ? completed.mode : LockMode::kNone, completed.ticket);
            return true;
        }
        return false;
    }

    std::unordered_map<std::FILE*, platform::LockFile> locks;
    std::list<LockWait> waits;  ///< Newest first.
    LockTicket nextTicket = 0;
    std::optional<GlobalTimer> retryTimer;
};

}  // namespace

bool LockFileExclusive(std::FILE* stream, std::string_view path) {
    return LockTable::Instance().Lock(stream, path, LockMode::kExclusive);
}

bool LockFileShared(std::FILE* stream, std::string_view path) {
    return LockTable::Instance().Lock(stream, path, LockMode::kShared);
}

void UnlockFile(std::FILE* stream) {
    if (!stream) return;
    // Buffered writes must reach the file while the lock is still held, or the next holder could
    // read old contents.
    std::fflush(stream);
    LockTable::Instance().Unlock(stream);
}

LockRequest RequestFileLock(std::FILE* stream, std::string_view path, LockMode mode, float timeoutSeconds,
                            LockCallback callback) {
    LockTable& table = LockTable::Instance();
    if (mode == LockMode::kNone || table.LockOrShare(stream, path, mode)) return {.held = true};
    if (timeoutSeconds == 0) return {};

    LockWait wait{.stream = stream, .path = std::string(path), .mode = mode, .callback = std::move(callback)};
    // A negative time-out leaves the deadline unset, and Retry then never gives the wait up.
    if (timeoutSeconds > 0) wait.deadline = platform::MonotonicNow() + TimeLib::FracSeconds(timeoutSeconds).Duration();
    return {.ticket = table.AddWait(std::move(wait))};
}

void CancelFileLockRequest(LockTicket ticket) {
    LockTable::Instance().CancelWait(ticket);
}

}  // namespace orvak
