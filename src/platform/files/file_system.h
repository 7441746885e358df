#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvak {

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

/// An open stream with one owner. Functions that only use a stream take the plain `std::FILE*`.
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace orvak

/// Files by their exact names. The rest of the library goes through utils/files, which also accepts backslashes and the
/// wrong letter case. After a failure `ErrorText` says why.
namespace orvak::platform {

enum class FileKind { kFile, kFolder, kLink, kSocket, kOther };
enum class Links { kFollow, kKeep };

struct FileInfo {
    FileKind kind = FileKind::kOther;
    uint32_t mode = 0;  ///< Type and permission bits, as archives record them.
    uint64_t size = 0;
    uint64_t inode = 0;
    int64_t modTime = 0;  ///< Seconds since 1970.
    uint32_t modNanoseconds = 0;
    int64_t createTime = 0;  ///< The last change of status where the file system keeps no birth time.

    bool IsFolder() const { return kind == FileKind::kFolder; }
    bool IsReadOnly() const;
    /// The size, or the largest that fits.
    uint32_t Size32() const { return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size); }
    bool operator==(const FileInfo&) const = default;
};

std::optional<FileInfo> Stat(const std::string& path, Links links = Links::kFollow);
/// Flushes the stream first.
std::optional<FileInfo> Stat(std::FILE* stream);

/// `mode` as for `fopen`. Folders are refused, and child processes do not inherit the file. It never waits for the
/// other end of a named pipe: read with nobody at that end, the pipe is empty, and written, it fails.
UniqueFile OpenFile(const std::string& path, const char* mode);
/// A nameless file, open for update, that vanishes when it is closed.
UniqueFile OpenAnonymousFile();
/// All that is left in the stream.
std::optional<std::string> ReadToEnd(std::FILE* stream);
/// Flushes the stream and sets the file's length.
[[nodiscard]] bool Truncate(std::FILE* stream, uint64_t size);

struct FolderEntry {
    std::string name;
    bool isFolder;  ///< Also for a link to one.
};

/// In the system's order, without "." and "..". Empty when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& path);

enum class Access { kDefault, kOwnerOnly };

/// Makes a folder and those on the way to it. True also when it exists.
[[nodiscard]] bool MakeFolders(const std::string& path, Access access = Access::kDefault);
/// Removes a file or a link.
bool RemoveFile(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
/// Removes a folder with all in it. Links are removed, never followed.
bool RemoveTree(const std::string& path);
/// Replaces `to` when it exists.
[[nodiscard]] bool Rename(const std::string& from, const std::string& to);
/// A file or a whole folder goes to the path `to`, merging with a folder that is there.
[[nodiscard]] bool CopyTree(const std::string& from, const std::string& to);
[[nodiscard]] bool MoveTree(const std::string& from, const std::string& to);

std::optional<std::string> ReadLink(const std::string& path);
void AllowOwnerToWrite(const std::string& path);
/// The access time becomes the present.
bool SetModTime(const std::string& path, int64_t seconds);
/// Whether the path lies on a file system that another machine serves.
bool IsNetworkPath(const std::string& path);

/// Empty when the folder is gone.
std::string WorkingFolder();
[[nodiscard]] bool SetWorkingFolder(const std::string& path);

}  // namespace orvak::platform
