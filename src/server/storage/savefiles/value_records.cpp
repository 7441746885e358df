/*
 * Converts the parts of records to and from bytes, in forms that depend on the file's format. The
 * reader and the writer must agree on the order of the fields, since nothing but the code marks
 * them. For lists, the run classes handle the framing alone: the caller moves keys and values
 * itself and reports each key with EndKey, which tells or learns whether a value follows. File
 * contents that are read go into the world's resources, where they are found again by checksum.
 */
#include "server/storage/savefiles/value_records.h"

#include <algorithm>
#include <array>

#include "server/model/world/world.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

/// Before this format, a zero byte stands in front of every stored text.
constexpr uint32_t kFormatOfUnpaddedTexts = 222;

/// As a text's length: the real one follows in 32 bits.
constexpr uint16_t kLongText = UINT16_MAX;

}  // namespace

// With new forms, a text of 70000 bytes is stored as 65535, then 70000 in 32 bits, then the text.
// Otherwise it is cut to 65535 bytes. A text of exactly 65535 takes the long form too, because
// that length is the marker.
void RecordWriter::WriteStoredText(std::string_view text) {
    const bool isLong = text.size() >= kLongText && RequireNewForms();
    if (!isLong) text = text.substr(0, kLongText);
    if (version.format < kFormatOfUnpaddedTexts) WriteU8(0);
    WriteU16(isLong ? kLongText : static_cast<uint16_t>(text.size()));
    if (isLong) WriteU32(static_cast<uint32_t>(text.size()));
    WriteText(text);
}

void RecordWriter::WriteNumberRecord(float number) {
    WriteCode(RecordCode::kNumber);
    WriteFloat(number);
}

void RecordWriter::WriteTextRecord(RecordCode code, std::string_view text) {
    if (text.empty()) return WriteNull();
    WriteCode(code);
    WriteStoredText(text);
}

void RecordWriter::WriteFileRecord(ResourceId resource) {
    // Checked before the code is written, so that a resource without data leaves a whole null
    // record.
    const std::optional<std::vector<uint8_t>> contents = world.resources->ReadContents(resource);
    const CacheEntry* entry = world.resources->GetEntry(resource);
    if (!contents || !entry) return WriteNull();

    // The name has a plain 16-bit length, not the form of a stored text, so it is cut to fit.
    const std::string_view name = std::string_view(entry->name).substr(0, UINT16_MAX);
    WriteCode(RecordCode::kFile);
    WriteU32(static_cast<uint32_t>(contents->size()));
    WriteU32(entry->crc);
    WriteU8(static_cast<uint8_t>(PlainRscType(entry->type)));
    WriteU16(static_cast<uint16_t>(name.size()));
    WriteText(name);
    WriteBytes(*contents);
}

void RecordWriter::WriteMatrixRecord(const Matrix2D& matrix) {
    if (RequireNewForms()) {
        WriteCode(RecordCode::kMatrix);
        for (const float number : matrix.ToFloats()) WriteFloat(number);
        return;
    }
    // Older targets get a plain list of the numbers, which reads back as a list and not as a
    // matrix.
    ListRunWriter runs(*this);
    for (const float number : matrix.ToFloats()) {
        WriteNumberRecord(number);
        runs.EndKey(false);
    }
    runs.EndList();
}

void RecordWriter::WriteReferenceRecord(std::string_view path, std::optional<uint32_t> position) {
    WriteCode(position ? RecordCode::kReference : RecordCode::kObject);
    WriteStoredText(path);
    if (position) WriteU32(*position);
}

// A run begins with its count and a byte that tells whether another follows. Plain and associated runs take turns, and
// the item at which they change counts in both: its key ends the one, and its value, if any, begins the other.

ListRunWriter::ListRunWriter(RecordWriter& out) : out(out) {
    out.WriteCode(RecordCode::kList);
    BeginRun();
}

void ListRunWriter::BeginRun() {
    // Count and flag are known when the run ends, so zeros hold their place. An offset is kept
    // because the buffer grows meanwhile.
    header = out.Size();
    out.WriteU32(0);
    out.WriteU8(0);
}

// For a, b = 1, c the runs get the counts 2, 2 and 1. The key b closes the first run and opens the
// associated one, where its value follows the new header; c closes that and opens a plain run.
void ListRunWriter::EndKey(bool isAssociated) {
    ++count;
    if (isAssociated == inAssociatedRun) return;
    out.PatchU32(header, count);
    out.PatchU8(header + sizeof count, 1);
    BeginRun();
    count = 1;
    inAssociatedRun = isAssociated;
}

void ListRunWriter::EndList() {
    // The flag stays 0, which marks the last run.
    out.PatchU32(header, count);
}

// Members are initialised in the order of their declaration, which must match the bytes: first the
// count, then the flag. The two older list codes have a single run and no flag.
ListRunReader::ListRunReader(RecordReader& in, RecordCode code)
    : in(in),
      runLength(in.ReadU32()),
      itemsLeft(runLength),
      hasNextRun(code == RecordCode::kList && in.ReadU8() != 0),
      inAssociatedRun(code == RecordCode::kAssociation) {}

// Call it once for each item that HasItem announced, or the count wraps. For runs of 2, 2 and 1 it
// returns false, true, false.
bool ListRunReader::EndKey() {
    if (--itemsLeft != 0 || !hasNextRun) return inAssociatedRun;
    runLength = in.ReadU32();
    hasNextRun = in.ReadU8() != 0;
    // The item at the change is already read, hence one less. A stored count of 0 is raised to 1
    // so that it does not wrap.
    itemsLeft = std::max(runLength, 1u) - 1;
    inAssociatedRun = !inAssociatedRun;
    return inAssociatedRun;
}

std::optional<std::string_view> RecordReader::ReadStoredText() {
    if (version.format < kFormatOfUnpaddedTexts) Skip(1);
    size_t length = ReadU16();
    // One that was cut for an older target has the same length field, and its first letters are no length that fits.
    if (length == kLongText && version.minimum.version >= SavefileVersion::kNewForms &&
        ByteReader(Rest()).ReadU32() < Remaining()) {
        length = ReadU32();
    }
    const std::string_view text = ReadText(length);
    return Ok() ? std::optional(text) : std::nullopt;
}

ResourceId RecordReader::ReadFile() {
    const uint32_t size = ReadU32();
    const uint32_t crc = ReadU32();
    const RscType type = PlainRscType(static_cast<RscType>(ReadU8()));
    const std::string_view name = ReadText(ReadU16());
    const ByteView contents = ReadBytes(size);
    if (!Ok()) {
        InternalBugPrinter("Underflow in ReadCacheItem()\n");
        return kNoId;
    }
    // A mismatch is reported, yet the contents are kept, under the checksum that StoreResource
    // computes from them.
    if (Crc32Update(kCrc32Start, contents) != crc) InternalBugPrinter("Crc mismatch in ReadCacheItem\n");
    const ResourceId resource = StoreResource(name, type, contents);
    if (resource == kNoId) InternalBugPrinter("Failed to add cache space in ReadCacheItem\n");
    return resource;
}

Matrix2D RecordReader::ReadMatrix() {
    std::array<float, 6> numbers;
    for (float& number : numbers) number = ReadFloat();
    return Matrix2D::FromFloats(numbers);
}

ResourceId StoreResource(std::string_view name, RscType type, ByteView contents) {
    const uint32_t crc = Crc32Update(kCrc32Start, contents);
    Cache& cache = *world.resources->FindIdAndCache(crc).cache;
    // Contents are added if their checksum is not in the cache yet, so the name matters just for
    // new ones. It ends at its first zero byte.
    const bool isStored =
        cache.TouchByCrc(crc, false) || cache.AddBytes(contents, name.substr(0, name.find('\0')), type);
    return isStored ? world.resources->GetId(CacheFile{crc, type}) : kNoId;
}

}  // namespace orvak::server
