// Adding, verifying and removing the entries of a cache.

#include <algorithm>
#include <limits>

#include "utils/bytes/checksums.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"
#include "utils/resources/cache.h"
#include "utils/scheduling/time_lib.h"

namespace orvak {
namespace {

/// An entry that was written or verified more recently is trusted without being read.
constexpr std::chrono::seconds kTrustedAge = std::chrono::days(2);

// Lengths are held against this limit before they are narrowed to the 32 bits of a block size.
constexpr uint64_t kMaxEntryLength = std::numeric_limits<uint32_t>::max();

uint32_t NowInSeconds() {
    return static_cast<uint32_t>(TimeLib::Now().seconds);
}

/// A name ends at its first NUL on file, so it must in memory too.
std::string StoredName(std::string_view name) {
    // Without a NUL, find gives npos and substr keeps the whole name. A name of 'a', NUL, 'b'
    // becomes just "a", which is also what AddFileByName then looks up.
    return std::string(name.substr(0, name.find('\0')));
}

// Holds only the pointer, so the stream has to stay open until the entry is written.
auto ReaderOf(std::FILE* source) {
    return [source](uint32_t offset, std::span<uint8_t> bytes) { return ReadAt(source, offset, bytes); };
}

}  // namespace

// Reads the file once for its CRC and, only if no entry has that CRC, a second time to store it.
// For known content the given name and type are dropped.
std::optional<uint32_t> Cache::AddFile(std::FILE* source, std::string_view name, RscType type) {
    if (!source) return std::nullopt;
    const uint32_t size = FileSize(source);
    return AddUnlessKnown({.type = type, .crc = Crc32File(kCrc32Start, source), .size = size, .name = StoredName(name)},
                          ReaderOf(source));
}

std::optional<uint32_t> Cache::AddBytes(ByteView bytes, std::string_view name, RscType type) {
    if (bytes.size() > kMaxEntryLength) return std::nullopt;
    const auto size = static_cast<uint32_t>(bytes.size());
    return AddUnlessKnown(
        {.type = type, .crc = Crc32Update(kCrc32Start, bytes), .size = size, .name = StoredName(name)},
        [bytes](uint32_t offset, std::span<uint8_t> chunk) {
            // The copy keeps the caller's bytes intact, since StoreData may encipher the chunk in
            // place.
            std::ranges::copy(bytes.subspan(offset, chunk.size()), chunk.begin());
            return true;
        });
}

std::optional<uint32_t> Cache::AddUnlessKnown(CacheEntry entry, const DataSource& source) {
    const CacheEntry* stored = FindByCrc(entry.crc);
    if (!stored) stored = WriteEntry(std::move(entry), source);
    // Gives the CRC of the entry as it is stored, because StoreData sets it anew while writing.
    return stored ? std::optional(stored->crc) : std::nullopt;
}

std::optional<uint32_t> Cache::AddFileByName(std::string_view path, std::string_view name, RscType type,
                                             int32_t sourceTime, uint32_t size) {
    CacheEntry entry{
        .type = type, .sourceTime = static_cast<uint32_t>(sourceTime), .size = size, .name = StoredName(name)};
    CacheEntry* const old = FindByName(entry.name);
    // A negative time means that there is no file to read, so only an entry already held can
    // answer. Time 0 with size 0 also settles for such an entry, but without one the file is still
    // opened.
    const bool describesNoFile = sourceTime < 0 || (sourceTime == 0 && size == 0);
    if (old && (describesNoFile || (old->sourceTime == entry.sourceTime && old->size == size))) return old->crc;
    if (sourceTime < 0) return std::nullopt;

    const UniqueFile source = OpenFile(path, "rb");
    if (!source) return std::nullopt;
    // Begun before the old entry is removed, so that the entry survives when the file cannot be
    // opened or writing cannot begin.
    const CacheStore::Writing writing(store);
    if (!writing) return std::nullopt;
    if (old) {
        // A replaced entry passes on its pin and no other flag. This has to be read before
        // RemoveEntry, which ends the old entry.
        entry.flags = old->flags & CacheEntryFlag::kPinned;
        RemoveEntry(*old);
    }
    const CacheEntry* const added = WriteEntry(std::move(entry), ReaderOf(source.get()));
    // The CRC is known only once the data is written, so conflicts are looked for here and not
    // beforehand, as AddUnlessKnown does.
    return added && CheckCrcConflicts(*added) ? std::optional(added->crc) : std::nullopt;
}

// With no source, WriteEntry reserves the block and writes the header only. The given CRC stands,
// and WriteEntryData later checks the data against it.
CacheEntry* Cache::AddEntry(std::string_view name, RscType type, uint32_t size, uint32_t crc,
                            Flags<CacheEntryFlag> flags) {
    return WriteEntry({.type = type, .crc = crc, .size = size, .name = StoredName(name), .flags = flags}, nullptr);
}

/// Gives a new entry its block, its header and, when there is a source, its data.
CacheEntry* Cache::WriteEntry(CacheEntry entry, const DataSource& source) {
    const CacheStore::Writing writing(store);
    // Must come before the cast below, which would turn a length of 4294967296 into 0.
    if (!writing || entry.Length() > kMaxEntryLength) return nullptr;
    entry.blockPosition = store.blocks.Allocate(static_cast<uint32_t>(entry.Length()));
    if (entry.blockPosition == kNoBlock) return nullptr;

    // The header comes last, so that it never vouches for data that is not there.
    if ((!source || StoreData(entry, source)) && WriteEntryHeader(entry)) return &index.Add(std::move(entry));
    // The entry has not reached the index yet, so giving back its block undoes everything.
    store.blocks.Free(entry.blockPosition);
    return nullptr;
}

/// Sets the entry's CRC and time by what was really written.
bool Cache::StoreData(CacheEntry& entry, const DataSource& source) {
    StreamCipher cipher(entry.crc);
    uint32_t crc = kCrc32Start;
    const bool stored = ForEachChunk(entry.size, [&](uint32_t offset, std::span<uint8_t> chunk) {
        if (!source(offset, chunk)) {
            InternalBugPrinter("Error reading cache data for %s (%u/%u)\n", entry.name.c_str(), offset, entry.size);
            return false;
        }
        if (!WriteAt(Stream(), entry.DataPosition() + offset, chunk)) {
            InternalBugPrinter("Error writing cache data to %s.\n", DisplayName());
            return false;
        }
        if (IsEnciphered(entry)) cipher.Encrypt(chunk);
        crc = Crc32Update(crc, chunk);
        return true;
    });
    entry.crc = crc;
    entry.time = NowInSeconds();
    return stored;
}

// Takes the data piece by piece. For a size of 1000, 400 bytes at offset 600 end at 1000 and set
// off the check of the whole entry, so that piece has to come last.
bool Cache::WriteEntryData(CacheEntry& entry, ByteView bytes, uint32_t offset) {
    const uint64_t end = offset + bytes.size();
    // Position and name are copied because a failed check may remove the entry, after which the
    // reference must not be used.
    const BlockPosition position = entry.blockPosition;
    const std::string name = entry.name;
    bool isSound = end <= entry.size && WriteAt(Stream(), entry.DataPosition() + offset, bytes);
    if (isSound && end == entry.size) isSound = CompleteEntry(entry) && StampNow(entry, /*fallBack=*/true);
    if (isSound) return true;

    InternalBugPrinter("Removed corrupted file '%s' from cache (%s)\n", name.c_str(), GetLastErrorText().c_str());
    // A failed verification has usually dropped it already.
    if (CacheEntry* left = index.FindByBlock(position)) RemoveEntry(*left);
    return false;
}

// Changes the flag in memory only; the caller writes the header. After false the entry may be
// gone.
bool Cache::CompleteEntry(CacheEntry& entry) {
    entry.flags.Clear(CacheEntryFlag::kReceiving);
    return VerifyEntry(entry);
}

// Size and CRC stay provisional until EndEntry. Only one entry can be in progress, as the store
// refuses a second open block.
CacheEntry* Cache::BeginEntry(std::string_view name, RscType type) {
    const CacheStore::Writing writing(store);
    CacheEntry entry{.type = type,
                     .crc = kCrc32Start,
                     .name = StoredName(name),
                     .blockPosition = writing ? store.blocks.AppendOpenBlock() : kNoBlock,
                     .flags = CacheEntryFlag::kInProgress};
    if (entry.blockPosition == kNoBlock) return nullptr;
    if (WriteEntryHeader(entry)) return &index.Add(std::move(entry));
    store.blocks.Free(entry.blockPosition);
    return nullptr;
}

std::optional<uint32_t> Cache::EndEntry(CacheEntry& entry) {
    const CacheStore::Writing writing(store);
    const uint32_t fileSize = FileSize(Stream());
    std::optional<uint32_t> crc;
    if (writing && fileSize >= entry.DataPosition()) {
        // The open block is the last on file, so its data runs to the file's end: data at 1040 in
        // a file of 5040 bytes gives a size of 4000.
        entry.size = fileSize - entry.DataPosition();
        crc = ComputeCrc(entry, /*decipher=*/false);
    }
    if (!crc) InternalBugPrinter("fseek() failed while terminating unknown cache entry\n");
    // If another entry already has this content, the new copy goes and the CRC returned names the
    // earlier one.
    if (!crc || FindByCrc(*crc)) {
        RemoveEntry(entry);
        return crc;
    }

    CacheEntry finished = entry;
    finished.crc = *crc;
    finished.flags.Clear(CacheEntryFlag::kInProgress);
    index.Update(entry, std::move(finished));
    const auto length = static_cast<uint32_t>(entry.Length());
    // Settling the size also closes the open block, so a removal after a failed stamp frees it
    // like any other block.
    if (store.blocks.SetLastBlockSize(entry.blockPosition, length) && StampNow(entry, /*fallBack=*/true)) return crc;
    RemoveEntry(entry);
    return std::nullopt;
}

// The entry leaves the index whatever happens to its block, so false does not mean that it is
// still there.
bool Cache::RemoveEntry(CacheEntry& entry) {
    const BlockPosition position = entry.blockPosition;
    index.Remove(entry);
    const CacheStore::Writing writing(store, /*fallBack=*/false);
    // An open block is ours alone and has to go, lock or no lock.
    if (position == store.blocks.OpenBlock() ? store.blocks.TruncateAt(position)
                                             : writing && store.blocks.Free(position)) {
        return true;
    }
    // The block stays on file and is remembered here.
    deadBlocks.push_back(position);
    return false;
}

// After false, an unpinned entry is gone, while a pinned one stays, marked corrupt, and fails at
// once next time.
bool Cache::VerifyEntry(CacheEntry& entry) {
    if (entry.flags.Has(CacheEntryFlag::kCorrupt)) return false;
    if (ComputeCrc(entry, IsEnciphered(entry)) == entry.crc) return true;
    if (entry.flags.Has(CacheEntryFlag::kPinned)) {
        InternalBugPrinter("rsc entry '%s' is corrupt.  A clean compile is necessary.\n", entry.name.c_str());
        entry.flags.Set(CacheEntryFlag::kCorrupt);
    } else {
        InternalBugPrinter("Removing corrupt rsc entry '%s'\n", entry.name.c_str());
        RemoveEntry(entry);
    }
    return false;
}

bool Cache::TouchByCrc(uint32_t crc, bool pin) {
    bool isPresent = false;
    // Several entries may share a CRC, and |= makes sure that each is touched even after one was
    // found present.
    for (CacheEntry* entry : index.AllWithCrc(crc)) isPresent |= Touch(*entry, pin);
    return isPresent;
}

bool Cache::Touch(CacheEntry& entry, bool pin) {
    // Set before the check, so that a damaged entry is kept and marked instead of removed.
    if (pin) entry.flags.Set(CacheEntryFlag::kPinned);
    // Verifying an entry that is still arriving would drop it from under its transfer.
    if (entry.flags.Has({CacheEntryFlag::kCorrupt, CacheEntryFlag::kReceiving})) return false;
    // Signed, so that a clock set back gives a negative age, which counts as recent. An age of
    // 172799 seconds is trusted, 172800 is verified.
    if (int64_t{NowInSeconds()} - entry.time < kTrustedAge.count()) return true;
    return VerifyEntry(entry) && StampNow(entry, /*fallBack=*/false);
}

bool Cache::StampNow(CacheEntry& entry, bool fallBack) {
    // The new time stays in memory even when the header cannot be written.
    entry.time = NowInSeconds();
    const CacheStore::Writing writing(store, fallBack);
    return writing && WriteEntryHeader(entry);
}

}  // namespace orvak
