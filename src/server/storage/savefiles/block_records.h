#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage/savefiles/node_tree.h"
#include "utils/bytes/byte_reader.h"
#include "utils/library_version.h"

// What the blocks of a savefile hold: the first its version record, and each of the others one node.

namespace orvak::server {

struct SavefileVersion {
    static constexpr uint32_t kRecordSize = 16;
    /// Brought long texts, whole appearances and matrices.
    static constexpr uint16_t kNewForms = 515;

    /// Of a server. 0 is none, or no limit.
    struct Release {
        uint16_t version = 0;
        uint16_t build = 0;
    };

    uint32_t format = kOrvakVersion;  ///< 0 in a file from before the version record.
    Release minimum;                  ///< The oldest that can read the file.
    Release target;                   ///< The one that must stay able to.

    /// Whether the new forms may be written. If so, older servers refuse the file from now on.
    [[nodiscard]] bool RequireNewForms();

    std::vector<uint8_t> Encode() const;
    /// Nothing for a file that this server must not read.
    static std::optional<SavefileVersion> Decode(ByteView record);
};

/// All of a node's record but its data.
struct NodeRecord {
    NodeId id = kNoNodeId;
    NodeId parentId = kNoNodeId;
    std::string name;
    NodePlace place;
};

/// With the stream at the block's data. Nothing for a record that cannot be read or does not fit its block.
std::optional<NodeRecord> ReadNodeRecord(std::FILE* stream, const FMemBlock& block);

/// Whether the start of a block that runs past the end of the file can be a record that its writer was killed while
/// appending: one whose header gives the block's size as its own. With the stream at the block's data, of which
/// `present` bytes are on file.
bool MayBeUnfinishedRecord(std::FILE* stream, const FMemBlock& block, uint32_t present);

/// The whole record, which ends with the data.
std::vector<uint8_t> EncodeNodeRecord(const SavefileNode& node, ByteView data);

/// What is wrong with the links of a record that has been written: a root with a parent, or a node that is its own
/// parent, which a later load could not place. Nothing when they are sound.
std::optional<std::string> DescribeBrokenLinks(NodeId id, NodeId parentId, std::string_view fileName);

/// To or from the form on file, for the bytes that lie `offset` into a node's data.
void ScrambleNodeData(std::span<uint8_t> bytes, size_t offset = 0);

}  // namespace orvak::server
