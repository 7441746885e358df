/*
 * Reads and writes the building blocks of a world file: counts, texts, values, var definitions and
 * id arrays. The two directions mirror each other, so a change to one needs the same change in the
 * other. Texts and their lengths are masked with their own position in the stream, which makes the
 * order and width of everything written before them matter. The format that reader and writer
 * carry sets the width of ids.
 */
#include "world_format/values/world_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "utils/bytes/byte_order.h"
#include "utils/bytes/checksums.h"

namespace orvak {
namespace {

/// A text's length is a run of 16-bit chunks that add up; a full one says that another follows.
constexpr uint16_t kFullChunk = 0xFFFF;

/// What goes to the writer at once. The rolling key of a scrambled text comes round again after as many bytes.
constexpr size_t kPieceBytes = 256;
using Piece = std::array<uint8_t, kPieceBytes>;

/// The ids in the width of `Id`, a piece at a time.
template <typename Id>
void WriteIds(std::span<const uint32_t> ids, WorldWriter& writer) {
    // 128 ids of 16 bits fill a piece, or 64 of 32 bits.
    constexpr size_t kPerPiece = kPieceBytes / sizeof(Id);
    Piece piece;
    for (size_t at = 0; at < ids.size(); at += kPerPiece) {
        const std::span<const uint32_t> some = ids.subspan(at, std::min(kPerPiece, ids.size() - at));
        for (size_t index = 0; index < some.size(); ++index) {
            StoreLittle(piece.data() + index * sizeof(Id), static_cast<Id>(some[index]));
        }
        writer.WriteBytes({piece.data(), some.size() * sizeof(Id)});
    }
}

std::string Scrambled(std::string_view text, size_t position) {
    std::string result(text);
    // The same call scrambles and unscrambles; only the low byte of the position serves as the
    // key.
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
    // 70,000 bytes are stored as the chunks 65,535 and 4,465. Exactly 65,535 bytes need a second
    // chunk of 0, because a full one promises another. The check of Ok() ends the loop once a read
    // fails.
    for (uint16_t chunk = kFullChunk; chunk == kFullChunk && reader.Ok(); length += chunk) {
        // Taken before the chunk is read, as the writer masks with its size before the chunk is
        // added.
        const auto key = static_cast<uint16_t>(reader.Position());
        chunk = reader.ReadU16() ^ key;
    }
    const size_t position = reader.Position();
    return Scrambled(reader.ReadText(length), position);
}

void WriteWorldString(std::string_view text, WorldWriter& writer) {
    size_t length = text.size();
    // The body runs at least once, so an empty text still gets a chunk of 0.
    for (uint16_t chunk = kFullChunk; chunk == kFullChunk; length -= chunk) {
        chunk = static_cast<uint16_t>(std::min<size_t>(length, kFullChunk));
        writer.WriteU16(chunk ^ static_cast<uint16_t>(writer.Size()));
    }
    // Every piece starts from the key of the text's first byte.
    const auto key = static_cast<uint8_t>(writer.Size());
    Piece piece;
    for (size_t at = 0; at < text.size(); at += kPieceBytes) {
        const std::string_view some = text.substr(at, kPieceBytes);
        std::memcpy(piece.data(), some.data(), some.size());
        ScrambleBytes({piece.data(), some.size()}, key);
        writer.WriteBytes({piece.data(), some.size()});
    }
}

Value ReadWorldValue(WorldReader& reader) {
    const ValueTag tag = TagFromByte(reader.ReadU8());
    const uint32_t datum = reader.ReadU32();
    // A number keeps its raw bits, since MakeTypedValue would turn a float whose bits equal kNoId
    // into null.
    return tag == ValueTag::kNumber ? MakeRawValue(datum, tag) : MakeTypedValue(datum, tag);
}

void WriteWorldValue(Value value, WorldWriter& writer) {
    writer.WriteU8(TagToByte(value.tag));
    writer.WriteU32(value.datum);
}

VarDefRecord ReadVarDefRecord(WorldReader& reader) {
    // Braces evaluate from left to right, so the value is read before the name, as it was written.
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
    // The count takes 16 bits even when ids take 32, so callers must pass at most
    // kMaxIdArrayLength ids.
    writer.WriteU16(static_cast<uint16_t>(ids.size()));
    writer.format.largeIds ? WriteIds<uint32_t>(ids, writer) : WriteIds<uint16_t>(ids, writer);
}

void StringTableChecksum::Add(std::string_view text) {
    // One more byte goes in after each text, so the sum also depends on where the strings divide.
    sum = Crc32Update(Crc32Update(sum, text), std::string_view("", 1));
}

}  // namespace orvak
