// Keeping a cache small, and filling it from another or from a folder.

#include <algorithm>
#include <source_location>

#include "utils/bytes/stream_cipher.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/folder_listing.h"
#include "utils/files/paths.h"
#include "utils/files/streams.h"
#include "utils/resources/cache.h"
#include "utils/scheduling/time_lib.h"

namespace orvak {
namespace {

constexpr uint32_t kMebibyte = 1024 * 1024;

/// Beyond either of these, nothing from before this second is kept.
constexpr uint32_t kMaxFileSize = 1536 * kMebibyte;
constexpr uint32_t kMaxEntryCount = 60000;

// Caps the purge age at `days` once the file is larger than `beyondFileSize` or took at least
// `fromLoadSeconds` to load.
struct AgeLimit {
    uint32_t beyondFileSize;
    uint32_t fromLoadSeconds;
    int days;
};

// Strictest first, because the first row that matches decides. A file of 600 MiB that took 12
// seconds to load misses the first row and meets the second by its load time, so it gets 15 days.
constexpr AgeLimit kAgeLimits[] = {
    {1024 * kMebibyte, 16, 5},
    {768 * kMebibyte, 11, 15},
    {512 * kMebibyte, 6, 25},
};

constexpr std::chrono::seconds kUnnamedLifespan = std::chrono::minutes(5);
/// A file with a smaller share of live entries is compacted.
constexpr double kLeastLiveShare = 0.8;

constexpr RscType kEncipherableTypes[] = {RscType::kMusic, RscType::kSound, RscType::kIcon, RscType::kBmp,
                                          RscType::kPng,   RscType::kJpeg,  RscType::kGif};

bool IsDueForPurge(const CacheEntry& entry, std::chrono::seconds now, std::chrono::days lifespan, bool purgeUnnamed) {
    if (entry.flags.Has({CacheEntryFlag::kPinned, CacheEntryFlag::kReceiving})) return false;
    const std::chrono::seconds age = now - std::chrono::seconds(entry.time);
    // Both comparisons are strict: with a lifespan of 0, an entry stamped this very second stays.
    // An unnamed entry six minutes old goes if `purgeUnnamed` is set, however long the lifespan.
    return age > lifespan || (purgeUnnamed && entry.name.empty() && age > kUnnamedLifespan);
}

/// The line tells which step failed.
void ReportCompactionFailure(const char* cacheName, std::source_location place = std::source_location::current()) {
    // `place` is the caller's position, since a default argument is evaluated where the call
    // stands.
    InternalBugPrinter("%s:%u: exception compacting cache %s\n", SourceUnitName(place.file_name()), place.line(),
                       cacheName);
}

// In modes other than the two tested here nothing counts as held, and every entry is copied.
bool IsAlreadyHeld(const Cache& cache, const CacheEntry& entry, Cache::CopyMode mode) {
    if (mode == Cache::CopyMode::kSkipKnownCrc) return cache.FindByCrc(entry.crc) != nullptr;
    if (mode != Cache::CopyMode::kSkipKnownNameAndCrc) return false;
    const CacheEntry* namesake = cache.FindByName(entry.name);
    return namesake && namesake->crc == entry.crc;
}

// Adds each file it visits under its bare file name, so the folders on the way leave no trace in
// the entry's name.
class CacheImportWalkFileTree : public WalkFileTree {
public:
    explicit CacheImportWalkFileTree(Cache& cache) : cache(cache) {}

    bool allAdded = true;

private:
    void VisitFile(const std::string& path) override {
        const std::optional<FileInfo> info = FileStat(path);
        // `&=` evaluates its right side even after a failure, so one bad file does not keep the
        // later ones out. A file without file information is not added and counts as failed.
        allAdded &= info && cache.AddFileByName(path, GetFileName(path), GetRscTypeByExt(path),
                                                static_cast<int32_t>(info->modTime), info->Size32());
    }

    Cache& cache;
};

}  // namespace

// Only ever shortens a positive `days`; 0 means that the file is beyond a hard limit.
int LimitPurgeAge(int days, uint32_t fileSize, uint32_t entryCount, uint32_t loadSeconds) {
    if (fileSize > kMaxFileSize || entryCount > kMaxEntryCount) return 0;
    for (const AgeLimit& limit : kAgeLimits) {
        if (fileSize > limit.beyondFileSize || loadSeconds >= limit.fromLoadSeconds) return std::min(days, limit.days);
    }
    return days;
}

uint32_t Cache::PurgeOlderThan(int days, bool purgeUnnamed) {
    if (!Stream()) return 0;
    // A refused lock ends the purge quietly, as purging a private copy would not make the shared
    // file any smaller.
    const CacheStore::Writing writing(store, /*fallBack=*/false);
    if (!writing) return 0;

    const uint32_t fileSize = FileSize(Stream());
    const std::chrono::days lifespan(LimitPurgeAge(days, fileSize, GetEntryCount(), loadSeconds));
    const std::chrono::seconds now(TimeLib::Now().seconds);
    uint32_t removed = 0;
    uint64_t liveBytes = 0;
    for (CacheEntry* entry : Entries()) {
        if (IsDueForPurge(*entry, now, lifespan, purgeUnnamed)) {
            RemoveEntry(*entry);
            ++removed;
        } else {
            liveBytes += entry->Length();
        }
    }
    FreeDeadBlocks();
    // `fileSize` dates from before the removals, so the space they freed counts as dead. With 79
    // MiB live in a file of 100 the file is compacted, with 85 it is not.
    if (liveBytes < kLeastLiveShare * fileSize) Compact();
    return removed;
}

uint32_t Cache::ShrinkTo(uint64_t fileBound, uint64_t keptBytes, const std::function<bool(const CacheEntry&)>& spared,
                         Moves moves) {
    // `fileBound` decides whether to shrink at all, `keptBytes` how far. With bounds of 100 and
    // 60, a file of 110 holding three entries of 30 loses only the oldest, which brings the live
    // bytes from 90 to 60.
    if (!Stream() || FileSize(Stream()) <= fileBound) return 0;
    const CacheStore::Writing writing(store, /*fallBack=*/false);
    if (!writing) return 0;

    std::vector<CacheEntry*> entries = Entries();
    uint64_t liveBytes = 0;
    for (const CacheEntry* entry : entries) liveBytes += entry->Length();
    const auto arriving = [](const CacheEntry* entry) {
        return entry->flags.Has({CacheEntryFlag::kReceiving, CacheEntryFlag::kInProgress});
    };
    // Still true after the loop below, which removes no arriving entry.
    const bool anyArriving = std::ranges::any_of(entries, arriving);
    std::ranges::stable_sort(entries, {}, &CacheEntry::time);
    uint32_t removed = 0;
    for (CacheEntry* entry : entries) {
        if (liveBytes <= keptBytes) break;
        // Entries passed over here still count as live, so the total can end above `keptBytes`.
        if (entry->flags.Has(CacheEntryFlag::kPinned) || arriving(entry) || spared(*entry)) continue;
        liveBytes -= entry->Length();
        RemoveEntry(*entry);
        ++removed;
    }
    FreeDeadBlocks();
    if (moves == Moves::kAllowed && !anyArriving) Compact();
    return removed;
}

void Cache::FreeDeadBlocks() {
    // A position that `Free` refuses stays in the list for the next call.
    std::erase_if(deadBlocks, [this](BlockPosition position) { return store.blocks.Free(position); });
}

bool Cache::Compact() {
    // Without a name the stream is not locked against other processes, and an open block has no
    // settled place in the layout yet.
    if (!Stream() || Name().empty() || store.blocks.OpenBlock() != kNoBlock) return false;
    const CacheStore::Writing writing(store, /*fallBack=*/false);
    if (!writing) return false;

    // Must precede the plan, which fails on a used block that has no entry.
    FreeDeadBlocks();
    const std::optional<std::vector<CacheEntry*>> entries = PlanCompaction();
    if (!entries) return false;
    const bool moved = MoveEntriesForward(*entries);
    // `LoadBlocks` comes first so that it runs even after a failed move: the entries were moved
    // through a separate layout, and `store.blocks` no longer matches the file.
    return store.LoadBlocks() && moved;
}

/// The entries in file order, provided that they account for every block of the file as it is now. A compaction that
/// stopped halfway would break the chain of blocks, so all that can be checked is checked before the first move.
std::optional<std::vector<CacheEntry*>> Cache::PlanCompaction() {
    if (!store.LoadBlocks()) {
        ReportCompactionFailure(DisplayName());
        return std::nullopt;
    }
    std::vector<CacheEntry*> entries;
    BlockPosition position = kNoBlock;
    while (const std::optional<FMemBlock> block = store.blocks.NextUsedBlock(position)) {
        position = block->position;
        CacheEntry* const entry = index.FindByBlock(position);
        // An entry longer than its block would have the move copy bytes of whatever follows it.
        if (!entry || entry->Length() > block->size) {
            ReportCompactionFailure(DisplayName());
            return std::nullopt;
        }
        entries.push_back(entry);
    }
    return entries;
}

// Packs the entries from the start of the stream by allocating them anew in a layout that begins
// empty. They must come in file order, so that each goes into space already given up and not over
// an entry still to be moved.
bool Cache::MoveEntriesForward(std::span<CacheEntry* const> entries) {
    FileMemory layout;
    layout.AttachEmpty(Stream());
    layout.SetExclusive(true);
    // Stays 0 when there are no entries, which empties the file.
    uint32_t end = 0;
    for (CacheEntry* entry : entries) {
        const auto length = static_cast<uint32_t>(entry->Length());
        const BlockPosition from = entry->blockPosition;
        const BlockPosition to = layout.Allocate(length);
        // Entries ahead of the first gap get the place they already have and are not copied.
        if (to == kNoBlock || (to != from && !CopyFileData(Stream(), Stream(), to, from, length))) {
            ReportCompactionFailure(DisplayName());
            return false;
        }
        CacheEntry moved = *entry;
        moved.blockPosition = to;
        // Done after each move, so that a later failure leaves the index right for the entries
        // moved so far. `entry` stays valid, as `Update` keeps its address.
        index.Update(*entry, std::move(moved));
        end = to + length;
    }
    if (TruncateFile(Stream(), end)) return true;
    ReportCompactionFailure(DisplayName());
    return false;
}

bool Cache::CopyFrom(Cache& source, bool encipher, CopyMode mode) {
    std::optional<CacheStore::Writing> writing;
    bool allCopied = true;
    for (const CacheEntry* original : source.Entries()) {
        if (IsAlreadyHeld(*this, *original, mode)) continue;
        // The right to write is taken at the first entry that needs copying, so a cache that
        // already holds everything is not locked. It then lasts for the rest of the loop.
        if (!writing && !writing.emplace(store)) return false;
        // A failed entry does not stop the others. Enciphering takes both the caller's wish and
        // this cache's own flag.
        allCopied &= CopyEntry(source, *original, encipher && store.flags.Has(CacheFlag::kEncipher));
    }
    return allCopied;
}

bool Cache::CopyEntry(Cache& source, const CacheEntry& original, bool encipher) {
    encipher = encipher && std::ranges::count(kEncipherableTypes, original.type) > 0;
    const RscType type = encipher ? EncipheredRscType(original.type) : original.type;
    // The copy keeps the CRC of the plain data even when enciphered, so it is found as the same
    // resource.
    CacheEntry* const copy = AddEntry(original.name, type, original.size, original.crc);
    if (!copy) return false;

    // One cipher, started from the CRC, serves all chunks of the entry.
    StreamCipher cipher(original.crc);
    const auto copyChunk = [&](uint32_t offset, std::span<uint8_t> chunk) {
        if (!source.ReadEntry(original, chunk, offset)) {
            InternalBugPrinter("Failed to read '%s' from %s\n", original.name.c_str(), source.DisplayName());
            // Takes away the partly filled copy, which would otherwise stand for a whole resource.
            RemoveEntry(*copy);
            return false;
        }
        if (encipher) cipher.Decrypt(chunk);
        return WriteEntryData(*copy, chunk, offset);
    };
    // An empty resource still gets one write, of no bytes at offset 0.
    const bool copied = original.size == 0 ? copyChunk(0, {}) : ForEachChunk(original.size, copyChunk);
    return copied && CheckCrcConflicts(*copy);
}

bool Cache::ImportFolder(std::string_view folder) {
    CacheImportWalkFileTree importer(*this);
    importer.Walk(folder);
    // False if any file failed, though the others have been added.
    return importer.allAdded;
}

}  // namespace orvak
