#include "server/builtins/files/file_copying.h"

#include <array>
#include <vector>

#include "server/model/hosting/server_log.h"
#include "utils/files/file_locks.h"
#include "utils/files/folder_listing.h"
#include "utils/files/path_lookup.h"
#include "utils/files/streams.h"

namespace orvak::server {
namespace {

bool CopyOneFile(const std::string& source, const std::string& target) {
    // Emptying the target would empty the source too.
    if (GetRealPath(source) == GetRealPath(target)) return IsFile(source);
    const UniqueFile from = OpenFile(source, "rb");
    const UniqueFile to = from ? OpenLockedForWrite(target) : nullptr;
    if (!to) return false;

    std::array<char, 1 << 14> block;
    while (const size_t count = std::fread(block.data(), 1, block.size(), from.get())) {
        if (std::fwrite(block.data(), 1, count, to.get()) != count) break;
    }
    const bool isWhole = std::feof(from.get()) && std::fflush(to.get()) == 0 && !std::ferror(to.get());
    UnlockFile(to.get());
    return isWhole;
}

/// The entries below the folder, each folder before what is in it. Links to folders are not entered.
void ListTree(const std::string& root, const std::string& below, std::vector<std::string>& entries) {
    for (const std::string& name : ListDir(root + below)) {
        const std::string entry = below + name;
        entries.push_back(entry);
        if (entry.ends_with('/') && !IsLink(root + entry.substr(0, entry.size() - 1))) ListTree(root, entry, entries);
    }
}

}  // namespace

UniqueFile OpenLockedForWrite(std::string_view path) {
    const std::string absolute = GetAbsolutePath(path);
    UniqueFile file = OpenFile(absolute, "ab");
    if (!file && (IsFile(absolute) ? RemoveFile(absolute) : CreatePathTo(absolute))) file = OpenFile(absolute, "ab");
    if (!file || !LockFileExclusive(file.get(), absolute)) return nullptr;
    if (TruncateFile(file.get(), 0)) return file;
    UnlockFile(file.get());
    return nullptr;
}

bool CopyFolderTree(const std::string& source, const std::string& target) {
    // Listed first, so that a target inside the source is not copied into itself for ever.
    std::vector<std::string> entries;
    ListTree(source, "", entries);

    bool isWhole = true;
    for (const std::string& entry : entries) {
        if (entry.ends_with('/') ? CreatePathTo(target + entry) : CopyOneFile(source + entry, target + entry)) continue;
        ServerLogPrintf("Failed to copy '%s' to '%s'\n", (source + entry).c_str(), (target + entry).c_str());
        isWhole = false;
    }
    return isWhole;
}

}  // namespace orvak::server
