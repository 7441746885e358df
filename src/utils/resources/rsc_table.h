#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/resources/cache.h"
#include "utils/resources/cache_file.h"

namespace orvak {

/// Something found in an `RscTable`, with the cache that goes with it. Tests false when nothing was found.
template <typename Item>
struct InCache {
    Item* item = nullptr;
    Cache* cache = nullptr;

    explicit operator bool() const { return item != nullptr; }
    Item* operator->() const { return item; }
};

/// What `RscTable::Load` leaves for the world to act on.
struct RscLoadResult {
    uint32_t missingCount = 0;
    bool allMissing = false;          ///< The world has resources, and none of them was found.
    bool dynamicCacheOpened = false;  ///< Dynamic ids from before this load no longer hold.
};

/// A world's resource ids, and the caches beside its file that hold the data.
///
/// The compiler fills the main table (".rsc"), whose ids the world file fixes. `Load` reads those back, and from then
/// on new resources go to the dynamic table (".dyn.rsc") and take the ids that follow. Functions that give an id give
/// `kNoRscId` on failure; no resource ever has that id. Pointers to records are good until the next id is added.
class RscTable {
public:
    struct IdAndCache {
        RscId id;
        Cache* cache;  ///< For an unknown CRC, the cache that new resources go to.
    };

    void OpenMain(std::string_view fileName, CacheFlags flags = {}) { mainCache.Open(fileName, flags); }

    /// Takes the list of a world file (see `ReadResourceList`), pins its resources and opens the three caches. A
    /// resource that is missing is reported, and keeps its id without data. The lifespan is that of the dynamic cache:
    /// 0 deletes it on closing.
    RscLoadResult Load(std::span<const CacheFile> records, std::string_view worldPath, int cacheLifespanDays);
    /// The main table, as a world file's list.
    void Write(ByteWriter& writer, bool largeIds) const { WriteResourceList(writer, MainRecords(), largeIds); }
    std::span<const CacheFile> MainRecords() const { return mainTable.records; }

    Cache& MainCache() { return mainCache; }
    Cache& DynamicCache() { return dynamicCache; }
    /// Of files made for browsers (".flash.rsc"); deleted on closing.
    Cache& FlashCache() { return flashCache; }
    /// Where new resources go: the dynamic cache once a world is loaded.
    Cache& WritableCache() { return hasDynamic ? dynamicCache : mainCache; }

    uint32_t GetCount() const { return MainCount() + static_cast<uint32_t>(dynamicTable.records.size()); }
    /// Also the first dynamic id.
    uint32_t MainCount() const { return static_cast<uint32_t>(mainTable.records.size()); }

    /// The id of the record with this CRC, added if need be.
    RscId GetId(const CacheFile& record);
    RscId GetId(const CacheEntry& entry) { return GetId(CacheFile{entry.crc, entry.type}); }
    RscId AddId(const CacheFile& record);
    /// Stores the contents under `name`, whose extension gives the type.
    RscId AddFile(std::string_view name, std::FILE* source);
    RscId AddBytes(std::string_view name, ByteView bytes);

    RscId FindId(uint32_t crc) const;
    IdAndCache FindIdAndCache(uint32_t crc);
    RscId FindIdByName(std::string_view name) const;

    const CacheFile* GetFile(RscId id) const;
    const CacheFile* GetDynamicFile(uint32_t slot) const { return dynamicTable.At(slot); }
    InCache<const CacheFile> GetFileAndCache(RscId id);

    CacheEntry* GetEntry(RscId id) { return GetEntryAndCache(id).item; }
    InCache<CacheEntry> GetEntryAndCache(RscId id);
    InCache<CacheEntry> FindEntryByCrc(uint32_t crc);
    /// All of a resource's plain data.
    std::optional<std::vector<uint8_t>> ReadContents(RscId id);

private:
    struct Table {
        uint32_t Add(const CacheFile& record);
        std::optional<uint32_t> Find(uint32_t crc) const;
        const CacheFile* At(uint32_t slot) const;

        std::vector<CacheFile> records;
        std::unordered_map<uint32_t, uint32_t> slotByCrc;
    };

    uint32_t PinMainResources();
    bool HasMainData(uint32_t crc) const;
    void OpenDynamicCache(std::string_view worldPath, bool withoutFile, int lifespanDays);
    RscId AddDynamicId(const CacheFile& record);
    bool IsDynamic(RscId id) const { return hasDynamic && id >= MainCount(); }

    Cache mainCache;
    Cache dynamicCache;
    Cache flashCache;
    Table mainTable;
    Table dynamicTable;
    bool hasDynamic = false;
};

}  // namespace orvak
