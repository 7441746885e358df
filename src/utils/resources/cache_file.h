#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "utils/bytes/byte_reader.h"
#include "utils/bytes/byte_writer.h"
#include "utils/resources/rsc_type.h"

namespace orvak {

/// A world's number for a resource.
using RscId = uint32_t;
inline constexpr RscId kNoRscId = 0xFFFF;

/// What a resource id stands for. The CRC alone identifies the resource.
struct CacheFile {
    uint32_t crc = 0;
    RscType type = RscType::kNone;

    /// The form in a world file: CRC (u32), type (u8).
    static CacheFile Read(ByteReader& reader);
    void Write(ByteWriter& writer) const;

    bool operator==(const CacheFile&) const = default;
};

/// A world file's list of resources: a count (u32 with large ids, else u16), then the records in the order of their
/// ids. A list that is cut short fails the reader.
std::vector<CacheFile> ReadResourceList(ByteReader& reader, bool largeIds);
void WriteResourceList(ByteWriter& writer, std::span<const CacheFile> records, bool largeIds);

}  // namespace orvak
