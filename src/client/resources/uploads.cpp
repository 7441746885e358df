/*
 * Turns a local file into a `Cid` by its CRC: a CRC that the resource table knows is answered at
 * once, and any other file goes into the main cache and is queued for upload from there.
 * `UploadFileArgument` does the reading and caching, then hands the CRC to
 * `ResolveCachedFileArgument`, which works from the cache alone.
 */
#include "client/resources/uploads.h"

#include <string>

#include "client/zalk_client_core.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/paths.h"

namespace orvak::client {

std::optional<Cid> UploadFileArgument(ZalkClientCore& client, std::string_view path) {
    UniqueFile file = platform::OpenFile(std::string(path), "rb");
    if (!file) {
        InternalBugPrinter("Cannot open %s\n", std::string(path).c_str());
        return std::nullopt;
    }
    const uint32_t crc = Crc32File(kCrc32Start, file.get());
    ResourceTable& resources = client.resources;
    if (const uint32_t known = resources.FindIndex(crc); known != kNoClientId) return Cid{CidKind::kResource, known};
    // Taking the checksum moved the stream on, and the cache has to get the file from its first
    // byte.
    std::rewind(file.get());
    Cache& cache = resources.MainCache();
    const std::string name(GetFileName(path));
    if (!cache.IsOpen() || !cache.AddFile(file.get(), name, GetRscTypeByExt(name)) || !cache.FindByCrc(crc)) {
        InternalBugPrinter("Failed to add upload file to cache\n");
        return std::nullopt;
    }
    return ResolveCachedFileArgument(client, crc);
}

std::optional<Cid> ResolveCachedFileArgument(ZalkClientCore& client, uint32_t crc) {
    ResourceTable& resources = client.resources;
    if (const uint32_t known = resources.FindIndex(crc); known != kNoClientId) return Cid{CidKind::kResource, known};
    Cache& cache = resources.MainCache();
    if (!cache.IsOpen() || !cache.FindByCrc(crc)) {
        // Waiting for an answer to an upload that never starts would hold the command for ever.
        InternalBugPrinter("Lost crc\n");
        return std::nullopt;
    }
    GameLink* link = client.connection.Link();
    // Without a link nothing is queued, so the result is nothing: the null `Cid` would leave the
    // command waiting.
    if (!link) return std::nullopt;
    link->QueueFile(ClientSocket::NewCacheUpload(cache, MessageType::kUpload, crc, kNoFileId, false));
    return Cid::Null();
}

}  // namespace orvak::client
