/*
 * Writes bytes, single files and whole folder trees to disk. Every file is written through
 * `WriteLocked`, which empties the target only once it holds the lock. A tree is listed in full
 * first, and then copied entry by entry through the same path as a single file.
 */
#include "server/builtins/files/file_copying.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "server/model/hosting/server_log.h"
#include "utils/bytes/file_pieces.h"
#include "utils/files/file_locks.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/files/streams.h"

namespace orvak::server {
namespace {

/// `write` is given the emptied file, and tells whether all went well.
template <typename Write>
bool WriteLocked(const std::string& path, Write write) {
    // Append mode makes a missing file but does not empty an existing one, which "wb" would do
    // before the lock is held.
    UniqueFile file = OpenFile(path, "ab");
    // The second try replaces a file that does not open for writing, or makes the missing folders.
    if (!file && (IsFile(path) ? RemoveFile(path) : CreatePathTo(path))) file = OpenFile(path, "ab");
    if (!file || !LockFileExclusive(file.get(), path)) return false;
    // Flushed before the unlocking, so that late write errors count and the next holder finds all
    // the bytes.
    const bool isWritten = TruncateFile(file.get(), 0) && write(file.get()) && std::fflush(file.get()) == 0;
    UnlockFile(file.get());
    return isWritten;
}

bool WriteBytes(std::FILE* file, ByteView bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

/// The entries below the folder, each folder before what is in it.
void ListTree(const std::string& root, const std::string& below, std::vector<std::string>& entries) {
    for (const std::string& name : ListDir(root + below)) {
        // Folder names end with "/", so the parts simply join: "a/" and "b.txt" give "a/b.txt".
        const std::string entry = below + name;
        if (IsLink(root + entry) || !IsDataFileOrFolder(root + entry)) continue;
        entries.push_back(entry);
        if (IsFolderPath(entry)) ListTree(root, entry, entries);
    }
}

bool CopyEntry(const std::string& source, const std::string& target) {
    // A folder is only made here; what it holds has entries of its own.
    return IsFolderPath(source) ? CreatePathTo(target) : CopyOneFile(source, target);
}

}  // namespace

bool CopyBytesToFile(ByteView contents, const std::string& target) {
    return WriteLocked(target, [&](std::FILE* file) { return WriteBytes(file, contents); });
}

bool CopyOneFile(const std::string& source, const std::string& target) {
    const UniqueFile input = OpenFile(source, "rb");
    if (!input) return false;
    // Emptying the target would destroy the source if both are one file. A target that does not
    // exist sets the error code, and the copy goes on.
    if (std::error_code missing; std::filesystem::equivalent(source, GetRealPath(target), missing)) return true;
    return WriteLocked(target, [&](std::FILE* file) {
        bool isWhole = true;
        ForEachFilePiece(input.get(), [&](ByteView piece) { isWhole = isWhole && WriteBytes(file, piece); });
        // Reading stops alike at the end and at an error, and only `ferror` tells them apart.
        return isWhole && !std::ferror(input.get());
    });
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
    if (!IsFolder(source)) return false;

    // Listed first, so that a target inside the source is not copied into itself for ever.
    std::vector<std::string> entries;
    ListTree(source, "", entries);

    bool isWhole = CreatePathTo(target);
    for (const std::string& entry : entries) {
        // Links are resolved again for each entry, as a link within the target could lead
        // elsewhere.
        if (PathIsUnder(GetRealPath(target + entry), target) && CopyEntry(source + entry, target + entry)) continue;
        ServerLogPrintf("Failed to copy '%s' to '%s'\n", (source + entry).c_str(), (target + entry).c_str());
        isWhole = false;
    }
    return isWhole;
}

}  // namespace orvak::server
