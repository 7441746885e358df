/*
 * Turns savefile records into bytes and back: the version record, and the node records, which hold
 * two ids, a name and data. Names and data are scrambled on file while ids and lengths stay plain,
 * so a header can be measured before anything is unscrambled. Reading a node brings in only its
 * header and name and notes where the data lies; whoever fetches the data later passes it through
 * `ScrambleNodeData`. Encoding a node yields the complete record at once.
 */
#include "server/storage/savefiles/block_records.h"

#include <algorithm>
#include <array>

#include "server/model/values/strings.h"
#include "server/storage/savefiles/file_errors.h"
#include "utils/bytes/byte_order.h"
#include "utils/bytes/byte_writer.h"
#include "utils/bytes/protocol_constants.h"
#include "utils/files/streams.h"
#include "utils/strings/text_functions.h"

namespace orvak::server {
namespace {

constexpr uint8_t kNameStartKey = 0x53;
constexpr uint8_t kDataStartKey = 0xA7;

constexpr uint32_t kOldestRequiredVersion = 295;

/// The two ids and the name's length.
constexpr size_t kNameOffset = 9;

void RaiseTarget(uint16_t& target, uint16_t minimum) {
    // A target of 0 sets no limit and must stay 0, since raising it would turn it into one.
    if (target != 0) target = std::max(target, minimum);
}

}  // namespace

// A file of format 0 has nowhere to note the higher minimum, and a target below 515 could no
// longer read the file, so both refuse. Otherwise a minimum of 0 or 510 becomes 515, and a higher
// one stays.
bool SavefileVersion::RequireNewForms() {
    const bool canRecordIt = format != 0;
    if (!canRecordIt || (target.version != 0 && target.version < kNewForms)) return false;
    minimum.version = std::max(minimum.version, kNewForms);
    return true;
}

// Two numbers of 4 bytes and four of 2 make up the 16 bytes of `kRecordSize`. `Decode` reads them
// in the same order.
std::vector<uint8_t> SavefileVersion::Encode() const {
    ByteWriter record;
    record.WriteU32(format);
    record.WriteU32(std::max<uint32_t>(minimum.version, kOldestRequiredVersion));
    for (const Release release : {minimum, target}) {
        record.WriteU16(release.version);
        record.WriteU16(release.build);
    }
    return record.Take();
}

std::optional<SavefileVersion> SavefileVersion::Decode(ByteView record) {
    ByteReader reader(record);
    SavefileVersion read{.format = reader.ReadU32()};
    const uint32_t required = reader.ReadU32();
    // Values in braces are evaluated from left to right, so the version is read before the build.
    // As arguments of a function they would have no fixed order.
    read.minimum = {reader.ReadU16(), reader.ReadU16()};
    read.target = {reader.ReadU16(), reader.ReadU16()};

    const auto isUnknown = [](uint16_t minimum, uint32_t first) { return minimum != 0 && minimum < first; };
    if (required > kOrvakVersion || isUnknown(read.minimum.version, kOrvakVersion) ||
        isUnknown(read.minimum.build, kOrvakBuild)) {
        return std::nullopt;
    }
    // A target below the file's minimum could not read it anyway: with a minimum of 515, a target
    // of 510 becomes 515.
    RaiseTarget(read.target.version, read.minimum.version);
    RaiseTarget(read.target.build, read.minimum.build);
    return read;
}

std::optional<NodeRecord> ReadNodeRecord(std::FILE* stream, const FMemBlock& block) {
    // Room for the longest header: 9 bytes, a name of up to 255 and the data's length of 4, so 268
    // in all. One read is enough whatever the name's length.
    std::array<uint8_t, kNameOffset + UINT8_MAX + sizeof(uint32_t)> room;
    const std::span<uint8_t> head = std::span(room).first(std::min<size_t>(block.size, room.size()));
    // A failed read leaves the reader with no bytes, so it ends in the same error as a header that
    // is cut short.
    ByteReader reader(ReadBytes(stream, head) ? ByteView(head) : ByteView());

    NodeRecord record{.id = reader.ReadU32(), .parentId = reader.ReadU32()};
    const size_t nameLength = reader.ReadBytes(reader.ReadU8()).size();
    const uint32_t dataLength = reader.ReadU32();
    if (!reader.Ok() || record.id == kNoNodeId) {
        ReportSavefileError("error reading file node", stream);
        return std::nullopt;
    }
    const auto dataOffset = static_cast<uint32_t>(reader.Position());
    // The header was read from within the block, so the subtraction cannot wrap. A block may be
    // larger than its record, but not smaller.
    if (dataLength > block.size - dataOffset) return std::nullopt;

    const std::span<uint8_t> name = head.subspan(kNameOffset, nameLength);
    ScrambleBytes(name, kNameStartKey);
    record.name = AsText(name);
    record.place = {block.position, block.position + dataOffset, dataLength};
    return record;
}

bool MayBeUnfinishedRecord(std::FILE* stream, const FMemBlock& block, uint32_t present) {
    std::array<uint8_t, kNameOffset + UINT8_MAX + sizeof(uint32_t)> room;
    const std::span<uint8_t> head = std::span(room).first(std::min<size_t>(present, room.size()));
    if (!ReadBytes(stream, head)) return false;
    ByteReader reader(head);
    const NodeId id = reader.ReadU32();
    reader.ReadU32();
    reader.Skip(reader.ReadU8());  // the name
    const uint32_t dataLength = reader.ReadU32();
    if (!reader.Ok()) return true;  // too little is on file to tell
    // The sum is taken in 64 bits, so a huge length cannot wrap round to a match. A name of 4
    // bytes and data of 20 need a block of exactly 9 + 4 + 4 + 20 = 37.
    return id != kNoNodeId && uint64_t{reader.Position()} + dataLength == block.size;
}

std::optional<std::string> DescribeBrokenLinks(NodeId id, NodeId parentId, std::string_view fileName) {
    const auto number = [](NodeId nodeId) { return std::to_string(static_cast<int32_t>(nodeId)); };
    // This test comes first, so a root that names itself as its parent is described as an invalid
    // root.
    if (id == kRootNodeId && parentId != kNoNodeId) {
        return StrCat("Writing invalid root to savefile '", fileName, "' (parent=", number(parentId), ")\n");
    }
    if (parentId == id) return StrCat("Writing self-parent to savefile '", fileName, "' (id=", number(id), ")\n");
    return std::nullopt;
}

std::vector<uint8_t> EncodeNodeRecord(const SavefileNode& node, ByteView data) {
    // The name is cut to fit before its length is written, since the length has a single byte and
    // must agree with the bytes that follow.
    const std::string_view name = FitNodeName(StringText(node.Name()));
    ByteWriter writer;
    writer.WriteU32(node.id);
    writer.WriteU32(node.ParentId());
    writer.WriteU8(static_cast<uint8_t>(name.size()));
    writer.WriteText(name);
    writer.WriteU32(static_cast<uint32_t>(data.size()));
    writer.WriteBytes(data);

    std::vector<uint8_t> record = writer.Take();
    ScrambleBytes(std::span(record).subspan(kNameOffset, name.size()), kNameStartKey);
    ScrambleNodeData(std::span(record).last(data.size()));
    return record;
}

void ScrambleNodeData(std::span<uint8_t> bytes, size_t offset) {
    // The key moves on by one step for each byte, so a piece from the middle of the data needs the
    // key of its own offset. Only the low 8 bits count, and the cast drops the rest.
    ScrambleBytes(bytes, static_cast<uint8_t>(kDataStartKey + offset * kScrambleStep));
}

}  // namespace orvak::server
