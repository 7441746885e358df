/*
 * Does file and folder work with Linux system calls and `std::filesystem`, and signals failure by
 * an empty or false result. System calls leave their reason in `errno`, and `Succeeded` copies
 * error codes of `std::filesystem` there, so that callers can treat both alike. `MoveTree` relies
 * on this too: it picks its next step by the `errno` that a failed rename left. `Stat` and
 * `Truncate` flush a stream before they turn to its descriptor, so that buffered bytes count.
 * Nothing is remembered between calls.
 */
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/files/file_faults.h"
#include "platform/io/descriptor.h"

namespace orvak::platform {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReadChunk = 16 * 1024;

// Some of these values have the top bit of 32 set, so `IsNetworkPath` casts the volume's type to
// the same unsigned width before it compares.
constexpr uint32_t kNetworkFileSystems[] = {
    NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC, SMB2_SUPER_MAGIC, CIFS_SUPER_MAGIC, CEPH_SUPER_MAGIC,
    CODA_SUPER_MAGIC, NCP_SUPER_MAGIC, AFS_SUPER_MAGIC,  AFS_FS_MAGIC,
};

struct OpenMode {
    char first;
    int access;
    int flags;
};

constexpr OpenMode kOpenModes[] = {
    {'r', O_RDONLY, 0},
    {'w', O_WRONLY, O_CREAT | O_TRUNC},
    {'a', O_WRONLY, O_CREAT | O_APPEND},
};

FileKind KindOf(uint32_t mode) {
    if (S_ISREG(mode)) return FileKind::kFile;
    if (S_ISDIR(mode)) return FileKind::kFolder;
    if (S_ISSOCK(mode)) return FileKind::kSocket;
    return S_ISLNK(mode) ? FileKind::kLink : FileKind::kOther;
}

/// What `open` is asked for a mode of `fopen`: "r", "w" or "a", then any of "+", "b", "t", "x" and "e".
std::optional<int> OpenFlagsOf(std::string_view mode) {
    // An empty mode searches for '\0', which no row has, and so is refused like an unknown letter.
    const auto* row = std::ranges::find(kOpenModes, mode.empty() ? '\0' : mode[0], &OpenMode::first);
    if (row == std::end(kOpenModes)) return std::nullopt;
    const bool isUpdate = mode.find('+') != std::string_view::npos;
    const bool isExclusive = mode.find('x') != std::string_view::npos;
    // With "+" the row's access gives way to reading and writing, but its flags stay: "w+x"
    // becomes O_RDWR, O_CREAT, O_TRUNC and O_EXCL. O_CLOEXEC is set whether or not the mode has an
    // "e".
    return (isUpdate ? O_RDWR : row->access) | row->flags | (isExclusive ? O_EXCL : 0) | O_CLOEXEC;
}

// Fills a `FileInfo` by `statx`, with `path` taken relative to the descriptor `folder`. Not all
// file systems record a birth time; `stx_mask` tells whether one came back, and the time of the
// last status change stands in when it did not.
std::optional<FileInfo> Examine(int folder, const char* path, int flags) {
    struct statx status;
    if (statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) return std::nullopt;
    return FileInfo{.kind = KindOf(status.stx_mode),
                    .mode = status.stx_mode,
                    .size = status.stx_size,
                    .inode = status.stx_ino,
                    .modTime = status.stx_mtime.tv_sec,
                    .modNanoseconds = status.stx_mtime.tv_nsec,
                    .createTime = (status.stx_mask & STATX_BTIME ? status.stx_btime : status.stx_ctime).tv_sec};
}

// Leaves `errno` alone on success, so an earlier value in it says nothing about this call.
bool Succeeded(const std::error_code& error) {
    if (error) errno = error.value();
    return !error;
}

// The type in the directory entry usually answers without another system call. Links and entries
// of unknown type are looked up relative to the open folder, following links, so a link to a
// folder counts as one and a broken link does not.
bool IsFolderEntry(DIR* folder, const dirent& entry) {
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    const auto target = Examine(dirfd(folder), entry.d_name, 0);
    return target && target->IsFolder();
}

// A folder that is already there counts as made and keeps its permissions; a file of that name is
// a failure. The link-following `Stat` also accepts a link to a folder.
bool MakeOneFolder(const std::string& path, Access access) {
    if (mkdir(path.c_str(), access == Access::kOwnerOnly ? S_IRWXU : ACCESSPERMS) == 0) return true;
    if (errno != EEXIST) return false;
    const auto existing = Stat(path);
    return existing && existing->IsFolder();
}

/// What is left to read of a plain file; 0 for a pipe or a device, which say nothing of it.
size_t BytesLeft(std::FILE* stream) {
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
    const off_t at = ftello(stream);
    // At position 30 of a file of 100 bytes this is 70. A position past the end gives 0 rather
    // than a difference that wraps round to a huge size.
    return at >= 0 && status.st_size > at ? static_cast<size_t>(status.st_size - at) : 0;
}

}  // namespace

bool FileInfo::IsReadOnly() const {
    return (mode & S_IWUSR) == 0;
}

std::optional<FileInfo> Stat(const std::string& path, Links links) {
    return Examine(AT_FDCWD, path.c_str(), links == Links::kKeep ? AT_SYMLINK_NOFOLLOW : 0);
}

std::optional<FileInfo> Stat(std::FILE* stream) {
    std::fflush(stream);
    // With an empty path and AT_EMPTY_PATH, `statx` examines the descriptor itself, so this also
    // works for a file without a name.
    return Examine(fileno(stream), "", AT_EMPTY_PATH);
}

UniqueFile OpenFile(const std::string& path, const char* mode) {
    const std::optional<int> flags = OpenFlagsOf(mode);
    if (!flags) {
        errno = EINVAL;
        return nullptr;
    }
    // Opened without waiting, and waiting as usual once open.
    Descriptor opened(open(path.c_str(), *flags | O_NONBLOCK, DEFFILEMODE));
    if (!opened.IsOpen()) return nullptr;
    // Only O_NONBLOCK is cleared; the other status flags, such as O_APPEND, are written back as
    // they were read.
    const int status = fcntl(opened.Get(), F_GETFL);
    if (status < 0 || fcntl(opened.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return nullptr;
    UniqueFile stream(fdopen(opened.Get(), mode));
    if (!stream) return nullptr;
    // The stream owns the descriptor from here on and closes it, so `opened` has to let go. It
    // does so only now because a failed `fdopen` leaves the descriptor with its caller.
    static_cast<void>(opened.Release());
    // The system lets a folder be opened for reading, so mode "r" gets this far with one. `errno`
    // is set after the stream is closed, since closing may change it.
    if (const auto info = Stat(stream.get()); info && info->IsFolder()) {
        stream.reset();
        errno = EISDIR;
    }
    return stream;
}

UniqueFile OpenAnonymousFile() {
    UniqueFile stream(std::tmpfile());
    if (stream) fcntl(fileno(stream.get()), F_SETFD, FD_CLOEXEC);
    return stream;
}

std::optional<std::string> ReadToEnd(std::FILE* stream) {
    // Clears an end-of-file or error mark from earlier reads, so that reading can go on and the
    // `ferror` below speaks of this call alone.
    std::clearerr(stream);
    // Read straight into its place, so that a source file is neither copied nor grown step by step. Whatever comes
    // beyond the size that the file gave, as when it grows meanwhile, is read on below.
    std::string contents(BytesLeft(stream), '\0');
    // Cuts the string to what was really read, in case the file shrank. For a pipe the expected
    // size is 0, and the loop below reads everything.
    contents.resize(std::fread(contents.data(), 1, contents.size(), stream));
    std::array<char, kReadChunk> chunk;
    while (const size_t count = std::fread(chunk.data(), 1, chunk.size(), stream)) contents.append(chunk.data(), count);
    if (std::ferror(stream)) return std::nullopt;
    return contents;
}

bool Truncate(std::FILE* stream, uint64_t size) {
    // Flushing comes first, or bytes still in the buffer could be written after the cut and
    // lengthen the file again.
    return std::fflush(stream) == 0 && ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

std::vector<FolderEntry> ListFolder(const std::string& path) {
    const std::unique_ptr<DIR, decltype([](DIR* open) { closedir(open); })> folder(opendir(path.c_str()));
    if (!folder) return {};
    std::vector<FolderEntry> entries;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({std::string(name), IsFolderEntry(folder.get(), *entry)});
    }
    return entries;
}

bool MakeFolders(const std::string& path, Access access) {
    // Tries the whole path first, which is enough when the parent exists. Only ENOENT, a missing
    // parent, leads to the walk from the top.
    if (MakeOneFolder(path, access)) return true;
    if (errno != ENOENT) return false;
    // The search starts at 1 to pass over a leading slash: for "/a/b/c" the loop makes "/a" and
    // "/a/b", and the last call makes the full path.
    for (size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
        if (!MakeOneFolder(path.substr(0, end), access)) return false;
    }
    return MakeOneFolder(path, access);
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

bool RemoveTree(const std::string& path) {
    std::error_code error;
    const uintmax_t removed = fs::remove_all(path, error);
    // `remove_all` reports no error for a path that does not exist, only a count of 0, which gives
    // false here.
    return Succeeded(error) && removed > 0;
}

bool Rename(const std::string& from, const std::string& to) {
    return RenameFile(from, to);
}

bool CopyTree(const std::string& from, const std::string& to) {
    using enum fs::copy_options;
    std::error_code error;
    fs::copy(from, to, recursive | overwrite_existing | copy_symlinks, error);
    return Succeeded(error);
}

bool MoveTree(const std::string& from, const std::string& to) {
    if (Rename(from, to)) return true;
    // EXDEV means that the target is on another file system; the other two mean that a folder with
    // contents is in the way, which the copy merges into. The source is removed only after the
    // whole copy succeeded, so a failed copy leaves it in place, perhaps with part of it at the
    // target.
    const bool needsCopy = errno == EXDEV || errno == ENOTEMPTY || errno == EEXIST;
    return needsCopy && CopyTree(from, to) && RemoveTree(from);
}

std::optional<std::string> ReadLink(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (!Succeeded(error)) return std::nullopt;
    return target.string();
}

void AllowOwnerToWrite(const std::string& path) {
    if (const auto info = Stat(path); info && info->IsReadOnly()) chmod(path.c_str(), info->mode | S_IWUSR);
}

bool SetModTime(const std::string& path, int64_t seconds) {
    // UTIME_NOW in the nanoseconds makes the system fill in the present and ignore the seconds
    // beside it. The modification time gets whole seconds.
    const timespec accessAndModification[] = {{.tv_nsec = UTIME_NOW}, {.tv_sec = seconds}};
    return utimensat(AT_FDCWD, path.c_str(), accessAndModification, 0) == 0;
}

bool IsNetworkPath(const std::string& path) {
    struct statfs volume;
    // A path that cannot be examined counts as not on a network.
    return statfs(path.c_str(), &volume) == 0 &&
           std::ranges::count(kNetworkFileSystems, static_cast<uint32_t>(volume.f_type)) > 0;
}

std::string WorkingFolder() {
    std::error_code error;
    return fs::current_path(error).string();
}

bool SetWorkingFolder(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

}  // namespace orvak::platform
