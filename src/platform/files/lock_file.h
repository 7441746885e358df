#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/io/descriptor.h"

namespace orvak::platform {

enum class LockMode : uint8_t { kNone = 0, kShared = 1, kExclusive = 2 };

/// What the companion that locks a file adds to the file's name.
inline constexpr std::string_view kLockFileSuffix = ".lk";

/// One holder of an advisory lock on a file that exists only for that purpose. Holders exclude each other within a
/// process as they do between processes, and a lock ends when its process does.
class LockFile {
public:
    explicit LockFile(std::string path) : path(std::move(path)) {}
    ~LockFile() { Unlock(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    /// Never waits. A change of mode gives up the held lock first, so after a refusal none is held.
    [[nodiscard]] bool TryLock(LockMode wanted);
    /// Tries again and again for at most `patience`, for holders that keep a lock only for a moment; once the process
    /// is asked to stop, for the grace of a wait at most.
    [[nodiscard]] bool LockWithin(LockMode wanted, std::chrono::milliseconds patience);
    /// The last holder removes the file.
    void Unlock();

    LockMode Mode() const { return mode; }

private:
    bool IsStillAtPath() const;

    std::string path;
    Descriptor file;
    LockMode mode = LockMode::kNone;
};

}  // namespace orvak::platform
