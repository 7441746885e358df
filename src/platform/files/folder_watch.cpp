/*
 * Reports names that appear in or vanish from folders, using one inotify descriptor for all
 * watches of a `FolderWatch`. `Watch` opens a folder, turns down file systems whose changes may go
 * unreported, sets the watch and then lists the names, working throughout on the same open folder.
 * `TakeChanges` later drains the waiting reports without blocking and gives each the id that
 * `Watch` returned. After a `kReportsLost`, changes may be missing, so names gathered so far can
 * no longer be relied on.
 */
#include "platform/files/folder_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/files/file_system.h"

namespace orvak::platform {
namespace {

constexpr uint32_t kNamesComeAndGo = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// The system sends IN_UNMOUNT and IN_IGNORED unasked, which is why `kWatchedEvents` leaves them
// out. A deleted folder may be reported as gone twice, by IN_DELETE_SELF and then by IN_IGNORED.
constexpr uint32_t kFolderEnds = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr uint32_t kWatchedEvents = kNamesComeAndGo | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

/// Besides those of other machines: file systems whose changes may be made where this system does not see them.
constexpr uint32_t kUnreportedFileSystems[] = {FUSE_SUPER_MAGIC, V9FS_MAGIC};

/// Room for many reports at a time; each is at most a header and a name.
constexpr size_t kReportBuffer = 64 * 1024;

// An inode number is unique only within its device, so it takes both to tell folders apart.
FolderIdentity IdentityOf(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

/// The open folder as a path that the system resolves to that very folder.
std::string PathOfOpen(const Descriptor& folder) {
    // Descriptor 7 gives "/proc/self/fd/7". Unlike the caller's path, it still leads to the same
    // folder if that is renamed or replaced meanwhile.
    return "/proc/self/fd/" + std::to_string(folder.Get());
}

bool MayChangeUnreported(const std::string& openPath) {
    if (IsNetworkPath(openPath)) return true;
    struct statfs volume;
    // A failed query counts as unreported here, whereas `IsNetworkPath` answers false on failure.
    return statfs(openPath.c_str(), &volume) != 0 ||
           std::ranges::count(kUnreportedFileSystems, static_cast<uint32_t>(volume.f_type)) > 0;
}

/// Takes the descriptor over; empty when it cannot be read.
std::optional<std::vector<std::string>> ListOpenFolder(Descriptor folder) {
    DIR* const listing = fdopendir(folder.Get());
    // On failure `folder` still owns the descriptor. On success the listing owns it, and
    // `closedir` closes it.
    if (!listing) return std::nullopt;
    (void)folder.Release();
    std::vector<std::string> names;
    // `readdir` returns null both at the end and on an error; only `errno`, cleared beforehand,
    // tells them apart. The result is noted before `closedir`, which may change `errno`.
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const bool complete = errno == 0;
    closedir(listing);
    if (!complete) return std::nullopt;
    return names;
}

// The order matters, since whatever passes the first two tests is taken for a change of names. A
// rename within the folder arrives as two reports, a removal and an addition.
FolderWatch::ChangeKind KindOf(uint32_t mask) {
    if (mask & IN_Q_OVERFLOW) return FolderWatch::ChangeKind::kReportsLost;
    if (mask & kFolderEnds) return FolderWatch::ChangeKind::kFolderGone;
    return mask & (IN_CREATE | IN_MOVED_TO) ? FolderWatch::ChangeKind::kNameAdded
                                            : FolderWatch::ChangeKind::kNameRemoved;
}

/// The reports in one read, which holds whole reports only.
void ReadReports(std::span<const char> bytes, std::vector<FolderWatch::Change>& changes) {
    while (bytes.size() >= sizeof(inotify_event)) {
        inotify_event header;
        // Copied out because a span of plain bytes promises no alignment for the header.
        std::memcpy(&header, bytes.data(), sizeof header);
        const size_t size = sizeof header + header.len;
        if (size > bytes.size()) return;
        const std::string_view padded(bytes.data() + sizeof header, header.len);
        // The name is padded with null bytes that `len` includes, so it ends at the first of them.
        // Reports about the folder itself have a `len` of 0 and give an empty name.
        changes.push_back({KindOf(header.mask), header.wd, std::string(padded.substr(0, padded.find('\0')))});
        bytes = bytes.subspan(size);
    }
}

}  // namespace

std::optional<FolderIdentity> IdentifyFolder(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return IdentityOf(status);
}

// IN_NONBLOCK is what lets `TakeChanges` stop once no reports are left. If inotify is unavailable,
// `Watch` gives nothing and `TakeChanges` an empty list.
FolderWatch::FolderWatch() : reports(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

std::optional<FolderWatch::WatchedFolder> FolderWatch::Watch(const std::string& path) {
    if (!reports.IsOpen()) return std::nullopt;
    Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    if (!folder.IsOpen() || fstat(folder.Get(), &status) != 0) return std::nullopt;
    const std::string openPath = PathOfOpen(folder);
    if (MayChangeUnreported(openPath)) return std::nullopt;

    // Watched before it is read, so that whatever the listing misses is reported.
    const WatchId watch = inotify_add_watch(reports.Get(), openPath.c_str(), kWatchedEvents);
    if (watch < 0) return std::nullopt;
    // A name created between the watch and the listing can show up both here and as `kNameAdded`,
    // so whoever merges the two has to accept repeats.
    std::optional<std::vector<std::string>> names = ListOpenFolder(std::move(folder));
    if (!names) {
        Forget(watch);
        return std::nullopt;
    }
    return WatchedFolder{watch, IdentityOf(status), std::move(*names)};
}

// The system answers a removal with IN_IGNORED, so a `kFolderGone` for this id can still follow.
// Watching one folder twice gives the same id, and a single call ends both.
void FolderWatch::Forget(WatchId watch) {
    if (reports.IsOpen()) inotify_rm_watch(reports.Get(), watch);
}

std::vector<FolderWatch::Change> FolderWatch::TakeChanges() {
    std::vector<Change> changes;
    if (!reports.IsOpen()) return changes;
    alignas(inotify_event) std::array<char, kReportBuffer> buffer;
    while (true) {
        const ssize_t count = read(reports.Get(), buffer.data(), buffer.size());
        if (count > 0) {
            ReadReports(std::span<const char>(buffer.data(), static_cast<size_t>(count)), changes);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN is the normal end: the queue is empty. Any other outcome adds a loss with id
            // -1, which belongs to no watch, after the changes already read.
            if (count == 0 || errno != EAGAIN) changes.push_back({ChangeKind::kReportsLost, -1, {}});
            return changes;
        }
    }
}

}  // namespace orvak::platform
