#include "client/resources/handed_files.h"

#include <algorithm>
#include <vector>

#include "platform/error_text.h"
#include "platform/files/file_system.h"
#include "platform/files/replacement_file.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

constexpr std::string_view kFolderName = "handed";
constexpr std::string_view kNoName = "file";
/// Names of handed files stay short, whatever the world calls them.
constexpr size_t kLongestName = 64;

struct KeptFile {
    std::string path;
    uint64_t size = 0;
    int64_t modTime = 0;
    uint32_t modNanoseconds = 0;
};

std::vector<KeptFile> FilesIn(const std::string& folder) {
    std::vector<KeptFile> files;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.isFolder) continue;
        const std::string path = folder + entry.name;
        const std::optional<platform::FileInfo> info = platform::Stat(path, platform::Links::kKeep);
        if (!info || info->kind != platform::FileKind::kFile) continue;
        files.push_back({path, info->size, info->modTime, info->modNanoseconds});
    }
    return files;
}

/// Removes the oldest files beyond the bounds, never `newest`.
void MakeRoom(const std::string& folder, const std::string& newest) {
    std::vector<KeptFile> files = FilesIn(folder);
    std::ranges::sort(files, [](const KeptFile& a, const KeptFile& b) {
        if (a.modTime != b.modTime) return a.modTime > b.modTime;
        return a.modNanoseconds > b.modNanoseconds;
    });
    // The file just written comes first, whatever the clock says.
    std::ranges::stable_partition(files, [&](const KeptFile& file) { return file.path == newest; });
    size_t count = 0;
    uint64_t bytes = 0;
    for (const KeptFile& file : files) {
        ++count;
        bytes += file.size;
        const bool fits = count == 1 || (count <= kKeptHandedFiles && bytes <= kKeptHandedBytes);
        if (!fits) platform::RemoveFile(file.path);
    }
}

}  // namespace

std::string HandedFilesFolder() {
    const std::string folder = GetRscFile(kFolderName);
    return folder.empty() ? folder : StrCat(folder, "/");
}

std::string HandedFileName(std::string_view shown) {
    const size_t separator = shown.find_last_of("/\\");
    if (separator != std::string_view::npos) shown.remove_prefix(separator + 1);
    std::string name;
    for (const char c : shown.substr(0, kLongestName)) {
        const bool plain = IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    const size_t first = name.find_first_not_of('.');
    name.erase(0, first == std::string::npos ? name.size() : first);
    return name.empty() ? std::string(kNoName) : name;
}

HandedFile KeepHandedFile(uint32_t crc, std::string_view name, ByteView contents) {
    const std::string folder = HandedFilesFolder();
    if (folder.empty()) return {.failure = "there is no cache folder in your user folder"};
    if (!CreatePathTo(folder)) return {.failure = StrCat("the folder ", folder, " cannot be made")};
    const std::string path = StrFormat("%s%08X-%s", folder.c_str(), crc, HandedFileName(name).c_str());
    const std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
    if (!platform::ReplaceContents(path, text, platform::Access::kDefault)) {
        return {.failure = StrCat(path, " cannot be written: ", platform::ErrorText())};
    }
    MakeRoom(folder, path);
    return {.path = path};
}

}  // namespace orvak::client
