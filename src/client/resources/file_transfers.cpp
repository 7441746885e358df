#include "client/resources/file_transfers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "api/zalk_client.h"
#include "client/resources/icon_loading.h"
#include "client/zalk_client_core.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

namespace {

struct ActionRow {
    std::string_view action;
    FileMode mode;
};

constexpr ActionRow kActions[] = {
    {"browse_rsc", FileMode::kBrowseResource},
    {"browse_text", FileMode::kBrowseText},
    {"browse_file", FileMode::kBrowseFile},
    {"browse", FileMode::kBrowseFile},
    {"ftp", FileMode::kSave},
    {"run", FileMode::kRun},
    {"load_rsc", FileMode::kLoadResource},
    {"output_file", FileMode::kOutputFile},
};

constexpr std::array<std::string_view, 6> kRefusedExtensions = {".exe", ".cab", ".jar", ".com", ".cmd", ".bat"};
/// The display effect without which no file is saved, run or shown.
constexpr uint8_t kFilesEffect = 0x10;

bool NeedsFilesEffect(FileMode mode) {
    using enum FileMode;
    return mode == kSave || mode == kRun || mode == kBrowseFile || mode == kBrowseResource || mode == kOutputFile;
}

/// Transfers whose context says they were taken as resource files.
constexpr uint32_t kResourceContext = 1;
/// Transfers of a batch of resources: a cache file of their entries, which is merged into the client's cache.
constexpr uint32_t kBatchContext = 2;

}  // namespace

std::optional<FileMode> ClassifyFileAction(std::string_view parameters, QueryParams& parsed) {
    while (!parameters.empty() && parameters.front() == '#') parameters.remove_prefix(1);
    if (parameters.empty()) return FileMode::kSavefile;
    if (parsed.ParseParamStr(parameters) == 0) return std::nullopt;
    const std::string_view action = parsed.GetParam("action");
    for (const ActionRow& row : kActions) {
        if (row.action == action) return row.mode;
    }
    return std::nullopt;
}

bool IsRefusedDownloadName(std::string_view name) {
    return std::ranges::any_of(kRefusedExtensions, [&](std::string_view extension) {
        return name.size() >= extension.size() && EqualsNoCase(name.substr(name.size() - extension.size()), extension);
    });
}

DownloadChoice ChooseOfferedFile(ZalkClientCore& client, NetFile& file) {
    QueryParams parsed;
    const std::optional<FileMode> mode = ClassifyFileAction(file.secondName, parsed);
    if (!mode) {
        InternalDebugPrinter("Unexpected export parameters: %s\n", file.secondName.c_str());
        return DownloadChoice::kRefuse;
    }
    const std::string name = file.DisplayName();
    const bool refusedName = *mode != FileMode::kLoadResource && IsRefusedDownloadName(name);
    if (refusedName || (NeedsFilesEffect(*mode) && !(client.worldSession.effects.Bits() & kFilesEffect))) {
        InternalDebugPrinter("Download not accepted: %s\n", name.c_str());
        return DownloadChoice::kRefuse;
    }
    Cache& cache = client.resources.MainCache();
    if (*mode == FileMode::kLoadResource && PlainRscType(file.typeFlags) == RscType::kCache) {
        UniqueFile batch = OpenTempFile();
        if (!batch) {
            InternalBugPrinter("Unable to create file for downloading resources\n");
            return DownloadChoice::kRefuse;
        }
        file.AdoptFile(std::move(batch));
        file.context = kBatchContext;
        return DownloadChoice::kAccept;
    }
    if (*mode == FileMode::kLoadResource) {
        if (!cache.IsOpen()) return DownloadChoice::kRefuse;
        if (cache.FindByCrc(file.crc)) return DownloadChoice::kAlreadyHere;
        file.cache = &cache;
        file.context = kResourceContext;
        return DownloadChoice::kAccept;
    }
    // Every other kind of file goes into the cache, from which the front end is handed it once it is complete.
    if (!cache.IsOpen()) return DownloadChoice::kRefuse;
    file.cache = &cache;
    return DownloadChoice::kAccept;
}

bool FinishIncomingFile(ZalkClientCore& client, NetFile& file, bool received) {
    ResourceTable& resources = client.resources;
    if (file.context == kBatchContext) {
        if (!received || std::fflush(file.file) != 0) return false;
        std::rewind(file.file);
        return resources.MergeCacheFile(file.file);
    }
    if (file.type == MessageType::kRequestedFile || file.context == kResourceContext) {
        resources.FileReceived(file.crc, received && resources.MainCache().FindByCrc(file.crc) != nullptr);
        return received;
    }
    if (!received) return false;
    QueryParams parsed;
    const std::optional<FileMode> mode = ClassifyFileAction(file.secondName, parsed);
    return mode && RunCacheFile(client, file.crc, *mode, file.DisplayName(), parsed);
}

bool RunCacheFile(ZalkClientCore& client, uint32_t crc, FileMode mode, std::string_view name,
                  const QueryParams& parsed) {
    ResourceTable& resources = client.resources;
    std::vector<uint8_t> contents;
    const CacheEntry* entry = nullptr;
    if (!resources.OpenEntry(crc, contents, &entry)) {
        InternalDebugPrinter("Failed to find cache entry in RunCacheFile(%ld)\n", static_cast<long>(crc));
        return false;
    }
    if (PlainRscType(entry->type) == RscType::kIconOperations) {
        // The front end is handed the icon that the stream plays into, never the stream itself.
        if (const std::optional<uint32_t> converted = resources.ConvertedCrc(crc)) {
            return RunCacheFile(client, *converted, mode, name, parsed);
        }
        return PlayIconStream(client, crc,
                              [&client, mode, name = std::string(name), parsed](std::optional<uint32_t> converted) {
                                  if (converted) RunCacheFile(client, *converted, mode, name, parsed);
                              });
    }
    const auto size = static_cast<uint32_t>(contents.size());
    const auto type = static_cast<uint8_t>(PlainRscType(entry->type));
    const std::string shown = ResourceTable::ShownName(name, *entry);
    ZalkClient& owner = client.owner;
    if (mode == FileMode::kBrowseText) {
        owner.Browse_CIO(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()),
                         parsed.GetParam("options"));
        return true;
    }
    // The front end is handed a file of its own, beside the cache, under a name that the world did not choose.
    const std::string path = GetTempRscFile();
    UniqueFile copy = path.empty() ? nullptr : platform::OpenFile(path, "wb");
    const bool written = copy && std::fwrite(contents.data(), 1, contents.size(), copy.get()) == contents.size() &&
                         std::fflush(copy.get()) == 0;
    copy.reset();
    if (!written) return false;
    switch (mode) {
        case FileMode::kRun: owner.RunFile_CIO(path, size, crc, type, shown); break;
        case FileMode::kBrowseResource: owner.BrowseResource_CIO(path, size, crc, type, shown); break;
        case FileMode::kBrowseFile:
            owner.BrowseFile_CIO(path, size, crc, type, shown, parsed.GetParam("options"));
            break;
        case FileMode::kOutputFile:
            owner.OutputFile_CIO(path, size, crc, type, shown, parsed.GetParam("window"));
            break;
        case FileMode::kSave: {
            // What the world names is only a suggestion for the player's own folder: its last part, never a path.
            const std::string saveAs(GetFileName(shown));
            if (owner.ConfirmDownload_CIO(saveAs, size, crc)) owner.ResourceFile_CIO(path, size, crc, type, saveAs);
            break;
        }
        default: break;
    }
    return true;
}

}  // namespace orvak::client
