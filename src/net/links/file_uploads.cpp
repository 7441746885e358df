// The sending side of a link's file transfers. A packet holds the two ids, its number and the number of packets. Packet
// 0 goes on to describe the file; each of the others holds an offset and the data from there.

#include <algorithm>
#include <utility>

#include "net/links/client_socket.h"
#include "utils/containers/scoped_value.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"
#include "utils/resources/cache.h"

namespace orvak {
namespace {

bool IsWorthEnciphering(RscType type) {
    using enum RscType;
    constexpr RscType kTypes[] = {kMusic, kSound, kIcon, kBmp, kPng, kJpeg, kGif};
    return std::ranges::count(kTypes, type) > 0;
}

/// Looked up for every packet, since the cache may move or drop the entry in between.
const CacheEntry* SourceEntry(const NetFile& file) {
    return file.cache && file.hasCacheEntry ? file.cache->FindByCrc(file.crc) : nullptr;
}

bool HasData(const NetFile& file) {
    return file.file || SourceEntry(file);
}

void ResetCounters(NetFile& file) {
    file.complete = false;
    file.packetsDone = file.packetCount = file.requested = 0;
}

void PlanPackets(NetFile& file) {
    if (file.cache && !file.file) {
        const CacheEntry* entry = file.cache->FindByCrc(file.crc);
        file.hasCacheEntry = entry && !entry->flags.Has(CacheEntryFlag::kReceiving);
        if (file.hasCacheEntry) file.size = entry->size;
    }
    if (!file.compressed) {
        file.transportSize = file.size;
    } else if (file.transportSize == 0 && file.size != 0) {
        InternalBugPrinter("Failed to set transport length on compressed data\n");
    }
    file.packetCount = 1 + file.transportSize / kFilePacketSize + (file.transportSize % kFilePacketSize != 0);
    if (file.cipher) file.cipher->Reset();
}

void AppendDescription(const NetFile& file, NetMsg& packet) {
    packet.PutByte(HasData(file));
    packet.PutLong(file.size);
    packet.PutByte(ToUnderlying(file.typeFlags));
    packet.PutString(file.path);
    packet.PutString(file.secondName);
    packet.PutByte(file.compressed);
    if (file.compressed) packet.PutLong(file.transportSize);
}

bool AppendFromCache(NetFile& file, NetMsg& packet, uint32_t offset, uint32_t count) {
    const CacheEntry* entry = SourceEntry(file);
    const std::span<uint8_t> room = packet.Extend(count);
    if (!entry || room.size() < count || !file.cache->ReadEntry(*entry, room, offset)) return false;
    if (file.cipher) file.cipher->Decrypt(room);
    return true;
}

bool AppendFromFile(NetFile& file, NetMsg& packet, uint32_t offset, uint32_t count) {
    if (!SeekTo(file.file, uint64_t{file.fileOffset} + offset)) {
        InternalBugPrinter("Failed to fseek() in ClientSocket::SendNextPacket(%hu,%d,%d,%u,%u): %s\n", file.type.number,
                           static_cast<int32_t>(file.crc), static_cast<int32_t>(file.pid), file.fileOffset, offset,
                           GetLastErrorText().c_str());
        return false;
    }
    return packet.PutFileBytes(file.file, count, file.cipher ? &*file.cipher : nullptr);
}

}  // namespace

RefPtr<NetFile> ClientSocket::NewCacheUpload(Cache& cache, NetMsgType type, uint32_t crc, uint32_t pid, bool encipher,
                                             uint32_t context) {
    RefPtr<NetFile> file = MakeRef<NetFile>(type, crc, pid);
    file->context = context;
    const CacheEntry* entry = cache.FindByCrc(crc);
    if (!entry) {
        InternalBugPrinter("Failed to find cache entry %u in %s\n", crc, cache.DisplayName());
        return file;
    }
    file->cache = &cache;
    file->hasCacheEntry = true;
    file->size = entry->size;
    file->typeFlags = entry->type;
    file->SetPath(entry->name);
    if (encipher && IsWorthEnciphering(entry->type)) {
        file->cipher.emplace(crc);
        file->typeFlags = EncipheredRscType(entry->type);
    }
    return file;
}

void ClientSocket::QueueFile(RefPtr<NetFile> file) {
    ResetCounters(*file);
    waitingUploads.push_back(std::move(file));
    StartWaitingUpload();
}

void ClientSocket::QueueActiveUpload(RefPtr<NetFile> file) {
    ResetCounters(*file);
    activeUploads.push_back(std::move(file));
    if (activeUploads.size() == 1 && IsConnected()) SendNextPacket(*activeUploads.front());
}

void ClientSocket::StartWaitingUpload() {
    if (!activeUploads.empty() || waitingUploads.empty() || sendingPacket || !IsConnected()) return;
    const RefPtr keepAlive(this);
    // A file without data is finished by its first packet, and then the next is due.
    while (IsConnected() && activeUploads.empty() && !waitingUploads.empty() &&
           waitingUploads.front()->packetsDone == 0) {
        SendPacket(*waitingUploads.front());
    }
}

void ClientSocket::SendNextPacket(NetFile& file) {
    const RefPtr keepAlive(this);
    SendPacket(file);
    UpdateCallbacks();
}

void ClientSocket::SendPacket(NetFile& file) {
    const RefPtr keepFile(&file);
    // Whatever the owner sends from its notifications must not draw the next packet out ahead of this one.
    const ScopedFlag producingGuard(producing);
    const ScopedFlag packetGuard(sendingPacket);

    const bool isFirst = file.packetsDone == 0;
    if (isFirst) PlanPackets(file);
    NetMsg packet = file.NewMessage();
    packet.PutLong(file.packetsDone);
    packet.PutLong(file.packetCount);
    if (isFirst) {
        AppendDescription(file, packet);
    } else if (!AppendFileData(file, packet)) {
        if (!file.path.empty()) InternalBugPrinter("Failed to send '%s'\n", file.DisplayName().c_str());
        return FinishUpload(file);
    }

    if (++file.packetsDone == file.packetCount) {
        file.complete = HasData(file);
        FinishUpload(file);
    }
    FilesChanged();
    SendMsg(packet);
    FlushHeldOutput();
}

bool ClientSocket::AppendFileData(NetFile& file, NetMsg& packet) {
    if (file.packetsDone >= file.packetCount) return false;
    if (file.compressed != file.storeCompressed) {
        InternalBugPrinter("Unexpected compression mixture\n");
        return false;
    }
    const uint32_t offset = (file.packetsDone - 1) * kFilePacketSize;
    const uint32_t count = std::min(kFilePacketSize, file.transportSize - offset);
    packet.PutLong(offset);
    if (!(file.file ? AppendFromFile : AppendFromCache)(file, packet, offset, count)) return false;
    UploadProgress(file.DisplayName(), file.transportSize, offset + count);
    return true;
}

NetFile* ClientSocket::FindUpload(NetMsgType type, uint32_t crc, uint32_t pid) {
    const auto matches = [&](const RefPtr<NetFile>& file) { return file->Matches(type, crc, pid); };
    if (const auto active = std::ranges::find_if(activeUploads, matches); active != activeUploads.end()) {
        return active->Get();
    }
    const auto waiting = std::ranges::find_if(waitingUploads, matches);
    if (waiting == waitingUploads.end()) return nullptr;
    activeUploads.splice(activeUploads.begin(), waitingUploads, waiting);
    return activeUploads.front().Get();
}

void ClientSocket::HandleFileMsg(const NetMsg& message, uint32_t context) {
    const RefPtr keepAlive(this);
    NetMsgReader fields(message);
    const uint32_t crc = fields.GetLong();
    const uint32_t pid = fields.GetLong();
    const FileControl code{fields.GetByte()};
    const uint32_t wanted = code == FileControl::kRequest ? fields.GetLong() : 0;
    if (!fields.Ok() || code > FileControl::kCancel) return;

    NetFile* const file = FindUpload(message.type, crc, pid);
    if (!file) {
        if (code == FileControl::kRequest && wanted == 0) FileRequested(message.type, crc, pid, context);
        return;
    }
    if (code == FileControl::kRequest) {
        file->requested = wanted;
        if (file->packetsDone <= wanted) SendPacket(*file);
    } else {
        if (code == FileControl::kDone) file->complete = true;
        FinishUpload(*file);
    }
    UpdateCallbacks();
}

void ClientSocket::FinishUpload(NetFile& file) {
    const RefPtr finished(&file);
    if (activeUploads.remove(finished) + waitingUploads.remove(finished) > 0) UploadDone(file);
}

void ClientSocket::FinishUploads(const FileList& uploads) {
    for (const RefPtr<NetFile>& file : FileList(uploads)) FinishUpload(*file);
}

void ClientSocket::CancelUpload() {
    if (!activeUploads.empty()) FinishUpload(*activeUploads.front());
}

void ClientSocket::CancelAllFiles() {
    const RefPtr keepAlive(this);
    const ScopedFlag startNothing(sendingPacket);
    FinishUploads(activeUploads);
    FinishUploads(waitingUploads);
    FinishDownloads();
}

}  // namespace orvak
