// The files that pass over a `ServerSideLink`: what the world offers, what it has asked for, and uploads.

#include <utility>

#include "net/protocol/to_client.h"
#include "server/links/server_side_link.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/client_messages.h"
#include "server/players/output/client_sending.h"
#include "server/procs/proc_calls.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/resources/rsc_table.h"
#include "world_format/code/fixed_names.h"

namespace orvak::server {
namespace {

bool IsUpload(const NetFile& file) {
    return file.type == MessageType::kUpload || file.type == MessageType::kShortUpload;
}

// Gives kNoId unless the file is complete and its crc is found among the world's resources, so a
// failed transfer and an unknown one look alike to the caller.
ResourceId StoredResource(const NetFile& file) {
    const InCache<CacheEntry> entry = world.resources->FindEntryByCrc(file.crc);
    return file.complete && entry ? world.resources->GetId(*entry.item) : kNoId;
}

Cache* CacheFor(uint32_t crc) {
    return world.resources->FindIdAndCache(crc).cache;
}

}  // namespace

/// False for any other message, and for a transfer that the client has no right to.
bool ServerSideLink::HandleTransferMessage(ServerClient& client, const NetMsg& message) {
    switch (message.type.As<MessageType>()) {
        case MessageType::kTopicFile:
            // Before login a packet is taken only while this link has downloads listed.
            if (!client.IsLoggedIn() && Downloads().empty()) return false;
            // Receiving a topic file counts as activity and resets the idle time; the upload cases
            // below leave it alone.
            client.lastActiveTick = world.ticks;
            client.idleBase = 0;
            ReceiveFilePacket(message);
            return true;
        case MessageType::kUpload:
        case MessageType::kShortUpload:
            if (!client.IsLoggedIn()) return false;
            ReceiveFilePacket(message);
            return true;
        case MessageType::kRequestedFile:
        case MessageType::kOfferedFile:
            if (!client.IsLoggedIn()) return false;
            HandleFileMsg(message);
            return true;
        default: return false;
    }
}

bool ServerSideLink::QueueFile(OutgoingFile outgoing) {
    if (!IsConnected()) return false;
    const bool enciphers = IsEncipheredType(outgoing.type);
    RefPtr<NetFile> file;
    // A cached file is sent from its cache entry. Otherwise the new NetFile takes over the open
    // file, and `outgoing.file` is spent.
    if (outgoing.cache) {
        file = NewCacheUpload(*outgoing.cache, MessageType::kOfferedFile, outgoing.crc, outgoing.request, enciphers);
    } else {
        file = MakeRef<NetFile>(MessageType::kOfferedFile, outgoing.crc, outgoing.request);
        file->AdoptFile(std::move(outgoing.file));
        file->size = outgoing.size;
        file->typeFlags = outgoing.type;
        // Zero means that the file goes as it is. With a size of 1000 and a compressed size of
        // 400, `size` stays 1000 and `transportSize` becomes 400.
        if (outgoing.compressedSize != 0) {
            file->compressed = file->storeCompressed = true;
            file->transportSize = outgoing.compressedSize;
        }
        if (enciphers) file->cipher.emplace(outgoing.crc);
    }
    file->SetPath(outgoing.name);
    file->secondName = std::move(outgoing.action);
    // The source is held under the file's address until UploadDone erases it. This has to come
    // before the move below, which empties `file`.
    if (outgoing.source) uploadSources[file.Get()] = std::move(outgoing.source);
    ClientSocket::QueueFile(std::move(file));
    return true;
}

// An unknown crc is reported and nothing is queued. Enciphering is always asked for here, whereas
// QueueFile decides it by the resource type.
void ServerSideLink::FileRequested(NetMsgType type, uint32_t crc, uint32_t pid, uint32_t) {
    const InCache<CacheEntry> entry = world.resources->FindEntryByCrc(crc);
    if (!entry) return InternalBugPrinter("Failed to find cache entry crc=%u,pid=%d\n", crc, static_cast<int32_t>(pid));
    ClientSocket::QueueFile(NewCacheUpload(*entry.cache, type, crc, pid, true));
}

// The entry goes first because its key is the file's address, which a later file could be given
// again. Failure is passed on only for an offered file that did not complete, and only while the
// link still has a client.
void ServerSideLink::UploadDone(NetFile& file) {
    uploadSources.erase(&file);
    if (file.type == MessageType::kOfferedFile && !file.complete && Client()) FileSendFailed(clientIndex, file.pid);
}

void ServerSideLink::ExpectTopicFile(uint32_t crc) {
    ExpectFile(CacheFor(crc), MessageType::kTopicFile, crc, kNoFileId);
}

/// An upload of either kind, the short one too, asks the world's `AllowUpload`, which was once asked of the long kind
/// alone while any other file that a peer offered was taken at once: a file that nothing of the world asked for is
/// refused, since it would fill the world's cache as the peer chose.
void ServerSideLink::FileOffered(NetFile& file) {
    const ServerClient* client = Client();
    if (!client || !IsUpload(file)) return AnswerOffer(file, false);

    const OwnedValue name(InternStringValue(file.DisplayName()));
    const Value arguments[] = {name.Get(), MakeNumberValue(static_cast<float>(file.size))};
    // The answer may come after this function has returned, so the callback holds counted
    // references to the link and the file; plain pointers could dangle by then.
    auto answer = [link = RefPtr<ServerSideLink>(this), offer = RefPtr<NetFile>(&file)](Value result) {
        link->AnswerOffer(*offer, ValueIsTrue(result));
    };
    CallProcByName({.callback = std::move(answer)}, FixedName::kAllowUpload, client->AsValue(), arguments);
}

void ServerSideLink::AnswerOffer(NetFile& file, bool isAllowed) {
    // The client may have left while the proc was deciding; the offer is then dropped without an
    // answer.
    if (!Client() || !IsOpen()) return;
    // The cache is set before the download is prepared, and a refused file is given none.
    if (isAllowed) file.cache = CacheFor(file.crc);
    PrepareDownload(file, isAllowed ? DownloadChoice::kAccept : DownloadChoice::kRefuse);
}

void ServerSideLink::DownloadDone(NetFile& file) {
    ServerClient* client = Client();
    if (!client) return;
    const ResourceId id = StoredResource(file);
    if (file.type == MessageType::kUpload) {
        SendToClient(*client, to_client::UploadStored{id});
    } else if (file.type == MessageType::kShortUpload) {
        // Capped at kNoId before the cast to 16 bits, since cutting a larger id short could name
        // another resource.
        SendToClient(*client, to_client::ShortUploadStored{static_cast<uint16_t>(id < kNoId ? id : kNoId)});
    } else if (file.cache) {
        // Reached by a file of neither upload kind that has a cache, such as one from
        // ExpectTopicFile. One that failed is delivered too, with kNoId.
        DeliverTopicFile(clientIndex, id);
    }
}

}  // namespace orvak::server
