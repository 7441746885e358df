#include "platform/files/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/io/input_during_waits.h"

namespace orvak::platform {
namespace {

/// Opening a named pipe would wait for a writer, so the open never waits, and a lock is only ever a plain file: a pipe,
/// a device or a socket in its place is left alone and gives no lock.
Descriptor OpenPlainFile(const std::string& path) {
    Descriptor opened(open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, DEFFILEMODE));
    struct stat info;
    if (opened.IsOpen() && (fstat(opened.Get(), &info) != 0 || !S_ISREG(info.st_mode))) opened.Close();
    return opened;
}

}  // namespace

bool LockFile::TryLock(LockMode wanted) {
    if (wanted == mode) return true;
    if (wanted == LockMode::kNone) {
        Unlock();
        return true;
    }

    if (mode != LockMode::kNone) flock(file.Get(), LOCK_UN);
    mode = LockMode::kNone;
    // The last holder may have removed the file since it was opened here, and a lock on that one keeps nobody out.
    while (true) {
        if (!file.IsOpen()) file = OpenPlainFile(path);
        if (!file.IsOpen()) return false;
        const bool locked = flock(file.Get(), (wanted == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
        if (!locked) return false;
        if (IsStillAtPath()) break;
        file.Close();
    }
    mode = wanted;
    return true;
}

bool LockFile::LockWithin(LockMode wanted, std::chrono::milliseconds patience) {
    const auto start = std::chrono::steady_clock::now();
    while (!TryLock(wanted)) {
        if (std::chrono::steady_clock::now() >= LookDuringWait(start, start + patience)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void LockFile::Unlock() {
    if (!file.IsOpen()) return;
    const bool isLastHolder = flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && IsStillAtPath();
    if (isLastHolder) unlink(path.c_str());
    // Closing is not enough while a child process that has not yet called exec shares the descriptor.
    flock(file.Get(), LOCK_UN);
    file.Close();
    mode = LockMode::kNone;
}

bool LockFile::IsStillAtPath() const {
    struct stat held;
    struct stat named;
    return fstat(file.Get(), &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace orvak::platform
