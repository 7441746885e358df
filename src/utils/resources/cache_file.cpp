/*
 * Converts a world file's resource records between bytes and structs. Both directions must be
 * given the same `largeIds`, since nothing in the list tells the width of its count.
 */
#include "utils/resources/cache_file.h"

#include "utils/containers/flags.h"

namespace orvak {
namespace {

constexpr size_t kRecordSize = sizeof(uint32_t) + sizeof(RscType);

}  // namespace

CacheFile CacheFile::Read(ByteReader& reader) {
    // Braced initializers run left to right, so the CRC is read before the type.
    return {.crc = reader.ReadU32(), .type = static_cast<RscType>(reader.ReadU8())};
}

void CacheFile::Write(ByteWriter& writer) const {
    writer.WriteU32(crc);
    writer.WriteU8(ToUnderlying(type));
}

std::vector<CacheFile> ReadResourceList(ByteReader& reader, bool largeIds) {
    const uint32_t count = largeIds ? reader.ReadU32() : reader.ReadU16();
    // Comes before the allocation, so that a refused count costs no memory.
    if (!reader.Expect(count, kRecordSize)) return {};
    std::vector<CacheFile> records(count);
    for (CacheFile& record : records) record = CacheFile::Read(reader);
    return records;
}

void WriteResourceList(ByteWriter& writer, std::span<const CacheFile> records, bool largeIds) {
    if (largeIds) {
        writer.WriteU32(static_cast<uint32_t>(records.size()));
    } else {
        writer.WriteU16(static_cast<uint16_t>(records.size()));
    }
    for (const CacheFile& record : records) record.Write(writer);
}

}  // namespace orvak
