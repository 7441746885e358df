#include "server/players/output/resource_batches.h"

#include <algorithm>
#include <list>

#include "server/model/world/world_extension.h"
#include "server/players/output/client_sending.h"
#include "server/players/output/file_sending.h"
#include "utils/bytes/byte_writer.h"
#include "utils/bytes/checksums.h"
#include "utils/bytes/stream_cipher.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/streams.h"
#include "utils/resources/cache.h"
#include "utils/resources/rsc_table.h"

namespace orvak::server {
namespace {

/// The fastest: batches are written while the client waits.
constexpr int kCompressionLevel = 1;
/// The pool takes a batch that scores this much or more.
constexpr int kGoodEnoughScore = 90;
/// Beyond this many batches, an old one is written anew rather than another made.
constexpr size_t kBatchesBeforeReuse = 10;
constexpr uint64_t kIdleMilliseconds = 1000;
/// A single resource smaller than this goes as a file offer of its own.
constexpr uint32_t kLargestLoneResource = 2000;
constexpr uint8_t kRecordMark = 1;
/// A record goes through the compressor in pieces of this size at most.
constexpr size_t kRecordChunkSize = 1024;

struct ResourceBatchPool : WorldExtension {
    std::list<std::shared_ptr<ResourceBatch>> batches;  ///< The newest first.
};

bool IsIdle(const ResourceBatch& batch) {
    return uint64_t{world.ticks - batch.lastUse} * world.settings.tickMilliseconds > kIdleMilliseconds;
}

/// Whether the client keeps it enciphered: music, sounds and pictures other than icon operations.
bool IsEncipherable(RscType type) {
    using enum RscType;
    constexpr RscType kTypes[] = {kMusic, kSound, kIcon, kBmp, kPng, kJpeg, kGif};
    return std::ranges::count(kTypes, PlainRscType(type)) > 0;
}

/// Rewrites a stored header as that of an enciphered entry: its type and CRC as an enciphered cache would hold them.
void MarkEnciphered(std::span<uint8_t> header, const CacheEntry& entry) {
    header[0] = ToUnderlying(EncipheredRscType(entry.type));
    std::ranges::copy(EncodeExportCrc(entry.crc), header.subspan(1, 4).begin());
}

}  // namespace

void ResourceBatch::Reset() {
    resources.clear();
    written = false;
    contentCrc = kCrc32Start;
    contentSize = fileSize = useCount = lastUse = 0;
    // The file is written anew from its start; one that cannot be cut goes, and the next write makes another.
    if (file && !TruncateFile(file.get(), 0)) Close();
}

void ResourceBatch::Close() {
    resources.clear();
    file.reset();
    if (removeOnClose && !path.empty()) RemoveFile(path);
    removeOnClose = false;
    path.clear();
}

bool ResourceBatch::ContainsAll(const ResourceBatch& request) const {
    return std::ranges::includes(resources, request.resources);
}

uint64_t ResourceBatch::MissingSize(const ResourceBatch& request) const {
    uint64_t missing = 0;
    for (const ResourceId id : resources) {
        if (request.resources.contains(id)) continue;
        if (const CacheEntry* entry = world.resources->GetEntry(id)) missing += entry->size;
    }
    return missing;
}

int ResourceBatch::CoverScore(const ResourceBatch& request, const ResourceBatch& batch) {
    if (!batch.ContainsAll(request)) return 0;
    if (batch.resources.size() == request.resources.size()) return 100;
    const uint64_t missing = batch.MissingSize(request);
    if (missing == 0) return 100;
    if (batch.contentSize == 0) return 0;
    return static_cast<int>(100 - std::min<uint64_t>(missing * 100 / batch.contentSize, 100));
}

bool ResourceBatch::WriteRecord(zStream& compressor, ResourceId id) {
    const InCache<CacheEntry> entry = world.resources->GetEntryAndCache(id);
    if (!entry) return true;
    const uint64_t length = entry->Length();
    std::FILE* const stream = entry.cache->Stream();
    if (!stream || !SeekTo(stream, entry->blockPosition)) return false;

    ByteWriter prefix;
    prefix.WriteU32(static_cast<uint32_t>(length));
    prefix.WriteU8(kRecordMark);
    compressor.Write(prefix.Bytes());
    contentSize += static_cast<uint32_t>(prefix.Size());

    // The client keeps pictures and sounds enciphered, and takes them so from the batch; what the cache holds in that
    // form already goes as it is.
    const bool enciphers = !entry.cache->IsEnciphered(*entry.item) && IsEncipherable(entry->type);
    const uint32_t headerSize = entry->HeaderSize();
    StreamCipher cipher(entry->crc);
    std::array<uint8_t, kRecordChunkSize> buffer;
    for (uint64_t done = 0; done < length;) {
        const std::span<uint8_t> chunk = std::span(buffer).first(std::min<uint64_t>(length - done, buffer.size()));
        if (!ReadBytes(stream, chunk)) return false;
        if (enciphers) {
            if (done == 0) MarkEnciphered(chunk, *entry.item);
            const uint64_t dataStart = std::max<uint64_t>(done, headerSize) - done;
            if (dataStart < chunk.size()) cipher.Decrypt(chunk.subspan(dataStart));
        }
        contentCrc = Crc32Update(contentCrc, chunk);
        compressor.Write(chunk);
        contentSize += static_cast<uint32_t>(chunk.size());
        done += chunk.size();
    }
    return !compressor.Failed();
}

bool ResourceBatch::Write() {
    if (!file) {
        path = GetTempRscFile();
        if (path.empty()) {
            InternalBugPrinter("Unable to allocate file for resource batching\n");
            return false;
        }
        file = OpenFile(path, "w+b");
        if (!file) {
            InternalBugPrinter("Unable to open file for resource batching\n");
            path.clear();
            return false;
        }
        removeOnClose = true;
    }
    zStream compressor;
    compressor.BeginCompress(kCompressionLevel, file.get());
    bool ok = true;
    for (const ResourceId id : resources) {
        if (!(ok = WriteRecord(compressor, id))) break;
    }
    compressor.EndCompress();
    ok = ok && !compressor.Failed() && std::fflush(file.get()) == 0;
    written = true;
    fileSize = static_cast<uint32_t>(orvak::FileSize(file.get()));
    return ok;
}

std::shared_ptr<ResourceBatch> GetResourceBatch(ResourceBatch& request) {
    std::list<std::shared_ptr<ResourceBatch>>& batches = world.extensions.Get<ResourceBatchPool>().batches;
    for (const std::shared_ptr<ResourceBatch>& batch : batches) {
        const int score = ResourceBatch::CoverScore(request, *batch);
        if (batch->IsWritten() && score >= kGoodEnoughScore) return batch;
    }
    std::shared_ptr<ResourceBatch> chosen;
    if (batches.size() > kBatchesBeforeReuse) {
        const auto reusable = std::ranges::find_if(batches.rbegin(), batches.rend(), [](const auto& batch) {
            return batch.use_count() == 1 && (batch->Resources().size() < 2 || IsIdle(*batch));
        });
        if (reusable != batches.rend()) {
            chosen = *reusable;
            batches.erase(std::next(reusable).base());
            chosen->Reset();
        }
    }
    if (!chosen) chosen = std::make_shared<ResourceBatch>();
    chosen->TakeResources(request);
    if (!chosen->Write()) {
        InternalBugPrinter("Failed to create rsc batch\n");
        return nullptr;
    }
    batches.push_front(chosen);
    return chosen;
}

void SendRequestedResources(ServerClient& client, std::span<const ResourceId> ids) {
    if (!std::ranges::all_of(ids, [](ResourceId id) { return world.resources->GetFile(id) != nullptr; })) {
        return SendGoodbye(client.index, GoodbyeReason::kKilled);
    }
    ResourceBatch request;
    for (const ResourceId id : ids) request.AddResource(id);
    if (request.Resources().empty()) return;
    if (request.Resources().size() == 1) {
        const ResourceId id = *request.Resources().begin();
        const CacheEntry* entry = world.resources->GetEntry(id);
        // A small resource comes by itself, unless it is of a kind that the client does not play or show: it asked
        // for it all the same, as for a sound that a page names, and gets it in a batch as a large one.
        if (entry && entry->size < kLargestLoneResource && ShowsMedia(client, entry->type)) {
            if (!OfferFileToClient(client, {.file = {ValueTag::kResource, id}, .action = FileAction::kLoadResource})) {
                SendGoodbye(client.index, GoodbyeReason::kKilled);
            }
            return;
        }
    }
    const std::shared_ptr<ResourceBatch> batch = GetResourceBatch(request);
    UniqueFile stream = batch ? OpenFile(batch->Path(), "rb") : nullptr;
    if (!stream || !client.link) return SendGoodbye(client.index, GoodbyeReason::kKilled);
    ++batch->useCount;
    batch->lastUse = world.ticks;
    OutgoingFile file{.name = "resources",
                      .action = "##action=load_rsc",
                      .type = RscType::kCache,
                      .crc = batch->ContentCrc(),
                      .size = batch->ContentSize(),
                      .compressedSize = batch->FileSize(),
                      .file = std::move(stream),
                      .source = batch};
    if (!client.link->QueueFile(std::move(file))) SendGoodbye(client.index, GoodbyeReason::kKilled);
}

}  // namespace orvak::server
