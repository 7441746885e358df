#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/bytes/byte_reader.h"
#include "utils/containers/flags.h"
#include "utils/resources/cache_entry.h"
#include "utils/resources/cache_index.h"
#include "utils/resources/cache_store.h"

namespace orvak {

/// A CRC in the form that the header of an enciphered entry holds.
std::array<uint8_t, 4> EncodeExportCrc(uint32_t crc);

/// The age in days beyond which a purge drops entries: `days`, or less for a cache that is big or slow to load.
int LimitPurgeAge(int days, uint32_t fileSize, uint32_t entryCount, uint32_t loadSeconds);

/// A file of resources (".rsc"), found by CRC or by name. Several processes may have it open; see `CacheFlag`.
///
/// A pointer to an entry is good until that entry is dropped, which a failed verification, a purge or a close may do:
/// across such calls keep the CRC instead. Data goes in and out in stored form, that is enciphered where the entry is;
/// only `ReadContents` deciphers. Failures are reported as bugs as well as returned. One thread at a time.
class Cache {
public:
    /// Which entries `CopyFrom` leaves out.
    enum class CopyMode { kAll = 0, kSkipKnownCrc = 1, kSkipKnownNameAndCrc = 2 };

    static constexpr int kDefaultPurgeDays = 30;
    /// For `AddFileByName`: only look the name up.
    static constexpr int32_t kLookUpOnly = -1;

    Cache() = default;
    ~Cache() { Close(); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    /// A missing file gives an empty cache, and is created by the first write.
    void Open(std::string_view fileName, CacheFlags flags = {});
    /// The cache owns the stream unless `kCallersStream` is given.
    void OpenStream(std::FILE* stream, CacheFlags flags);
    void OpenRegion(std::FILE* stream, uint32_t length, uint32_t start, CacheFlags flags);
    /// Rebuilds the index from the file.
    void Load();
    void Close();
    /// Makes a cache that is to be opened again as a new one: no name, stream, flags or load time. What it owns is
    /// closed, since nothing else would close it; a caller's stream is left open.
    void Reset() { Close(); }

    bool IsOpen() const { return store.IsBound(); }
    /// The full path; empty for a cache without one.
    const std::string& Name() const { return store.Name(); }
    /// For messages: the path, or "temporary cache".
    const char* DisplayName() const { return store.DisplayName(); }
    CacheFlags GetFlags() const { return store.flags; }
    bool MetCorruptData() const { return store.flags.Has(CacheFlag::kCorrupt); }
    /// Has the file deleted when the cache is closed.
    void MakeTemporary() { store.temporary = true; }
    /// Null while there is no file. A write may replace it with that of a private copy, so do not keep it.
    std::FILE* Stream() const { return store.Stream(); }

    /// Keeps the exclusive lock from the next write until `EndBatch`, which makes a long series much faster.
    void SetBatchMode() { store.flags.Set(CacheFlag::kBatch); }
    /// Batch mode with the exclusive lock taken now, quietly: false where another process has the file open, which no
    /// private copy mends for a writer whose file others are to read. A file that does not exist yet, or may not be
    /// changed, is left to the writes, which report what they meet.
    [[nodiscard]] bool BeginBatch();
    void EndBatch() { store.EndBatch(); }

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(index.Count()); }
    /// Ordered by CRC.
    std::vector<CacheEntry*> Entries() const { return index.All(); }
    CacheEntry* FindByCrc(uint32_t crc) const { return index.FindByCrc(crc); }
    CacheEntry* FindByName(std::string_view name) const { return index.FindByName(name); }

    bool IsEnciphered(const CacheEntry& entry) const;
    /// Fills `bytes` from `offset` within the entry's data.
    [[nodiscard]] bool ReadEntry(const CacheEntry& entry, std::span<uint8_t> bytes, uint32_t offset = 0);
    /// All of the plain data.
    std::optional<std::vector<uint8_t>> ReadContents(const CacheEntry& entry);
    /// Writes the data from `offset` on to `output`.
    [[nodiscard]] bool DumpEntry(const CacheEntry& entry, std::FILE* output, uint32_t offset = 0);

    /// These give the CRC. Contents that the cache already holds are not added again.
    [[nodiscard]] std::optional<uint32_t> AddFile(std::FILE* source, std::string_view name, RscType type);
    [[nodiscard]] std::optional<uint32_t> AddBytes(ByteView bytes, std::string_view name, RscType type);
    /// Adds the entry of that name from a file, or rewrites it when the file's time or size is not the recorded one.
    [[nodiscard]] std::optional<uint32_t> AddFileByName(std::string_view path, std::string_view name, RscType type,
                                                        int32_t sourceTime, uint32_t size);

    /// For data of known size and CRC that arrives in pieces: reserves the entry. Null on failure.
    [[nodiscard]] CacheEntry* AddEntry(std::string_view name, RscType type, uint32_t size, uint32_t crc,
                                       Flags<CacheEntryFlag> flags = {});
    /// The piece that reaches the entry's end completes it. After a failure the entry is gone.
    [[nodiscard]] bool WriteEntryData(CacheEntry& entry, ByteView bytes, uint32_t offset);
    /// For data written straight to `Stream()`: ends the receiving and verifies, as `VerifyEntry` does.
    [[nodiscard]] bool CompleteEntry(CacheEntry& entry);

    /// For data of unknown size, which the caller then appends to `Stream()`. Until `EndEntry` or `RemoveEntry` the
    /// file cannot grow in any other way. Null on failure.
    [[nodiscard]] CacheEntry* BeginEntry(std::string_view name, RscType type);
    /// Gives the CRC to find the data by; `entry` itself is gone if it proved a duplicate or could not be finished.
    [[nodiscard]] std::optional<uint32_t> EndEntry(CacheEntry& entry);

    /// Drops an entry and frees its space. False when the file could not be changed; the entry is gone all the same.
    bool RemoveEntry(CacheEntry& entry);
    void DeleteEntry(CacheEntry& entry) { RemoveEntry(entry); }

    /// Checks the data against the CRC. A damaged entry is dropped or, when pinned, marked corrupt.
    [[nodiscard]] bool VerifyEntry(CacheEntry& entry);
    /// Marks a resource as in use, verifying it if that was last done two days ago. Whether it is there and sound.
    bool TouchByCrc(uint32_t crc, bool pin);
    /// False when another entry has the same CRC but other bytes.
    [[nodiscard]] bool CheckCrcConflicts(const CacheEntry& entry);

    /// Drops unpinned entries older than `days` (fewer when the cache is big or slow), and with `purgeUnnamed` nameless
    /// ones older than five minutes. Compacts a file that is mostly free. Gives the number dropped.
    uint32_t PurgeOlderThan(int days, bool purgeUnnamed);
    uint32_t Purge(bool purgeUnnamed) { return PurgeOlderThan(kDefaultPurgeDays, purgeUnnamed); }
    /// Whether `ShrinkTo` may move entries: not while something reads an entry in place, as an archive opened over
    /// a region of the file does.
    enum class Moves : bool { kAllowed, kNone };
    /// For a file larger than `fileBound`: drops the oldest entries that are not pinned, still arriving, or `spared`,
    /// until those left hold at most `keptBytes`, and compacts the file where moves are allowed and no entry is
    /// arriving, whose transfer a move would break; without that the space freed is used again. Entries that are
    /// spared may leave the file larger. Gives the number dropped.
    uint32_t ShrinkTo(uint64_t fileBound, uint64_t keptBytes, const std::function<bool(const CacheEntry&)>& spared,
                      Moves moves = Moves::kAllowed);
    /// Moves every entry to the front of the file and cuts off the rest.
    bool Compact();
    /// With `encipher`, a cache that allows it stores pictures and sounds enciphered. An entry that fails does not stop
    /// the others, but makes the result false.
    [[nodiscard]] bool CopyFrom(Cache& source, bool encipher, CopyMode mode);
    /// Adds every file below the folder under its own name. False when any could not be added.
    bool ImportFolder(std::string_view folder);

private:
    /// Fills the bytes that lie at an offset within an entry's data.
    using DataSource = std::function<bool(uint32_t offset, std::span<uint8_t> bytes)>;

    void ForgetEntries();
    void IndexNewBlocks();
    std::optional<CacheEntry> ReadEntryHeader(const FMemBlock& block);
    bool WriteEntryHeader(const CacheEntry& entry);
    CacheEntry* WriteEntry(CacheEntry entry, const DataSource& source);
    bool StoreData(CacheEntry& entry, const DataSource& source);
    std::optional<uint32_t> AddUnlessKnown(CacheEntry entry, const DataSource& source);
    bool StampNow(CacheEntry& entry, bool fallBack);
    std::optional<uint32_t> ComputeCrc(const CacheEntry& entry, bool decipher);
    bool HaveSameData(const CacheEntry& a, const CacheEntry& b);
    bool Touch(CacheEntry& entry, bool pin);

    void FreeDeadBlocks();
    std::optional<std::vector<CacheEntry*>> PlanCompaction();
    bool MoveEntriesForward(std::span<CacheEntry* const> entries);
    bool CopyEntry(Cache& source, const CacheEntry& original, bool encipher);

    CacheStore store;
    CacheIndex index;
    std::vector<BlockPosition> deadBlocks;  ///< Used blocks without an entry, to be freed before compacting.
    uint32_t loadSeconds = 0;
};

}  // namespace orvak
