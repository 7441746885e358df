// Opening a cache, the entry header in both directions, and everything that only reads.

#include "utils/resources/cache.h"
#include "platform/files/file_faults.h"

#include <bit>

#include "utils/bytes/byte_writer.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"
#include "utils/scheduling/time_lib.h"

namespace orvak {
namespace {

using CrcBytes = std::array<uint8_t, 4>;

// Undoes `EncodeExportCrc`. That one runs the cipher in its decrypting direction, so this one has
// to encrypt; the two must change together.
uint32_t DecodeCrc(uint32_t field) {
    auto bytes = std::bit_cast<CrcBytes>(field);
    StreamCipher(kCacheCrcKey).Encrypt(bytes);
    return std::bit_cast<uint32_t>(bytes);
}

/// Reads up to a NUL. False when there is none within `room` bytes.
bool ReadName(std::FILE* stream, uint32_t room, std::string& name) {
    // `room` counts the NUL too: with 4 bytes left, "abc" and its NUL fit, while "abcd" gives
    // false. What was read stays in `name`, so the caller can still print it.
    for (; room > 0; --room) {
        const int c = std::getc(stream);
        if (c == '\0' || c == EOF) return c == '\0';
        name += static_cast<char>(c);
    }
    return false;
}

}  // namespace

CrcBytes EncodeExportCrc(uint32_t crc) {
    auto bytes = std::bit_cast<CrcBytes>(crc);
    StreamCipher(kCacheCrcKey).Decrypt(bytes);
    return bytes;
}

void Cache::Open(std::string_view fileName, CacheFlags flags) {
    // The name may be a view of the one that closing forgets.
    const std::string path(fileName);
    Close();
    // Binding has to follow `Close`, which would otherwise drop the new name and flags again.
    store.BindName(path, flags);
    Load();
}

bool Cache::BeginBatch() {
    SetBatchMode();
    // Without a stream, or with a read-only store, no lock is tried and the answer is true.
    if (!Stream() || store.IsReadOnly()) return true;
    // Batch mode is already set here, so the exclusive lock outlives this local object and lasts
    // until `EndBatch`.
    const CacheStore::Writing writing(store, /*fallBack=*/false);
    return static_cast<bool>(writing);
}

void Cache::OpenStream(std::FILE* stream, CacheFlags flags) {
    Close();
    store.BindStream(stream, flags);
    Load();
}

// Note the order of the arguments: the length comes before the start.
void Cache::OpenRegion(std::FILE* stream, uint32_t length, uint32_t start, CacheFlags flags) {
    Close();
    store.BindStream(stream, flags | CacheFlag::kRegion, length, start);
    Load();
}

void Cache::Load() {
    const uint64_t startTicks = TimeLib::Ticks();
    // Must come before the blocks are forgotten, since it asks them which block is still open for
    // an unfinished entry.
    ForgetEntries();
    store.ForgetBlocks();
    if (store.OpenForReading()) IndexNewBlocks();
    // Whole seconds, rounded down: a load of 2.9 seconds counts as 2.
    loadSeconds = static_cast<uint32_t>((TimeLib::Ticks() - startTicks) / TimeLib::kTicksPerSecond);
}

void Cache::Close() {
    // Goes first because dropping an unfinished entry changes the file, which `store.Close` is
    // about to give up.
    ForgetEntries();
    store.Close();
    loadSeconds = 0;
}

void Cache::ForgetEntries() {
    // Left in the file, the data of an unfinished entry would be taken for damage.
    if (CacheEntry* unfinished = index.FindByBlock(store.blocks.OpenBlock())) RemoveEntry(*unfinished);
    index.Clear();
    deadBlocks.clear();
}

void Cache::IndexNewBlocks() {
    BlockPosition position = kNoBlock;
    while (const std::optional<FMemBlock> block = store.blocks.NextUsedBlock(position)) {
        position = block->position;
        // The walk starts at the front each time, so blocks already indexed are skipped and their
        // entries stay as they are.
        if (index.FindByBlock(position)) continue;
        if (std::optional<CacheEntry> entry = ReadEntryHeader(*block)) {
            index.Add(std::move(*entry));
        } else {
            // One bad header marks the whole cache as corrupt but does not end the walk. The block
            // is only noted here, not freed.
            store.flags.Set(CacheFlag::kCorrupt);
            deadBlocks.push_back(position);
        }
    }
}

/// The stream is at the block's data.
std::optional<CacheEntry> Cache::ReadEntryHeader(const FMemBlock& block) {
    std::array<uint8_t, CacheEntry::kFixedHeaderSize - 1> fields;
    // The size check also keeps the subtraction that gives `ReadName` its room from wrapping below
    // zero.
    if (block.size < fields.size() || !ReadBytes(Stream(), fields)) {
        InternalBugPrinter("Cache entry header could not be read\n");
        return std::nullopt;
    }
    ByteReader reader(fields);
    // Braced initializers run from left to right, so these reads follow the file: one byte of
    // type, then four 32-bit fields, 17 bytes in all. The order must match `WriteEntryHeader`.
    CacheEntry entry{.type = static_cast<RscType>(reader.ReadU8()),
                     .crc = reader.ReadU32(),
                     .time = reader.ReadU32(),
                     .sourceTime = reader.ReadU32(),
                     .size = reader.ReadU32(),
                     .blockPosition = block.position};
    // Needs the type read above. From here on the entry holds the plain CRC, which lookups and the
    // data's cipher both use.
    if (IsEnciphered(entry)) entry.crc = DecodeCrc(entry.crc);

    if (!ReadName(Stream(), block.size - fields.size(), entry.name)) {
        InternalBugPrinter("Cache entry name not terminated: %s\n", entry.name.c_str());
        return std::nullopt;
    }
    // A block may be larger than its entry needs, but never smaller.
    if (entry.Length() > block.size) {
        InternalBugPrinter("Removing corrupt rsc entry '%s'\n", entry.name.c_str());
        return std::nullopt;
    }
    return entry;
}

bool Cache::WriteEntryHeader(const CacheEntry& entry) {
    ByteWriter header;
    header.WriteU8(ToUnderlying(entry.type));
    header.WriteU32(IsEnciphered(entry) ? std::bit_cast<uint32_t>(EncodeExportCrc(entry.crc)) : entry.crc);
    header.WriteU32(entry.time);
    header.WriteU32(entry.sourceTime);
    header.WriteU32(entry.size);
    header.WriteCString(entry.name);
    // Buffered output may fail only when it is flushed, so success is reported after both steps.
    if (WriteAt(Stream(), entry.blockPosition, header.Bytes()) && platform::FlushStream(Stream()) == 0) return true;
    InternalBugPrinter("%s: %s\n", DisplayName(), GetLastErrorText().c_str());
    return false;
}

bool Cache::IsEnciphered(const CacheEntry& entry) const {
    return store.flags.Has(CacheFlag::kEncipher) && IsEncipheredType(entry.type);
}

bool Cache::ReadEntry(const CacheEntry& entry, std::span<uint8_t> bytes, uint32_t offset) {
    // The range may end exactly at the entry's end: of 100 bytes, 10 from offset 90 are read, 11
    // are refused.
    if (offset + bytes.size() > entry.size || !store.OpenForReading()) return false;
    // Widened before adding, so that a position beyond 4 GiB does not wrap.
    return ReadAt(Stream(), uint64_t{entry.DataPosition()} + offset, bytes);
}

std::optional<std::vector<uint8_t>> Cache::ReadContents(const CacheEntry& entry) {
    std::vector<uint8_t> contents(entry.size);
    // `ReadEntry` does not look at the corrupt mark, so it is tested here.
    if (entry.flags.Has(CacheEntryFlag::kCorrupt) || !ReadEntry(entry, contents)) return std::nullopt;
    if (IsEnciphered(entry)) StreamCipher(entry.crc).Encrypt(contents);
    return contents;
}

bool Cache::DumpEntry(const CacheEntry& entry, std::FILE* output, uint32_t offset) {
    if (!output || offset > entry.size || !store.OpenForReading()) return false;
    return ForEachChunk(entry.size - offset, [&](uint32_t passed, std::span<uint8_t> chunk) {
        // `passed` counts from `offset`: starting at 1000, a chunk with 4096 bytes behind it lies
        // at 5096 in the entry.
        const uint32_t done = offset + passed;
        // Seeks anew for each chunk, so nothing depends on where the stream was left. A failed
        // seek counts as zero bytes read and is reported below.
        const bool isThere = SeekTo(Stream(), uint64_t{entry.DataPosition()} + done);
        const size_t count = isThere ? platform::ReadFromStream(Stream(), chunk.data(), chunk.size()) : 0;
        if (count != chunk.size()) {
            InternalBugPrinter("Failed to read %s from cache %s (%zu/%zu at %u/%u)\n", entry.name.c_str(),
                               DisplayName(), count, chunk.size(), done, entry.size);
            return false;
        }
        // Chunks written before a failure stay in `output`.
        if (WriteBytes(output, chunk)) return true;
        InternalBugPrinter("Failed to dump cache %s\n", entry.name.c_str());
        return false;
    });
}

std::optional<uint32_t> Cache::ComputeCrc(const CacheEntry& entry, bool decipher) {
    // One cipher serves all chunks, because its key stream runs on through the data; a new one per
    // chunk would garble everything after the first.
    StreamCipher cipher(entry.crc);
    uint32_t crc = kCrc32Start;
    const bool wasRead = ForEachChunk(entry.size, [&](uint32_t offset, std::span<uint8_t> chunk) {
        if (!ReadEntry(entry, chunk, offset)) return false;
        if (decipher) cipher.Encrypt(chunk);
        crc = Crc32Update(crc, chunk);
        return true;
    });
    // A failed read gives nothing rather than a number, as any number could be a real CRC.
    return wasRead ? std::optional(crc) : std::nullopt;
}

bool Cache::CheckCrcConflicts(const CacheEntry& entry) {
    for (const CacheEntry* other : index.AllWithCrc(entry.crc)) {
        // The index lists the entry itself among those with its CRC. Equal data under another name
        // is no conflict.
        if (other == &entry || HaveSameData(entry, *other)) continue;
        InternalBugPrinter("Resource conflict: files %s and %s have the same CRC!\n", entry.name.c_str(),
                           other->name.c_str());
        return false;
    }
    return true;
}

/// By the plain data, since one of the two may be enciphered and the other not.
bool Cache::HaveSameData(const CacheEntry& a, const CacheEntry& b) {
    // Comparing sizes first spares reading both entries whole when they cannot be equal.
    return a.size == b.size && ReadContents(a) == ReadContents(b);
}

}  // namespace orvak
