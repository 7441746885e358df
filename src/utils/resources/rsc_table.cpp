#include "utils/resources/rsc_table.h"

#include <string>
#include <utility>

#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/path_lookup.h"
#include "utils/files/paths.h"

namespace orvak {
namespace {

/// Fills the slot whose id would be `kNoRscId`.
constexpr CacheFile kPlaceholder{0xFFFFFFFF, RscType::kNone};

constexpr CacheFlags kWorldCacheFlags = CacheFlag::kCopyWhenLocked;

std::string BesideWorld(std::string_view worldPath, std::string_view extension) {
    return ExtReplace(worldPath, ".qxb", extension);
}

/// A world without resources loses nothing if its cache starts empty, and needs no files if it keeps nothing either.
CacheFlags MainCacheFlags(bool hasResources, int lifespanDays) {
    if (hasResources) return kWorldCacheFlags;
    CacheFlags flags = kWorldCacheFlags | CacheFlags{CacheFlag::kWipeWhenCorrupt, CacheFlag::kStartEmptyWhenLocked};
    flags.Set(CacheFlag::kNoFile, lifespanDays < 1);
    return flags;
}

/// A file is found in any letter case, but the world's resources are given the name that the world gives them, as
/// other programs may look for that name alone. Where the name cannot change, the file is used as it is.
void SpellAsTheWorldDoes(const std::string& path) {
    const std::string onDisk = FindFileIgnoreCase(path);
    if (!onDisk.empty() && GetFileName(onDisk) != GetFileName(path)) (void)RenameFile(onDisk, path);
}

void ReportMainTableFull() {
    static bool reported = false;
    if (!std::exchange(reported, true))
        InternalBugPrinter("Maximum number of %s exceeded (%u)!\n", "rsc entries", kNoRscId);
}

}  // namespace

uint32_t RscTable::Table::Add(const CacheFile& record) {
    const auto slot = static_cast<uint32_t>(records.size());
    records.push_back(record);
    if (record != kPlaceholder) slotByCrc.emplace(record.crc, slot);
    return slot;
}

std::optional<uint32_t> RscTable::Table::Find(uint32_t crc) const {
    const auto found = slotByCrc.find(crc);
    return found == slotByCrc.end() ? std::nullopt : std::optional(found->second);
}

const CacheFile* RscTable::Table::At(uint32_t slot) const {
    return slot < records.size() && records[slot] != kPlaceholder ? &records[slot] : nullptr;
}

RscLoadResult RscTable::Load(std::span<const CacheFile> records, std::string_view worldPath, int cacheLifespanDays) {
    const CacheFlags mainFlags = MainCacheFlags(!records.empty(), cacheLifespanDays);
    if (!mainCache.IsOpen()) {
        const std::string path = BesideWorld(worldPath, ".rsc");
        if (!mainFlags.Has(CacheFlag::kNoFile)) SpellAsTheWorldDoes(path);
        mainCache.Open(path, mainFlags);
    }

    Table loaded;
    for (const CacheFile& record : records) loaded.Add(record);
    mainTable = std::move(loaded);

    RscLoadResult result{.missingCount = PinMainResources()};
    if (result.missingCount > 0) {
        result.allMissing = result.missingCount == MainCount();
        InternalBugPrinter("Missing or invalid %s file (%u/%u resource files found)\n",
                           std::string(GetFileName(BesideWorld(worldPath, ".rsc"))).c_str(),
                           MainCount() - result.missingCount, MainCount());
    }

    hasDynamic = true;
    result.dynamicCacheOpened = !dynamicCache.IsOpen();
    if (result.dynamicCacheOpened) OpenDynamicCache(worldPath, mainFlags.Has(CacheFlag::kNoFile), cacheLifespanDays);
    if (!flashCache.IsOpen()) {
        flashCache.Open(BesideWorld(worldPath, ".flash.rsc"), kWorldCacheFlags);
        flashCache.MakeTemporary();
    }
    return result;
}

/// Gives the number that are missing.
uint32_t RscTable::PinMainResources() {
    uint32_t missing = 0;
    mainCache.SetBatchMode();
    for (const CacheFile& record : mainTable.records) {
        // Its own answer would also be false for sound data whose time could not be written back.
        mainCache.TouchByCrc(record.crc, /*pin=*/true);
        if (!HasMainData(record.crc)) ++missing;
    }
    mainCache.EndBatch();
    return missing;
}

bool RscTable::HasMainData(uint32_t crc) const {
    const CacheEntry* entry = mainCache.FindByCrc(crc);
    return entry && !entry->flags.Has(CacheEntryFlag::kCorrupt);
}

void RscTable::OpenDynamicCache(std::string_view worldPath, bool withoutFile, int lifespanDays) {
    const std::string path = withoutFile ? "" : BesideWorld(worldPath, ".dyn.rsc");
    dynamicCache.Open(path, kWorldCacheFlags);
    if (dynamicCache.MetCorruptData()) {
        // Opening it anew closes it first, which deletes a temporary file.
        dynamicCache.MakeTemporary();
        dynamicCache.Open(path, kWorldCacheFlags);
    }
    if (lifespanDays == 0 || dynamicCache.MetCorruptData()) {
        dynamicCache.MakeTemporary();
    } else {
        dynamicCache.PurgeOlderThan(lifespanDays, /*purgeUnnamed=*/true);
    }
}

RscId RscTable::GetId(const CacheFile& record) {
    const RscId id = FindId(record.crc);
    return id != kNoRscId ? id : AddId(record);
}

RscId RscTable::AddId(const CacheFile& record) {
    if (hasDynamic) return AddDynamicId(record);
    if (MainCount() < kNoRscId) return mainTable.Add(record);
    ReportMainTableFull();
    return kNoRscId;
}

RscId RscTable::AddDynamicId(const CacheFile& record) {
    if (GetCount() == kNoRscId) dynamicTable.Add(kPlaceholder);
    return MainCount() + dynamicTable.Add(record);
}

RscId RscTable::AddFile(std::string_view name, std::FILE* source) {
    const RscType type = GetRscTypeByExt(name);
    const std::optional<uint32_t> crc = WritableCache().AddFile(source, name, type);
    return crc ? GetId(CacheFile{*crc, type}) : kNoRscId;
}

RscId RscTable::AddBytes(std::string_view name, ByteView bytes) {
    const RscType type = GetRscTypeByExt(name);
    const std::optional<uint32_t> crc = WritableCache().AddBytes(bytes, name, type);
    return crc ? GetId(CacheFile{*crc, type}) : kNoRscId;
}

RscId RscTable::FindId(uint32_t crc) const {
    if (const std::optional<uint32_t> slot = mainTable.Find(crc)) return *slot;
    const std::optional<uint32_t> slot = dynamicTable.Find(crc);
    return slot ? MainCount() + *slot : kNoRscId;
}

RscTable::IdAndCache RscTable::FindIdAndCache(uint32_t crc) {
    return {FindId(crc), mainTable.Find(crc) ? &mainCache : &WritableCache()};
}

RscId RscTable::FindIdByName(std::string_view name) const {
    const CacheEntry* entry = mainCache.FindByName(name);
    if (!entry) entry = dynamicCache.FindByName(name);
    return entry ? FindId(entry->crc) : kNoRscId;
}

const CacheFile* RscTable::GetFile(RscId id) const {
    return IsDynamic(id) ? dynamicTable.At(id - MainCount()) : mainTable.At(id);
}

InCache<const CacheFile> RscTable::GetFileAndCache(RscId id) {
    return {GetFile(id), IsDynamic(id) ? &dynamicCache : &mainCache};
}

InCache<CacheEntry> RscTable::GetEntryAndCache(RscId id) {
    const auto [record, cache] = GetFileAndCache(id);
    if (!record) return {};
    CacheEntry* const entry = cache->FindByCrc(record->crc);
    if (entry && !entry->flags.Has(CacheEntryFlag::kCorrupt)) return {entry, cache};
    // The data of a missing main resource may have come back since as a dynamic one.
    CacheEntry* const replacement = dynamicCache.FindByCrc(record->crc);
    return {replacement, replacement ? &dynamicCache : cache};
}

InCache<CacheEntry> RscTable::FindEntryByCrc(uint32_t crc) {
    for (Cache* cache : {&mainCache, &dynamicCache}) {
        if (CacheEntry* entry = cache->FindByCrc(crc)) return {entry, cache};
    }
    return {};
}

std::optional<std::vector<uint8_t>> RscTable::ReadContents(RscId id) {
    const auto [entry, cache] = GetEntryAndCache(id);
    return entry ? cache->ReadContents(*entry) : std::nullopt;
}

}  // namespace orvak
