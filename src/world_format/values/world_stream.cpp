#include "world_format/values/world_stream.h"

#include <algorithm>

#include "utils/bytes/byte_order.h"
#include "utils/bytes/checksums.h"

namespace orvak {
namespace {

/// A text's length is a run of 16-bit chunks that add up; a full one says that another follows.
constexpr uint16_t kFullChunk = 0xFFFF;

std::string Scrambled(std::string_view text, size_t position) {
    std::string result(text);
    ScrambleBytes({reinterpret_cast<uint8_t*>(result.data()), result.size()}, static_cast<uint8_t>(position));
    return result;
}

}  // namespace

uint32_t WorldReader::ReadCount(size_t recordSize) {
    const uint32_t count = ReadId();
    if (count > kMaxTableSize) Fail();
    return Expect(count, recordSize) ? count : 0;
}

std::string ReadWorldString(WorldReader& reader) {
    size_t length = 0;
    for (uint16_t chunk = kFullChunk; chunk == kFullChunk && reader.Ok(); length += chunk) {
        const auto key = static_cast<uint16_t>(reader.Position());
        chunk = reader.ReadU16() ^ key;
    }
    const size_t position = reader.Position();
    return Scrambled(reader.ReadText(length), position);
}

void WriteWorldString(std::string_view text, WorldWriter& writer) {
    size_t length = text.size();
    for (uint16_t chunk = kFullChunk; chunk == kFullChunk; length -= chunk) {
        chunk = static_cast<uint16_t>(std::min<size_t>(length, kFullChunk));
        writer.WriteU16(chunk ^ static_cast<uint16_t>(writer.Size()));
    }
    writer.WriteText(Scrambled(text, writer.Size()));
}

Value ReadWorldValue(WorldReader& reader) {
    const ValueTag tag = TagFromByte(reader.ReadU8());
    const uint32_t datum = reader.ReadU32();
    return tag == ValueTag::kNumber ? MakeRawValue(datum, tag) : MakeTypedValue(datum, tag);
}

void WriteWorldValue(Value value, WorldWriter& writer) {
    writer.WriteU8(TagToByte(value.tag));
    writer.WriteU32(value.datum);
}

VarDefRecord ReadVarDefRecord(WorldReader& reader) {
    return {ReadWorldValue(reader), reader.ReadId()};
}

void WriteVarDefRecord(const VarDefRecord& definition, WorldWriter& writer) {
    WriteWorldValue(definition.value, writer);
    writer.WriteId(definition.name);
}

std::vector<uint32_t> ReadIdArray(WorldReader& reader) {
    const uint16_t count = reader.ReadU16();
    if (!reader.Expect(count, reader.IdSize())) return {};
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids) id = reader.ReadId();
    return ids;
}

void WriteIdArray(std::span<const uint32_t> ids, WorldWriter& writer) {
    writer.WriteU16(static_cast<uint16_t>(ids.size()));
    for (const uint32_t id : ids) writer.WriteId(id);
}

void StringTableChecksum::Add(std::string_view text) {
    sum = Crc32Update(Crc32Update(sum, text), std::string_view("", 1));
}

}  // namespace orvak
