/*
 * Keeps the numbered records of a world's files, and the cache that holds their contents by CRC.
 * Add looks a new record up in the cache and, when its file is absent, lists it as wanted and asks
 * for a request pass. FileReceived, or a merged cache by way of ResolveMissing, leads to Arrived,
 * which loads what was registered, answers waiting reads and lets CheckRequired report once
 * nothing is wanted. Icons played from streams are stored under a new CRC, to which the record is
 * switched. The sweep unloads icons but leaves records and cached files in place.
 */
#include "client/resources/resource_table.h"

#include <algorithm>
#include <unordered_set>

#include "client/front_end.h"
#include "icons/formats/icon_files.h"
#include "platform/error_text.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/file_locks.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"
#include "utils/resources/cache_store.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {

namespace {

/// How the main cache opens: a damaged file starts empty, and a file that another client holds gives a private copy
/// beside it, which the next client to start merges back.
constexpr CacheFlags kMainCacheFlags = {CacheFlag::kWipeWhenCorrupt, CacheFlag::kCopyWhenLocked,
                                        CacheFlag::kStartEmptyWhenLocked, CacheFlag::kKeepCopyBeside,
                                        CacheFlag::kEncipher};
/// How another cache file is read: a stray is a copy of the main cache and a resource file may have been made by one,
/// so an entry of an enciphered type holds its CRC in the scrambled form.
constexpr CacheFlags kOtherCacheFlags = {CacheFlag::kCallersStream, CacheFlag::kEncipher};
/// How a cache for the session alone opens: its file has no name and goes when the client closes it.
constexpr CacheFlags kSessionCacheFlags = {CacheFlag::kWipeWhenCorrupt, CacheFlag::kEncipher};
constexpr std::string_view kStrayPrefix = "orvak.";
constexpr std::string_view kCacheExtension = ".rsc";
/// Priorities that something already uses get this much more.
constexpr uint8_t kInUseBonus = 10;

// "a/b/orvak.rsc" gives "a/b", and a bare file name gives the current folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// The cache.

bool ResourceTable::IsStrayCacheName(std::string_view fileName) {
    // At least one character must stand between prefix and extension: "orvak.12.rsc" passes, while
    // "orvak.rsc" is too short and stays out. The test also keeps the prefix and extension from
    // overlapping in the cuts below.
    if (fileName.size() <= kStrayPrefix.size() + kCacheExtension.size()) return false;
    if (!EqualsNoCase(fileName.substr(0, kStrayPrefix.size()), kStrayPrefix)) return false;
    if (!EqualsNoCase(fileName.substr(fileName.size() - kCacheExtension.size()), kCacheExtension)) return false;
    const std::string_view middle =
        fileName.substr(kStrayPrefix.size(), fileName.size() - kStrayPrefix.size() - kCacheExtension.size());
    return std::ranges::all_of(middle, [](char c) { return c >= '0' && c <= '9'; });
}

bool ResourceTable::OpenCache(const std::string& path) {
    if (!CanKeepCacheAt(path)) return OpenSessionCache(path);
    cache.Open(path, kMainCacheFlags);
    MergeStrayCaches(path);
    cache.Purge(false);
    // CopyIntoMain bounds the file only after a merge, so this call covers a start that finds no
    // strays.
    KeepCacheBounded();
    return true;
}

void ResourceTable::KeepCacheBounded(std::optional<uint32_t> newest) {
    // Made only once the file is past its bound, and then once.
    std::optional<std::unordered_set<uint32_t>> inUse;
    // The CRCs of all records count as in use, those still missing included, so a file that was
    // just merged for a waiting record is spared.
    cache.ShrinkTo(kCacheFileBound, kCacheKeptBytes, [&](const CacheEntry& entry) {
        if (!inUse) {
            inUse.emplace();
            for (const std::unique_ptr<ClientResource>& record : records) {
                if (record) inUse->insert(record->crc);
            }
        }
        return entry.crc == newest || inUse->contains(entry.crc);
    });
}

bool ResourceTable::CanKeepCacheAt(const std::string& path) {
    // The user's cache folder may not exist yet, and the cache makes its file but no folders.
    if (path.empty() || !platform::MakeFolders(FolderOf(path))) return false;
    if (platform::OpenFile(path, "r+b")) return true;
    // A missing cache is made by its first write, and one that may only be read is copied beside itself then.
    const std::string probe = platform::FailedAsMissing() ? path : UniqueSiblingName(path);
    // Opening for append makes the file, which proves that the folder can be written to. When the
    // cache was merely missing, the probe is the cache file itself and stays; a sibling is removed
    // again.
    if (!platform::OpenFile(probe, "ab")) return false;
    if (probe != path) platform::RemoveFile(probe);
    return true;
}

bool ResourceTable::OpenSessionCache(const std::string& path) {
    UniqueFile file = platform::OpenAnonymousFile();
    if (!file) return false;
    // The cache takes over the stream here, unlike in MergeCacheFile, where the caller keeps it.
    cache.OpenStream(file.release(), kSessionCacheFlags);
    // Told once for each table, however many times a session cache is opened.
    if (!std::exchange(toldCacheIsForSession, true)) {
        ClientPrintf("The files that worlds send cannot be kept in %s; they are kept until the client closes.\n",
                     path.empty() ? "your user folder" : FolderOf(path).c_str());
    }
    // What earlier sessions kept there is still there to read.
    if (UniqueFile kept = path.empty() ? UniqueFile() : platform::OpenFile(path, "rb")) MergeCacheFile(kept.get());
    return true;
}

void ResourceTable::MergeStrayCaches(const std::string& mainPath) {
    const std::string folder = FolderOf(mainPath);
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (entry.isFolder || !IsStrayCacheName(entry.name)) continue;
        const std::string path = folder + "/" + entry.name;
        // The open cache may itself be a private copy with a stray's name, when another client
        // holds the main file. Merging it into itself and then deleting it would lose it.
        if (path == mainPath || path == cache.Name()) continue;
        UniqueFile file = platform::OpenFile(path, "rb");
        if (!file) continue;
        // Another client that still has it open holds its lock; such a file is left for later.
        if (!LockFileExclusive(file.get(), path)) continue;
        // What did not merge has been reported; a stray kept for it would be merged and reported again at every start.
        MergeCacheFile(file.get());
        UnlockFile(file.get());
        // Closed before it is removed, since Windows does not normally delete a file that is still
        // open.
        file.reset();
        platform::RemoveFile(path);
    }
}

bool ResourceTable::MergeCacheFile(std::FILE* file) {
    Cache source;
    // The stream stays the caller's, so it outlives this local cache: MergeStrayCaches still has
    // to unlock and close it.
    source.OpenStream(file, kOtherCacheFlags);
    return CopyIntoMain(source);
}

uint32_t ResourceTable::ImportCacheFile(std::string_view path) {
    if (!IsFile(path) || GetRealPath(path) == GetRealPath(cache.Name())) return 0;
    // Opened for reading alone: the file is the user's, and a cache that meets damage would otherwise mend it.
    UniqueFile file = platform::OpenFile(std::string(path), "rb");
    if (!file) return 0;
    Cache source;
    source.OpenStream(file.get(), kOtherCacheFlags);
    // A copy that fails part way has reported why; the count tells what arrived.
    CopyIntoMain(source);
    const std::vector<CacheEntry*> entries = source.Entries();
    // Counts the file's entries that the main cache now holds, including those it had before. Of
    // five entries with two already known and one that failed to copy, the answer is four.
    return static_cast<uint32_t>(
        std::ranges::count_if(entries, [&](const CacheEntry* entry) { return cache.FindByCrc(entry->crc); }));
}

bool ResourceTable::CopyIntoMain(Cache& source) {
    const bool copied = cache.CopyFrom(source, true, Cache::CopyMode::kSkipKnownCrc);
    // Done before the records are resolved, so that no record is marked as present for an entry
    // that is then dropped.
    KeepCacheBounded();
    // Asking for the report also gives up records that are missing with no request under way.
    ResolveMissing(true);
    world.pendingRequest = true;
    return copied;
}

void ResourceTable::CloseCache() {
    Clear();
    cache.Close();
}

// Records.

ClientResource* ResourceTable::Make(uint32_t id) {
    if (!IsStorableId(id)) return nullptr;
    // Gaps up to the id become null slots, which is why the loops over the table test each slot.
    // Records are held by pointer, so a ClientResource pointer survives this resize. The sum is
    // made in size_t so that it cannot wrap.
    if (id >= records.size()) records.resize(size_t{id} + 1);
    if (!records[id]) records[id] = std::make_unique<ClientResource>();
    return records[id].get();
}

CacheEntry* ResourceTable::FindEntry(uint32_t crc, Cache** holder) const {
    // Preloaded archives come before the main cache. An entry of the main cache that is still
    // being filled counts as absent, so nobody reads half a file.
    for (Cache* archive : preloaded) {
        if (CacheEntry* entry = archive->FindByCrc(crc)) {
            if (holder) *holder = archive;
            return entry;
        }
    }
    CacheEntry* entry = cache.FindByCrc(crc);
    if (!entry || entry->flags.Has(CacheEntryFlag::kReceiving) || entry->flags.Has(CacheEntryFlag::kInProgress)) {
        return nullptr;
    }
    // Callers read contents through the holder, which needs a cache that is not const even though
    // this search changes nothing.
    if (holder) *holder = const_cast<Cache*>(&cache);
    return entry;
}

// Compares plain types, so an enciphered entry matches a record of the same kind. The missing and
// requested flags are left to the callers, which clear them after a success.
bool ResourceTable::FindInCache(ClientResource& record) {
    Cache* holder = nullptr;
    CacheEntry* entry = FindEntry(record.crc, &holder);
    if (!entry) return false;
    if (PlainRscType(entry->type) != record.PlainType()) {
        // The same contents under another type: the entry is not to be trusted, and the file is fetched again.
        if (holder == &cache) cache.RemoveEntry(*entry);
        return false;
    }
    if (holder == &cache) cache.TouchByCrc(record.crc, false);
    record.fileName = entry->name;
    return true;
}

ClientResource* ResourceTable::Add(uint32_t id, uint32_t crc, RscType type) {
    // A known id keeps its record unchanged, even when the CRC or type given now differs.
    if (ClientResource* known = Get(id)) return known;
    ClientResource* record = Make(id);
    if (!record) return nullptr;
    record->crc = crc;
    record->type = type;
    record->flags = ResourceFlag::kMissing;
    if (FindInCache(*record)) {
        record->flags.Clear(ResourceFlag::kMissing);
        return record;
    }
    record->flags.Set(ResourceFlag::kRequested);
    world.pendingRequest = true;
    // Wanted until Arrived, a failed download or ResolveMissing takes it off; CheckRequired
    // reports nothing before the list is empty.
    Want(id);
    return record;
}

uint32_t ResourceTable::FindIndex(uint32_t crc) const {
    // Counts down to zero without wrapping: three slots are visited as 2, 1, 0. When records share
    // a CRC, the highest id is found.
    for (size_t id = records.size(); id-- > 0;) {
        if (records[id] && records[id]->crc == crc) return static_cast<uint32_t>(id);
    }
    return kNoClientId;
}

uint32_t ResourceTable::FindByName(std::string_view name) const {
    uint32_t found = kNoClientId;
    for (size_t id = 0; id < records.size(); ++id) {
        if (!records[id] || records[id]->fileName != name) continue;
        // A name held by two records, say 4 and 9, is ambiguous and finds neither.
        if (found != kNoClientId) return kNoClientId;
        found = static_cast<uint32_t>(id);
    }
    return found;
}

void ResourceTable::Clear() {
    // The front end lets go of the icons of records that are no more.
    ResetIcons();
    // Only after ResetIcons, which walks these records to unload their icons.
    records.clear();
    wanted.clear();
    // The reads that wait are abandoned with their handlers.
    waitingIcons.clear();
    waitRequested = waiting = splashDelay = false;
}

ClientResource* ResourceTable::Register(uint32_t id, ResourceFlag use) {
    ClientResource* record = Get(id);
    if (!record) return nullptr;
    record->flags.Set({use, ResourceFlag::kRegistered});
    record->lastUsedTick = world.tick;
    // Registering can raise the priority that RequestPriority gives the file, so the request pass
    // is run again.
    if (record->flags.Has(ResourceFlag::kRequested)) world.pendingRequest = true;
    return record;
}

void ResourceTable::RegisterIcon(uint32_t id) {
    ClientResource* record = Register(id, ResourceFlag::kUsedAsIcon);
    if (!record) return InternalDebugPrinter("Failed to register icon %u\n", id);
    // A missing file keeps the use mark just set, by which Arrived knows to come back here once
    // the file is there.
    if (record->flags.Has(ResourceFlag::kIconLoaded) || record->flags.Has(ResourceFlag::kMissing)) return;
    // The world's icon size stands in until the icon has been read and its own size is known.
    record->tileWidth = world.geometry.iconWidth;
    record->tileHeight = world.geometry.iconHeight;
    // Loading may succeed while a stream is still being read, so this flag alone does not make an
    // icon ready; FindIcon tests the reading flag as well.
    if (loadIcon && loadIcon(id, *record)) record->flags.Set(ResourceFlag::kIconLoaded);
}

std::optional<IconResourceInfo> ResourceTable::FindIcon(uint32_t id) const {
    const ClientResource* record = Get(id);
    if (!record) return std::nullopt;
    return IconResourceInfo{
        .loaded = record->flags.Has(ResourceFlag::kIconLoaded) && !record->flags.Has(ResourceFlag::kIconReading),
        .tables = {.stateTable = record->stateTable,
                   .movie = record->movie,
                   .stillFrame = record->stillFrame,
                   .dirCount = record->directions},
        .width = record->tileWidth,
        .height = record->tileHeight};
}

void ResourceTable::BuildIconTables(uint32_t id, const QXIcon& icon) {
    ClientResource* record = Get(id);
    if (!record) return;
    // The old tables must be given back before the record takes new numbers, or nothing would
    // refer to them any more.
    FreeIconTables(*record);
    const IconTables tables = world.iconAnimations.BuildIconStateTable(icon);
    record->stateTable = tables.stateTable;
    record->movie = tables.movie;
    record->stillFrame = tables.stillFrame;
    record->directions = tables.dirCount;
}

void ResourceTable::FreeIconTables(ClientResource& record) {
    world.iconAnimations.FreeTables({.stateTable = record.stateTable, .movie = record.movie});
    // Reset so that neither a later free nor FindIcon uses numbers of tables that were given back.
    record.stateTable = record.movie = kNoTable;
    record.stillFrame = kNoFrame;
    record.directions = 0xFF;
}

void ResourceTable::RegisterSound(uint32_t id) {
    if (!Register(id, ResourceFlag::kUsedAsSound)) InternalDebugPrinter("Failed to register sound %u\n", id);
}

// Registers the file as well as noting the time, so a sound or picture is loaded without being
// shown first. If the file is not there yet, Arrived calls this again with the stored time.
bool ResourceTable::SetKeepTime(uint32_t id, uint32_t ticks) {
    ClientResource* record = Get(id);
    if (!record) return false;
    record->keepTime = ticks;
    const RscType type = record->PlainType();
    if (type == RscType::kMusic || type == RscType::kSound) {
        RegisterSound(id);
        if (lookupSound) lookupSound(id);
    } else if (IsPictureRscType(type)) {
        RegisterIcon(id);
    }
    return true;
}

// Files that are wanted.

void ResourceTable::Want(uint32_t id) {
    // Listed once, however often it is asked for.
    if (std::ranges::find(wanted, id) == wanted.end()) wanted.push_back(id);
}

void ResourceTable::Unwant(uint32_t id) {
    std::erase(wanted, id);
}

// The order matters at the end: the id leaves the wanted list before CheckRequired, which would
// otherwise still see it and stay silent. A record that is being read as an icon does not answer
// its waiting reads here, since the end of that read does.
void ResourceTable::Arrived(uint32_t id, ClientResource& record) {
    if (record.keepTime != 0) SetKeepTime(id, record.keepTime);
    if (IsPictureRscType(record.type) && record.flags.Has(ResourceFlag::kUsedAsIcon)) {
        RegisterIcon(id);
        world.redraw = true;
    }
    if (record.PlainType() == RscType::kFont) Announce(id);
    // A read waits for this file; one that is not loading as an icon gets it now.
    if (HasWaitingIcons(id) && !record.flags.Has(ResourceFlag::kIconReading)) DeliverWaitingIcons(id);
    Unwant(id);
    if (events.arrived) events.arrived(id, record);
    CheckRequired(false);
}

void ResourceTable::FileReceived(uint32_t crc, bool received) {
    const uint32_t id = FindIndex(crc);
    ClientResource* record = Get(id);
    if (!record) return;
    // Cleared after a failure too, so the record no longer counts as awaited and ResolveMissing
    // passes over it.
    record->flags.Clear({ResourceFlag::kMissing, ResourceFlag::kRequested});
    world.pendingRequest = true;
    if (received) {
        FindInCache(*record);
        Arrived(id, *record);
    } else {
        // The reads are answered with no contents, so that they can end instead of waiting for a
        // file that failed.
        DeliverWaitingIcons(id);
        Unwant(id);
        CheckRequired(false);
    }
}

void ResourceTable::ResolveMissing(bool report) {
    bool reported = false;
    // Goes by index and asks for the size each round, because Arrived runs handlers that may add
    // records and so move the slots.
    for (size_t id = 0; id < records.size(); ++id) {
        ClientResource* record = records[id].get();
        if (!record) continue;
        if (!record->flags.Has(ResourceFlag::kMissing) && !record->flags.Has(ResourceFlag::kRequested)) continue;
        if (FindInCache(*record)) {
            record->flags.Clear({ResourceFlag::kMissing, ResourceFlag::kRequested});
            // With neither file in the cache, a record that is missing and requested stays wanted,
            // while one that is only missing is given up below when a report is asked for.
            Arrived(static_cast<uint32_t>(id), *record);
        } else if (report && record->flags.Has(ResourceFlag::kMissing) &&
                   !record->flags.Has(ResourceFlag::kRequested)) {
            if (!std::exchange(reported, true)) InternalDebugPrinter("Error downloading resource file\n");
            record->flags.Clear(ResourceFlag::kMissing);
            Unwant(static_cast<uint32_t>(id));
        }
    }
    CheckRequired(false);
}

void ResourceTable::CheckRequired(bool force) {
    if (!wanted.empty()) return;
    // Taking the mark down as it is tested makes the report come once for each wait, though
    // several paths end here. A forced call reports even when nothing was waiting.
    if (!force && !std::exchange(waiting, false)) return;
    // During the splash delay the request stays pending, and a later call settles it.
    const bool requested = waitRequested && !splashDelay;
    if (requested) {
        InternalDebugPrinter("Required resources received.\n");
        waitRequested = false;
    }
    if (events.required) events.required(requested, splashDelay);
}

// Zero means that the file is not asked for. Graphics come before music and music before sound,
// each only while its effect is switched on; fonts do not depend on the effects.
uint8_t ResourceTable::TypePriority(RscType type, EffectFlags effects) {
    using enum RscType;
    // Code 8 names no kind of file, and is never asked for, like the kinds that nothing shows.
    constexpr uint8_t kUnnamedType = 8;
    // Tested ahead of the switch, whose default would report the code as unrecognized.
    if (static_cast<uint8_t>(PlainRscType(type)) == kUnnamedType) return 0;
    switch (PlainRscType(type)) {
        case kOther:
        case kSavefile:
        case kZip:
        case kCache: return 0;
        case kMusic: return effects.Has(EffectFlag::kMusic) ? 2 : 0;
        case kSound: return effects.Has(EffectFlag::kSound) ? 1 : 0;
        case kIcon:
        case kBmp:
        case kPng:
        case kJpeg:
        case kIconOperations:
        case kGif: return effects.Has(EffectFlag::kGraphics) ? 3 : 0;
        case kFont: return 1;
        default:
            InternalBugPrinter("Unrecognized file type: %hu.\n", static_cast<uint16_t>(PlainRscType(type)));
            return 0;
    }
}

uint8_t ResourceTable::RequestPriority(uint32_t id, const ClientResource& record, EffectFlags effects,
                                       const PreloadSettings& preload) const {
    uint8_t priority = TypePriority(record.type, effects);
    const bool used =
        record.flags.Has({ResourceFlag::kUsedAsIcon, ResourceFlag::kUsedAsSound, ResourceFlag::kRegistered});
    // An icon in use gets 3 + 10 = 13, ahead of anything merely preloaded, which gets 3 at most.
    // With graphics off its priority is 0, and the bonus does not bring it back.
    if (priority != 0 && used) return priority + kInUseBonus;
    // Fonts count as used without being registered, so they get 1 + 10 = 11.
    if (record.PlainType() == RscType::kFont) return priority + kInUseBonus;
    if (!preload.preload) return 0;
    // The limit itself is outside: with a limit of 40, id 39 is preloaded and id 40 is not.
    if (!preload.preloadAll && id >= preload.limit) return 0;
    return priority;
}

// Handing files to the front end.

std::string ResourceTable::ShownName(std::string_view asked, const CacheEntry& entry) {
    // The name asked for wins, then the entry's own, each only if IsSafePath accepts it; otherwise
    // a plain name is made from the type's extension.
    if (!asked.empty() && IsSafePath(asked)) return std::string(asked);
    if (!entry.name.empty() && IsSafePath(entry.name)) return entry.name;
    return "file" + std::string(GetRscExtByType(PlainRscType(entry.type)));
}

bool ResourceTable::OpenEntry(uint32_t crc, std::vector<uint8_t>& contents, const CacheEntry** found) {
    Cache* holder = nullptr;
    const CacheEntry* entry = FindEntry(crc, &holder);
    if (!entry) return false;
    // Read from the cache that holds the entry, which may be a preloaded archive. On failure
    // neither the contents nor the found entry is touched.
    std::optional<std::vector<uint8_t>> data = holder->ReadContents(*entry);
    if (!data) return false;
    contents = std::move(*data);
    if (found) *found = entry;
    return true;
}

bool ResourceTable::DumpResourceToFile(uint32_t crc, std::string_view path) {
    std::vector<uint8_t> contents;
    return OpenEntry(crc, contents, nullptr) && WriteWholeFile(path, ByteView(contents.data(), contents.size()));
}

void ResourceTable::Announce(uint32_t id) {
    ClientResource* record = Get(id);
    if (!record || record->flags.Has(ResourceFlag::kAnnounced)) return;
    std::vector<uint8_t> contents;
    const CacheEntry* entry = nullptr;
    if (!OpenEntry(record->crc, contents, &entry)) return;
    // Set only once the contents could be read, so a font that is not there yet can still be
    // announced when it arrives.
    record->flags.Set(ResourceFlag::kAnnounced);
    if (!events.announce) return;
    std::FILE* file = AcquireTempFile();
    if (!file) return;
    if (std::fwrite(contents.data(), 1, contents.size(), file) == contents.size()) {
        // The listener reads from the start, and has the file only for the length of the call, as
        // it goes back to the pool below.
        std::rewind(file);
        events.announce(id, file, static_cast<uint32_t>(contents.size()), record->crc, record->PlainType(),
                        ShownName({}, *entry));
    }
    ReleaseTempFile(file);
}

std::optional<IconFileBytes> ResourceTable::Contents(uint32_t id) {
    const ClientResource* record = Get(id);
    // Unknown, missing and unreadable files all give nothing, and waiting reads treat them alike.
    if (!record || record->flags.Has(ResourceFlag::kMissing)) return std::nullopt;
    IconFileBytes contents;
    if (!OpenEntry(record->crc, contents, nullptr)) return std::nullopt;
    return contents;
}

// Icons that reads wait for.

void ResourceTable::AwaitIcon(uint32_t id, IconContext::LoadHandler handler) {
    ClientResource* record = Get(id);
    if (!record) return handler(std::nullopt);
    // Queued before the paths below, since both may answer the waiting handlers before they
    // return.
    waitingIcons[id].push_back(std::move(handler));
    const bool present = !record->flags.Has(ResourceFlag::kMissing) && !record->flags.Has(ResourceFlag::kRequested);
    if (present && !record->flags.Has(ResourceFlag::kIconReading)) return DeliverWaitingIcons(id);
    // For a missing file this sets the use mark, so that its arrival loads the icon and answers
    // the handler.
    RegisterIcon(id);
}

void ResourceTable::DeliverWaitingIcons(uint32_t id) {
    const auto waiting = waitingIcons.find(id);
    if (waiting == waitingIcons.end()) return;
    // A handler may wait for more, so the list is taken out first.
    std::vector<IconContext::LoadHandler> handlers = std::move(waiting->second);
    waitingIcons.erase(waiting);
    // Read once for all the handlers. They get an empty result when the file is not to be had, and
    // are still called.
    const std::optional<IconFileBytes> file = Contents(id);
    for (IconContext::LoadHandler& handler : handlers) handler(file);
}

// Icons played from operation streams.

std::optional<uint32_t> ResourceTable::ConvertedCrc(uint32_t streamCrc) const {
    const auto converted = convertedCrcs.find(streamCrc);
    if (converted == convertedCrcs.end() || converted->second == streamCrc) return std::nullopt;
    // The cache may have dropped the icon since it was stored; then there is no conversion, and
    // the stream can be played again.
    if (!FindEntry(converted->second)) return std::nullopt;
    return converted->second;
}

void ResourceTable::TakeConvertedIcon(ClientResource& record) const {
    if (record.PlainType() != RscType::kIconOperations) return;
    const std::optional<uint32_t> converted = ConvertedCrc(record.crc);
    if (!converted) return;
    // From here on the record is an ordinary icon, so loading it plays nothing. ConvertedCrc has
    // just found the entry, so the lookup of its type cannot come back empty.
    record.crc = *converted;
    record.type = FindEntry(*converted)->type;
}

std::optional<uint32_t> ResourceTable::StoreConverted(uint32_t streamCrc, const QXIcon& icon, bool encipher) {
    std::optional<IconFileBytes> written = writeIcon(IconType::kNative, icon);
    if (!written) return std::nullopt;
    std::optional<uint32_t> crc;
    if (!encipher) {
        crc = cache.AddBytes(*written, {}, RscType::kIcon);
    } else if (const uint32_t plainCrc = Crc32Update(kCrc32Start, *written); cache.FindByCrc(plainCrc)) {
        // The same icon is already cached, perhaps from another stream, so only the link from this
        // stream is added.
        crc = plainCrc;
    } else if (CacheEntry* entry = cache.AddEntry({}, EncipheredRscType(RscType::kIcon),
                                                  static_cast<uint32_t>(written->size()), plainCrc)) {
        // The cache keeps what it is given as it is: the icon goes in enciphered, keyed by its own CRC, in the form
        // that reading it deciphers.
        StreamCipher(plainCrc).Decrypt(*written);
        // A failed write leaves the CRC unset, so the stream is not linked to an icon that cannot
        // be read.
        if (cache.WriteEntryData(*entry, *written, 0)) crc = plainCrc;
    }
    if (crc) convertedCrcs[streamCrc] = *crc;
    return crc;
}

std::optional<uint32_t> ResourceTable::CacheConvertedIcon(uint32_t streamCrc, const QXIcon& icon) {
    // An icon that is still in the cache is used again without writing it a second time.
    if (const std::optional<uint32_t> known = ConvertedCrc(streamCrc)) return known;
    const std::optional<uint32_t> crc = StoreConverted(streamCrc, icon, true);
    if (!crc) return std::nullopt;
    // Found by the stream's CRC, which the record gives up here for that of the icon.
    if (ClientResource* record = Get(FindIndex(streamCrc))) {
        record->crc = *crc;
        record->type = EncipheredRscType(RscType::kIcon);
        record->lastUsedTick = world.tick;
    }
    return crc;
}

std::optional<uint32_t> ResourceTable::SaveIconToCache(uint32_t id, const QXIcon& icon) {
    ClientResource* record = Get(id);
    if (!record) return std::nullopt;
    record->lastUsedTick = world.tick;
    // Read before the type is replaced below: an icon played from an enciphered stream is stored
    // enciphered too.
    const bool encipher = IsEncipheredType(record->type);
    const std::optional<uint32_t> crc = StoreConverted(record->crc, icon, encipher);
    if (!crc) return std::nullopt;
    // With stream CRC A and icon CRC B, StoreConverted has linked A to B and the record now holds
    // B, so later loads go straight to the icon.
    record->crc = *crc;
    // The record names what the cache now holds, so that it is found as that the next time.
    record->type = encipher ? EncipheredRscType(RscType::kIcon) : RscType::kIcon;
    return crc;
}

// Temporary files.

std::FILE* ResourceTable::AcquireTempFile() {
    auto slot = std::ranges::find_if(tempFiles, [](const TempFile& temp) { return !temp.inUse; });
    // Every slot in use: a new one, since a file in use must not be handed out twice.
    if (slot == tempFiles.end()) slot = tempFiles.insert(tempFiles.end(), TempFile{});
    if (slot->file) {
        // A released file was emptied, so 30 bytes written after an earlier 100 are not followed
        // by 70 old ones.
        std::rewind(slot->file.get());
    } else {
        slot->file = platform::OpenAnonymousFile();
        // The slot stays free and without a file, so the next call tries to open one again.
        if (!slot->file) return nullptr;
    }
    slot->inUse = true;
    return slot->file.get();
}

void ResourceTable::ReleaseTempFile(std::FILE* file) {
    for (TempFile& temp : tempFiles) {
        if (temp.file.get() != file) continue;
        temp.inUse = false;
        if (!platform::Truncate(file, 0)) temp.file.reset();
        std::rewind(file);
        return;
    }
}

// The sweep.

void ResourceTable::ClearUseMarks() {
    // Marks must be cleared, and then set anew by MarkIconUsed, before UnloadUnused runs, which
    // spares whatever is marked.
    for (auto& record : records) {
        if (record) record->flags.Clear(ResourceFlag::kInUse);
    }
}

void ResourceTable::MarkIconUsed(uint32_t resource) {
    if (ClientResource* record = Get(resource)) {
        record->flags.Set(ResourceFlag::kInUse);
        record->lastUsedTick = world.tick;
    }
}

void ResourceTable::UnloadUnused(uint32_t keepTicks, bool force) {
    for (size_t id = records.size(); id-- > 0;) {
        ClientResource* record = records[id].get();
        if (!record || !record->flags.Has(ResourceFlag::kIconLoaded) || record->flags.Has(ResourceFlag::kInUse)) {
            continue;
        }
        // Unsigned subtraction stays right when the tick wraps: tick 5 after a last use at
        // 0xFFFFFFFE gives an age of 7.
        const uint32_t age = world.tick - record->lastUsedTick;
        // With 100 ticks to keep and a keep time of 500, an icon aged 300 stays unless forced.
        // Force overrides the keep time and the held test, but neither the use mark nor the ticks
        // given.
        if (age < keepTicks || (!force && age < record->keepTime)) continue;
        if (!force && iconHeld && iconHeld(static_cast<uint32_t>(id))) continue;
        UnloadIcon(static_cast<uint32_t>(id), *record);
    }
}

void ResourceTable::UnloadIcon(uint32_t id, ClientResource& record) {
    // Dropping the use mark too means that a later arrival of the file does not load the icon
    // until something registers it again.
    record.flags.Clear({ResourceFlag::kUsedAsIcon, ResourceFlag::kIconLoaded});
    FreeIconTables(record);
    if (unloadIcon) unloadIcon(id);
}

void ResourceTable::ResetIcons() {
    for (size_t id = 0; id < records.size(); ++id) {
        ClientResource* record = records[id].get();
        // Marked, held and recently used icons go as well, since none of the sweep's tests apply
        // here.
        if (record && record->flags.Has(ResourceFlag::kIconLoaded)) UnloadIcon(static_cast<uint32_t>(id), *record);
    }
}

}  // namespace orvak::client
