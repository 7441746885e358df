#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/files/file_system.h"
#include "server/players/clients/server_client.h"
#include "utils/archives/z_stream.h"

// Many resources that a client asks for at once go to it as one compressed file. Written batches are kept and shared:
// a later request that a batch covers well is served from it.

namespace orvak::server {

/// The file holds, for each resource, its length as a u32, the byte 1, then the cache entry's header and its data: the
/// blocks of a cache file, which the client merges into its own. Music, sounds and pictures go in the form of a cache
/// that enciphers them, with the type's `kRscEncipheredBit` and the CRC scrambled; the rest go as they are stored.
///
/// A transfer of the file holds a reference, which keeps the pool from writing the batch anew under its feet.
class ResourceBatch {
public:
    ResourceBatch() = default;
    ResourceBatch(const ResourceBatch&) = delete;
    ~ResourceBatch() { Close(); }

    void AddResource(ResourceId id) { resources.insert(id); }
    /// Leaves `source` empty.
    void TakeResources(ResourceBatch& source) { resources = std::exchange(source.resources, {}); }
    /// Empty and unwritten again, keeping its file, cut to nothing, for the next write.
    void Reset();
    /// Empties it, and deletes its file.
    void Close();

    bool ContainsAll(const ResourceBatch& request) const;
    /// The stored size of the resources of this batch that the request does not ask for.
    uint64_t MissingSize(const ResourceBatch& request) const;
    /// 0 when the batch lacks something of the request; 100 when it holds nothing more; else less by the share of its
    /// content that the request does not want. A batch of no content that holds more scores 0.
    static int CoverScore(const ResourceBatch& request, const ResourceBatch& batch);

    /// False, with the reason reported, when the file cannot be made or filled.
    [[nodiscard]] bool Write();

    const std::set<ResourceId>& Resources() const { return resources; }
    const std::string& Path() const { return path; }
    bool IsWritten() const { return written; }
    uint32_t ContentCrc() const { return contentCrc; }
    uint32_t ContentSize() const { return contentSize; }
    uint32_t FileSize() const { return fileSize; }

    uint32_t useCount = 0;
    uint32_t lastUse = 0;  ///< The world's tick when it was last handed to a transfer.

private:
    [[nodiscard]] bool WriteRecord(zStream& compressor, ResourceId id);

    std::set<ResourceId> resources;
    std::string path;
    UniqueFile file;
    bool removeOnClose = false;
    bool written = false;
    uint32_t contentCrc = 0xFFFFFFFF;
    uint32_t contentSize = 0;
    uint32_t fileSize = 0;
};

/// A written batch that covers the request, an old one written anew, or a new one; null when none can be written.
std::shared_ptr<ResourceBatch> GetResourceBatch(ResourceBatch& request);

/// Message 60: the resources, as one file offer when there is one small one, else as a batch. A request that names no
/// resource of the world, or that cannot be served, drops the client.
void SendRequestedResources(ServerClient& client, std::span<const ResourceId> ids);

}  // namespace orvak::server
