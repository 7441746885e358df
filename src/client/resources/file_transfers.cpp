#include "client/resources/file_transfers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "api/zalk_client.h"
#include "client/front_end.h"
#include "client/resources/client_savefiles.h"
#include "client/resources/handed_files.h"
#include "client/resources/icon_loading.h"
#include "client/zalk_client_core.h"
#include "net/protocol/message_codec.h"
#include "net/protocol/to_client.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/paths.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"
#include "utils/strings/unicode/encodings.h"
#include "utils/strings/unicode/utf8.h"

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

/// Whether the player, and the front end, let the world's files be handed over in that mode.
bool PlayerAllows(const ZalkClientCore& client, FileMode mode) {
    return !NeedsFilesEffect(mode) || (client.effects.Effective() & kFilesEffect) != 0;
}

/// The modes in which a file of the cache goes to the front end as a file of its own.
bool IsHandedOver(FileMode mode) {
    using enum FileMode;
    return mode == kRun || mode == kBrowseResource || mode == kBrowseFile || mode == kOutputFile;
}

/// What a file handed to the front end is for, as the player is told it.
const char* PurposeOf(FileMode mode) {
    switch (mode) {
        case FileMode::kRun: return "to be opened";
        case FileMode::kOutputFile: return "to be shown in a control";
        default: return "to be shown";
    }
}

bool WaitsForThePlayer(FileMode mode) {
    return mode == FileMode::kSave || mode == FileMode::kRun;
}

/// Transfers whose context says they were taken as resource files.
constexpr uint32_t kResourceContext = 1;
/// Transfers of a batch of resources: a cache file of their entries, which is merged into the client's cache.
constexpr uint32_t kBatchContext = 2;

/// The file of that CRC that waits on the game link for the player's answer, taken off the link's list.
struct WaitingOffer {
    GameLink* link = nullptr;
    RefPtr<NetFile> file;
};

WaitingOffer TakeWaitingOffer(ZalkClientCore& client, uint32_t crc) {
    GameLink* link = client.connection.Link();
    if (!link) return {};
    return {link, link->TakeOfferAwaitingAnswer(crc)};
}

/// What the cache holds of a savefile that came: the offer only claims a size, and names by its CRC an entry that the
/// cache may have held already, of any size.
uint64_t ReceivedSize(ZalkClientCore& client, const NetFile& file) {
    const CacheEntry* entry = client.resources.MainCache().FindByCrc(file.crc);
    return std::max<uint64_t>(file.size, entry ? entry->size : 0);
}

/// The player's own savefile of the world: written from the cache entry, or deleted for an empty one.
bool SaveClientSavefile(ZalkClientCore& client, const NetFile& file) {
    const std::optional<std::string> path = ClientSavefilePath(client);
    if (!path || !CreatePathTo(*path)) {
        ClientPrintf("Failed to save key data\n");
        return false;
    }
    if (file.size == 0) return !IsFile(*path) || RemoveFile(*path);
    if (const uint64_t size = ReceivedSize(client, file); size > kLargestSavefile) {
        ClientPrintf("The world's savefile holds %llu bytes, and a savefile may hold %llu at most.\n",
                     static_cast<unsigned long long>(size), static_cast<unsigned long long>(kLargestSavefile));
    } else if (client.resources.DumpResourceToFile(file.crc, *path)) {
        KeepSavefilesInBound(*path);
        return true;
    }
    ClientPrintf("Failed to save client-side savefile\n");
    return false;
}

/// Copies the icon of a played stream over the file that the player saved the stream as.
bool ReplaceSavedStream(ZalkClientCore& client, uint32_t converted, const std::string& path) {
    return client.resources.DumpResourceToFile(converted, path);
}

/// A file that the player saved: when the cache knows it for an icon-operation stream, it becomes the icon that the
/// stream plays into.
bool FinishSavedFile(ZalkClientCore& client, const std::string& path) {
    UniqueFile saved = OpenFile(path, "rb+");
    if (!saved) {
        InternalBugPrinter("Failed to find FTP file %s\n", path.c_str());
        return false;
    }
    const uint32_t crc = Crc32File(kCrc32Start, saved.get());
    saved.reset();
    ResourceTable& resources = client.resources;
    const CacheEntry* entry = resources.MainCache().FindByCrc(crc);
    if (!entry || PlainRscType(entry->type) != RscType::kIconOperations) return true;
    if (const std::optional<uint32_t> converted = resources.ConvertedCrc(crc)) {
        return ReplaceSavedStream(client, *converted, path);
    }
    return PlayIconStream(client, crc, [&client, path](std::optional<uint32_t> converted) {
        if (converted) ReplaceSavedStream(client, *converted, path);
    });
}

/// A stream that the player saved is played out of the cache, so it goes there first.
void CacheSavedStream(ZalkClientCore& client, NetFile& file) {
    if (PlainRscType(file.typeFlags) != RscType::kIconOperations || !client.resources.MainCache().IsOpen()) return;
    std::rewind(file.file);
    if (!client.resources.MainCache().AddFile(file.file, file.DisplayName(), RscType::kIconOperations)) {
        InternalDebugPrinter("Failed to cache the icon stream saved as %s\n", file.path.c_str());
    }
}

/// Hands a file over now, or, while output is held, queues it to be handed over once output flows.
bool RunOrQueue(ZalkClientCore& client, uint32_t crc, FileMode mode, std::string_view text) {
    if (!client.dispatcher.OutputMustWait()) return RunCacheFile(client, crc, mode, text);
    if (mode == FileMode::kRun) client.resources.approvedRuns.push_back(crc);
    const to_client::RunCachedFile queued{.crc = crc, .mode = static_cast<uint8_t>(mode), .text = text};
    client.dispatcher.Dispatch(NetMsg(EncodeMessage(queued, {})));
    return true;
}

/// A document for the browser, shown now or, while output is held, queued as the world's browse message would be.
bool ShowDocument(ZalkClientCore& client, uint32_t crc, std::string_view options) {
    std::vector<uint8_t> contents;
    if (!client.resources.OpenEntry(crc, contents, nullptr)) {
        InternalDebugPrinter("Failed to find cache entry in RunCacheFile(%ld)\n", static_cast<long>(crc));
        return false;
    }
    const std::string_view document(reinterpret_cast<const char*>(contents.data()), contents.size());
    if (client.dispatcher.OutputMustWait()) {
        client.dispatcher.Dispatch(
            NetMsg(EncodeMessage(to_client::Browse{.document = document, .options = options}, {})));
    } else {
        client.owner.Browse_CIO(document, options);
    }
    return true;
}

/// The player chose to save a download as a file that exists: it is written over only on a yes.
void ConfirmReplacement(ZalkClientCore& client, uint32_t crc, const std::string& path) {
    client.console.ConfirmReplaceFile(path, [&client, crc, path](bool yes) {
        ContinueWithDownload(client, crc, yes ? std::optional<std::string_view>(path) : std::nullopt);
    });
}

/// The most bytes that a name in a folder may have, on the file systems that the player saves to.
constexpr size_t kLongestFileName = 255;
/// An ending after the last dot of a name that is no longer than this is the name's extension, which a cut keeps.
constexpr size_t kLongestExtension = 16;

/// A name of UTF-8 text cut to what a folder holds, at the start of a character, with its extension kept.
std::string FittingFileName(std::string_view name) {
    if (name.size() <= kLongestFileName) return std::string(name);
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= kLongestExtension;
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    std::string_view stem = name.substr(0, kLongestFileName - extension.size());
    while (!stem.empty() && IsUtf8Continuation(name[stem.size()])) stem.remove_suffix(1);
    stem.remove_suffix(Utf8SpaceSpanBack(stem));
    return StrCat(stem, extension);
}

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

std::optional<DownloadChoice> ChooseOfferedFile(ZalkClientCore& client, NetFile& file) {
    QueryParams parsed;
    const std::optional<FileMode> mode = ClassifyFileAction(file.secondName, parsed);
    if (!mode) {
        InternalDebugPrinter("Unexpected export parameters: %s\n", file.secondName.c_str());
        return DownloadChoice::kRefuse;
    }
    const std::string name = file.DisplayName();
    const bool refusedName = *mode != FileMode::kLoadResource && IsRefusedDownloadName(name);
    if (refusedName || !PlayerAllows(client, *mode)) {
        InternalDebugPrinter("Download not accepted: %s\n", name.c_str());
        return DownloadChoice::kRefuse;
    }
    if (WaitsForThePlayer(*mode)) return std::nullopt;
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

std::string ProposedDownloadName(std::string_view offered) {
    const size_t separator = offered.find_last_of("/\\");
    // What a terminal would obey has no place in a file's name, nor in the question that shows it.
    std::string name = SanitizeUtf8(WithoutTerminalControls(
        separator == std::string_view::npos ? offered : offered.substr(separator + 1), LineFeeds::kDropped));
    std::erase(name, '\t');
    std::string_view kept = name;
    while (!kept.empty() && (kept.front() == '.' || Utf8SpaceSpan(kept) > 0)) {
        kept.remove_prefix(std::max<size_t>(Utf8SpaceSpan(kept), 1));
    }
    kept.remove_suffix(Utf8SpaceSpanBack(kept));
    return kept.empty() ? std::string(kUnnamedDownload) : FittingFileName(kept);
}

void AskAboutOffer(ZalkClientCore& client, const NetFile& file) {
    QueryParams parsed;
    const uint32_t crc = file.crc;
    if (ClassifyFileAction(file.secondName, parsed) == FileMode::kRun) {
        client.console.ConfirmOpenFile(file.DisplayName(), file.size, crc,
                                       [&client, crc](bool yes) { ContinueWithRun(client, crc, yes); });
        return;
    }
    const std::string name = ProposedDownloadName(file.path);
    if (client.options.queryFiles) {
        client.console.ConfirmDownload(name, file.size, crc, [&client, crc](std::optional<std::string> path) {
            if (path && IsFile(*path)) return ConfirmReplacement(client, crc, *path);
            ContinueWithDownload(client, crc, path);
        });
        return;
    }
    if (client.owner.ConfirmDownload_CIO(name, file.size, crc)) return;
    // Nobody asks the player, so nothing is saved; the player hears how to be asked.
    ClientPrintf(
        "The world offered the file %s (%u bytes), which was not saved. To be asked where to save such "
        "files, type .configure query-files on\n",
        name.c_str(), file.size);
    ContinueWithDownload(client, crc, std::nullopt);
}

bool ContinueWithRun(ZalkClientCore& client, uint32_t crc, bool accept) {
    const WaitingOffer offer = TakeWaitingOffer(client, crc);
    if (!offer.file) return RunAskedCacheFile(client, crc, accept);
    Cache& cache = client.resources.MainCache();
    const bool taken = accept && cache.IsOpen();
    if (taken) offer.file->cache = &cache;
    offer.link->PrepareDownload(*offer.file, taken ? DownloadChoice::kAccept : DownloadChoice::kRefuse);
    return true;
}

bool ContinueWithDownload(ZalkClientCore& client, uint32_t crc, std::optional<std::string_view> path) {
    const WaitingOffer offer = TakeWaitingOffer(client, crc);
    if (!offer.file) return false;
    NetFile& file = *offer.file;
    if (path && !path->empty()) {
        file.SetPath(*path);
        if (UniqueFile target = OpenFile(*path, "w+b")) {
            file.AdoptFile(std::move(target));
        } else {
            ClientPrintf("Canceling download: unable to write to %s.\n", std::string(*path).c_str());
        }
    }
    offer.link->PrepareDownload(file, file.file ? DownloadChoice::kAccept : DownloadChoice::kRefuse);
    return true;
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
    if (!mode) return false;
    switch (*mode) {
        case FileMode::kSave:
            if (!file.file || std::fflush(file.file) != 0) return false;
            CacheSavedStream(client, file);
            file.ownedFile.reset();
            file.file = nullptr;
            return FinishSavedFile(client, file.path);
        case FileMode::kRun:
        case FileMode::kBrowseResource: return RunOrQueue(client, file.crc, *mode, file.DisplayName());
        case FileMode::kBrowseFile: return RunOrQueue(client, file.crc, *mode, parsed.GetParam("options"));
        case FileMode::kOutputFile: return RunOrQueue(client, file.crc, *mode, parsed.GetParam("window"));
        case FileMode::kSavefile: return SaveClientSavefile(client, file);
        case FileMode::kBrowseText: return ShowDocument(client, file.crc, parsed.GetParam("options"));
        case FileMode::kLoadResource: break;
    }
    return false;
}

bool AskToRunCacheFile(ZalkClientCore& client, uint32_t crc, std::string_view text) {
    if (!PlayerAllows(client, FileMode::kRun)) {
        InternalDebugPrinter("Run not accepted: files are turned off (%u)\n", crc);
        return false;
    }
    std::vector<uint8_t> contents;
    const CacheEntry* entry = nullptr;
    if (!client.resources.OpenEntry(crc, contents, &entry)) {
        InternalDebugPrinter("Failed to find cache entry in RunCacheFile(%ld)\n", static_cast<long>(crc));
        return false;
    }
    const std::string name = ResourceTable::ShownName(text, *entry);
    // The answer comes from the console's question, or later from the front end that took the question.
    client.resources.runsAsked[crc] = text;
    client.console.ConfirmOpenFile(name, static_cast<uint32_t>(contents.size()), crc,
                                   [&client, crc](bool yes) { RunAskedCacheFile(client, crc, yes); });
    return true;
}

bool RunAskedCacheFile(ZalkClientCore& client, uint32_t crc, bool accept) {
    const auto asked = client.resources.runsAsked.find(crc);
    if (asked == client.resources.runsAsked.end()) return false;
    const std::string text = std::move(asked->second);
    client.resources.runsAsked.erase(asked);
    return !accept || RunCacheFile(client, crc, FileMode::kRun, text);
}

bool RunCacheFile(ZalkClientCore& client, uint32_t crc, FileMode mode, std::string_view text) {
    // A file of the player's is the player's own business: no world names one, to be read or written over.
    if (mode == FileMode::kSave) {
        InternalDebugPrinter("Refused the world's request to act on the local file %s\n", std::string(text).c_str());
        return false;
    }
    if (!PlayerAllows(client, mode)) {
        InternalDebugPrinter("Not accepted: files are turned off (%u)\n", crc);
        return false;
    }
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
            return RunCacheFile(client, *converted, mode, text);
        }
        return PlayIconStream(client, crc,
                              [&client, mode, text = std::string(text)](std::optional<uint32_t> converted) {
                                  if (converted) RunCacheFile(client, *converted, mode, text);
                              });
    }
    const auto size = static_cast<uint32_t>(contents.size());
    const auto type = static_cast<uint8_t>(PlainRscType(entry->type));
    const bool textIsName = mode == FileMode::kRun || mode == FileMode::kBrowseResource;
    const std::string shown = ResourceTable::ShownName(textIsName ? text : std::string_view(), *entry);
    ZalkClient& owner = client.owner;
    if (mode == FileMode::kBrowseText) {
        owner.Browse_CIO(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()), text);
        return true;
    }
    if (!IsHandedOver(mode)) return true;
    // The front end is handed a file of its own, beside the cache, whose name the world chooses only in part.
    const HandedFile handed = KeepHandedFile(crc, shown, contents);
    if (handed.path.empty()) {
        ClientPrintf("%s (%u bytes), which the world sent %s, could not be kept: %s.\n", shown.c_str(), size,
                     PurposeOf(mode), handed.failure.c_str());
        return false;
    }
    const std::string& path = handed.path;
    switch (mode) {
        case FileMode::kRun: owner.RunFile_CIO(path, size, crc, type, shown); break;
        case FileMode::kBrowseResource: owner.BrowseResource_CIO(path, size, crc, type, shown); break;
        case FileMode::kBrowseFile: owner.BrowseFile_CIO(path, size, crc, type, shown, text); break;
        case FileMode::kOutputFile: owner.OutputFile_CIO(path, size, crc, type, shown, text); break;
        default: break;
    }
    return true;
}

}  // namespace orvak::client
