#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include "platform/files/lock_file.h"

/// Locks between the users of a file, in this process or another, held on a companion whose name ends in ".lk". The
/// holder is the open stream, which must be given to `UnlockFile` before it is closed. Event loop's thread only.
namespace orvak {

using LockMode = platform::LockMode;

using platform::kLockFileSuffix;

/// Neither waits. A change of mode gives up the held lock first, so after a refusal the stream holds none.
[[nodiscard]] bool LockFileExclusive(std::FILE* stream, std::string_view path);
[[nodiscard]] bool LockFileShared(std::FILE* stream, std::string_view path);
/// Flushes the stream, gives up its lock and cancels its waits.
void UnlockFile(std::FILE* stream);

using LockTicket = int32_t;
inline constexpr LockTicket kNoLockTicket = -1;

/// Given the mode that was asked for, or `kNone` when the time ran out.
using LockCallback = std::function<void(LockMode granted, LockTicket ticket)>;

struct LockRequest {
    bool held = false;                  ///< Granted at once; the callback is not called.
    LockTicket ticket = kNoLockTicket;  ///< Set when a wait was queued.
};

/// Takes a lock now or keeps trying ten times a second: not at all for a time-out of 0, for ever for a negative one.
/// Whoever waits for the exclusive lock holds the shared one meanwhile, if it can be had.
[[nodiscard]] LockRequest RequestFileLock(std::FILE* stream, std::string_view path, LockMode mode, float timeoutSeconds,
                                          LockCallback callback);
/// The callback is not called.
void CancelFileLockRequest(LockTicket ticket);

}  // namespace orvak
