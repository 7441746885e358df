#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/bytes/byte_reader.h"
#include "utils/bytes/byte_writer.h"
#include "world_format/values/value.h"

namespace orvak {

/// The version of the world files that this build writes, and the newest that it can be asked to run.
inline constexpr uint32_t kWorldFormatVersion = 515;

/// What decides which fields a world file's records have, and how wide they are. The header states all of it.
struct WorldFormat {
    uint32_t worldVersion = kWorldFormatVersion;  ///< Of the compiler that wrote the file.
    uint32_t minServerVersion = 507;
    uint32_t minClientVersion = 468;
    bool largeIds = false;  ///< Ids and table counts take 32 bits, not 16.
};

/// The cursor that reads a world file. Its bytes begin at the "world bin" line, after any executor line: texts are
/// scrambled by their distance from there.
class WorldReader : public ByteReader {
public:
    explicit WorldReader(ByteView bytes, const WorldFormat& format = {}) : ByteReader(bytes), format(format) {}

    size_t IdSize() const { return format.largeIds ? sizeof(uint32_t) : sizeof(uint16_t); }
    uint32_t ReadId() { return format.largeIds ? ReadU32() : ReadU16(); }

    /// A table's count; 0, and the reader fails, when that many records of at least `recordSize` bytes cannot follow.
    uint32_t ReadCount(size_t recordSize);

    WorldFormat format;
};

/// Builds what a `WorldReader` reads, from the "world bin" line on.
class WorldWriter : public ByteWriter {
public:
    explicit WorldWriter(const WorldFormat& format = {}) : format(format) {}

    void WriteId(uint32_t id) { format.largeIds ? WriteU32(id) : WriteU16(static_cast<uint16_t>(id)); }

    WorldFormat format;
};

std::string ReadWorldString(WorldReader& reader);
void WriteWorldString(std::string_view text, WorldWriter& writer);

Value ReadWorldValue(WorldReader& reader);
void WriteWorldValue(Value value, WorldWriter& writer);

/// A declared var: its name and first value. A global var's value goes on living in this table.
struct VarDefRecord {
    Value value;
    StringId name = kNoId;
};

VarDefRecord ReadVarDefRecord(WorldReader& reader);
void WriteVarDefRecord(const VarDefRecord& definition, WorldWriter& writer);

/// Whether the var definitions are followed by the 32-bit id of the list of global vars.
constexpr bool HasGlobalVarList(const WorldFormat& format) {
    return format.worldVersion >= 512 && format.minServerVersion >= 512;
}

/// The longest id array that a file can hold.
inline constexpr size_t kMaxIdArrayLength = 0xFFFF;

std::vector<uint32_t> ReadIdArray(WorldReader& reader);
void WriteIdArray(std::span<const uint32_t> ids, WorldWriter& writer);

/// The check word after the string table. Give it every string of the table, in order.
class StringTableChecksum {
public:
    void Add(std::string_view text);
    uint32_t Sum() const { return sum; }

private:
    uint32_t sum = 0xFFFFFFFF;
};

}  // namespace orvak
