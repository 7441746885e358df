// The receiving side of a link's file transfers. Sizes, counts and offsets are the peer's word: nothing is written
// beyond the declared size, and a file counts as complete only when all of it has come.

#include <algorithm>
#include <utility>

#include "net/links/client_socket.h"
#include "utils/diagnostics/crash_trace.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/streams.h"
#include "utils/resources/cache.h"

namespace orvak {
namespace {

/// Looked up for every packet, since the cache may drop the entry in between.
CacheEntry* TargetEntry(const NetFile& file) {
    return file.cache && file.hasCacheEntry ? file.cache->FindByCrc(file.crc) : nullptr;
}

bool Inflates(const NetFile& file) {
    return file.compressed && !file.storeCompressed;
}

uint32_t StoredSize(const NetFile& file) {
    return file.compressed && file.storeCompressed ? file.transportSize : file.size;
}

bool AwaitsAnswer(const NetFile& file) {
    return file.requested > file.packetsDone;
}

/// Gives whether the sender has the data.
bool ReadDescription(NetFile& file, NetMsgReader& packet) {
    const bool hasData = packet.GetByte() != 0;
    file.size = packet.GetLong();
    file.typeFlags = RscType{packet.GetByte()};
    file.SetPath(packet.GetString());
    file.secondName = packet.GetString();
    file.compressed = !packet.AtEnd() && packet.GetByte() != 0;
    file.transportSize = file.compressed ? packet.GetLong() : file.size;
    return hasData;
}

bool ReserveCacheEntry(NetFile& file) {
    // An entry that is there but failed the test of soundness is pinned, or is arriving over another link.
    file.hasCacheEntry =
        !file.cache->FindByCrc(file.crc) &&
        file.cache->AddEntry(file.DisplayName(), file.typeFlags, file.size, file.crc, CacheEntryFlag::kReceiving);
    if (!file.hasCacheEntry) InternalBugPrinter("Failed to add space to cache '%s'\n", file.cache->DisplayName());
    return file.hasCacheEntry;
}

void BeginInflating(NetFile& file) {
    if (const CacheEntry* entry = TargetEntry(file)) {
        file.inflatedTo = {file.cache->Stream(), entry->DataPosition()};
    } else {
        file.inflatedTo = {file.file, file.fileOffset};
    }
    file.inflater.BeginDecompress(file.inflatedTo.stream, file.inflatedTo.position, file.size);
}

/// A cache may move its entries, or change its file, between two packets.
bool InflaterIsOnTarget(const NetFile& file) {
    if (!file.hasCacheEntry) return file.file && file.file == file.inflatedTo.stream;
    const CacheEntry* entry = TargetEntry(file);
    return entry && file.inflatedTo == NetFile::Place{file.cache->Stream(), entry->DataPosition()};
}

bool Inflate(NetFile& file, ByteView data, bool isLast) {
    zStream& inflater = file.inflater;
    if (!InflaterIsOnTarget(file) || !inflater.SeekOutput()) return false;
    inflater.Decompress(data);
    if (isLast) inflater.EndDecompress();
    file.bytesReceived = inflater.GetTotalOut();
    if (inflater.Failed()) InternalBugPrinter("Zip error: %s\n", inflater.ErrorText().c_str());
    return !inflater.Failed();
}

bool Store(NetFile& file, ByteView data, uint32_t offset, bool isLast) {
    if (offset != file.bytesReceived || data.size() > StoredSize(file) - offset) return false;
    file.bytesReceived += static_cast<uint32_t>(data.size());
    if (file.hasCacheEntry) {
        CacheEntry* entry = TargetEntry(file);
        file.hasCacheEntry = entry && file.cache->WriteEntryData(*entry, data, offset);
        return file.hasCacheEntry;
    }
    if (!file.file) return false;
    if (WriteAt(file.file, uint64_t{file.fileOffset} + offset, data) && (!isLast || std::fflush(file.file) == 0)) {
        return true;
    }
    InternalBugPrinter("Error downloading data: %s\n", GetLastErrorText().c_str());
    return false;
}

bool WritePacket(NetFile& file, NetMsgReader& packet) {
    const uint32_t offset = packet.GetLong();
    if (!packet.Ok()) return false;
    if (file.storeCompressed && !file.compressed) {
        InternalBugPrinter("Unexpected compression mixture (%d,%d)\n", file.compressed, file.storeCompressed);
        return false;
    }
    const bool isLast = file.packetsDone >= file.packetCount;
    const ByteView data = packet.GetRest();
    if (!(Inflates(file) ? Inflate(file, data, isLast) : Store(file, data, offset, isLast))) return false;
    if (!isLast || file.bytesReceived == StoredSize(file)) return true;
    InternalBugPrinter("Missing download data: %u/%u (%u,%u)\n", file.bytesReceived, StoredSize(file), file.packetsDone,
                       file.packetCount);
    return false;
}

/// Verifies the entry of a download that has ended. One that is not whole and sound goes.
void CloseCacheEntry(NetFile& file) {
    if (!file.hasCacheEntry) return;
    CacheEntry* entry = TargetEntry(file);
    const bool isClosed = entry && (!entry->flags.Has(CacheEntryFlag::kReceiving) || file.cache->CompleteEntry(*entry));
    if (!isClosed) InternalBugPrinter("Failed to complete download\n");
    file.hasCacheEntry = isClosed && file.cache->TouchByCrc(file.crc, /*pin=*/false);
    file.complete &= file.hasCacheEntry;
}

/// The most downloads that the report of an unexpected packet lists.
constexpr size_t kListedDownloads = 8;

void ReportUnexpectedPacket(const DownloadList& downloads, const NetFile& file, uint32_t number, uint32_t count) {
    InternalBugPrinter("Unexpected file transmission (packet_num = %u (expected = %u),max=%u,pid=%u)\n", number,
                       file.packetsDone, count, file.pid);
    // The head of the list, since a peer that sends such packets again and again decides how long the list is.
    size_t listed = 0;
    for (const RefPtr<NetFile>& download : downloads.Files()) {
        if (listed++ == kListedDownloads) break;
        InternalDebugPrinter("Download list: crc=%u, %u/%u, %d\n", download->crc, download->packetsDone,
                             download->packetCount, static_cast<int32_t>(download->pid));
    }
    if (downloads.Count() > kListedDownloads) {
        InternalDebugPrinter("Download list: %zu more\n", downloads.Count() - kListedDownloads);
    }
}

}  // namespace

RefPtr<NetFile> ClientSocket::ExpectFile(Cache* cache, NetMsgType type, uint32_t crc, uint32_t pid, uint32_t context) {
    RefPtr<NetFile> file = MakeRef<NetFile>(type, crc, pid);
    file->cache = cache;
    file->context = context;
    QueueDownload(file, /*start=*/true);
    return file;
}

void ClientSocket::QueueDownload(RefPtr<NetFile> file, bool start) {
    downloads.Add(std::move(file));
    if (start && downloads.Count() == 1) RequestFirstDownload();
}

void ClientSocket::RequestFirstDownload() {
    if (downloads.IsEmpty() || AwaitsAnswer(downloads.Front())) return;
    NetFile& first = downloads.Front();
    if (!PrepareTarget(first)) return FinishDownload(first);
    SendFileControl(first, FileControl::kRequest);
}

/// A file's data is given its place when its turn comes, not when it is accepted: a peer that offers thousands of files
/// and sends none of them holds room for one.
bool ClientSocket::PrepareTarget(NetFile& file) {
    // Before its header a file is not accepted, and has no data yet.
    if (file.targetReady || file.packetsDone == 0) return true;
    if (!(file.cache ? ReserveCacheEntry(file) : file.file != nullptr)) return false;
    if (Inflates(file)) BeginInflating(file);
    file.targetReady = true;
    return true;
}

NetFile* ClientSocket::FindDownload(NetMsgType type, uint32_t crc, uint32_t pid) const {
    return downloads.Find(type, crc, pid);
}

bool ClientSocket::IsDownloading(const NetFile& file) const {
    return downloads.Contains(file);
}

void ClientSocket::SendFileControl(NetFile& file, FileControl code) {
    const RefPtr keepAlive(this);
    NetMsg message = file.NewMessage();
    message.PutByte(ToUnderlying(code));
    if (code == FileControl::kRequest) {
        message.PutLong(file.packetsDone);
        file.requested = file.packetsDone + 1;
    }
    SendMsg(message);
    FlushHeldOutput();
}

void ClientSocket::ReceiveFilePacket(const NetMsg& message) {
    const RefPtr keepAlive(this);
    NetMsgReader packet(message);
    const uint32_t crc = packet.GetLong();
    const uint32_t pid = packet.GetLong();
    const uint32_t number = packet.GetLong();
    const uint32_t count = packet.GetLong();
    RefPtr<NetFile> file(FindDownload(message.type, crc, pid));
    const bool expected = bool(file);
    if (!packet.Ok() || (!expected && number != 0)) return;
    if (!expected) file = MakeRef<NetFile>(message.type, crc, pid);

    if (number != file->packetsDone) {
        ReportUnexpectedPacket(downloads, *file, number, count);
        FinishDownload(*file);
    } else if (file->packetsDone++ == 0) {
        file->packetCount = count;
        ReceiveFileHeader(*file, packet, expected);
    } else {
        ReceiveFileData(*file, packet);
    }
    FilesChanged();
}

void ClientSocket::ReceiveFileHeader(NetFile& file, NetMsgReader& packet, bool expected) {
    const bool hasData = ReadDescription(file, packet);
    if (expected) {
        PrepareDownload(file, hasData && packet.Ok() ? DownloadChoice::kAccept : DownloadChoice::kRefuse);
    } else if (packet.Ok() && (hasData || file.size == 0)) {
        TakeOffer(file);
    }
}

void ClientSocket::TakeOffer(NetFile& file) {
    if (waitingOffers >= kMostWaitingOffers) {
        if (!std::exchange(refusingOffers, true)) OffersRefused(file);
        return PrepareDownload(file, DownloadChoice::kRefuse);
    }
    refusingOffers = false;
    file.offerWaits = true;
    ++waitingOffers;
    FileOffered(file);
    // An owner that kept no reference to the offer, and so never answers it, has let it go: it waits for nothing.
    if (file.offerWaits && file.RefCount() == 1) {
        file.offerWaits = false;
        --waitingOffers;
    }
}

void ClientSocket::OffersRefused(const NetFile& first) {
    InternalDebugPrinter("Refused the offered file %s and the offers after it: %zu offered files wait already\n",
                         first.DisplayName().c_str(), waitingOffers);
}

void ClientSocket::ReceiveFileData(NetFile& file, NetMsgReader& packet) {
    const uint32_t offset = file.bytesReceived;
    if (!WritePacket(file, packet)) {
        InternalBugPrinter("Failed to write download data\n");
        return FinishDownload(file);
    }
    DownloadProgress(file.DisplayName(), file.size, Inflates(file) ? file.bytesReceived : offset);
    if (!IsDownloading(file)) return;
    if (file.packetsDone < file.packetCount) return SendFileControl(file, FileControl::kRequest);
    file.complete = true;
    FinishDownload(file);
}

void ClientSocket::PrepareDownload(NetFile& file, DownloadChoice choice) {
    downloads.Add(RefPtr(&file));
    if (choice == DownloadChoice::kAccept) return BeginDownload(file);
    file.complete = choice == DownloadChoice::kAlreadyHere;
    FinishDownload(file);
}

void ClientSocket::BeginDownload(NetFile& file) {
    if (file.cache && file.cache->TouchByCrc(file.crc, /*pin=*/false)) {
        file.complete = file.hasCacheEntry = true;
        return FinishDownload(file);
    }
    if (!file.cache && !file.file) return FinishDownload(file);
    if (file.packetsDone >= file.packetCount || (file.cache && file.size == 0)) {
        // Nothing more comes: an empty file is whole, and one whose data never comes is not.
        file.complete = file.size == 0 && (!file.cache || ReserveCacheEntry(file));
        return FinishDownload(file);
    }
    if (&downloads.Front() == &file) RequestFirstDownload();
}

void ClientSocket::FinishDownload(NetFile& file) {
    TraceCheckpoint();
    const RefPtr keepAlive(this);
    const RefPtr finished(&file);
    downloads.Remove(file);
    if (std::exchange(file.offerWaits, false)) --waitingOffers;
    file.inflater.Reset();

    const bool wasComplete = file.complete;
    CloseCacheEntry(file);
    if (!wasComplete) {
        SendFileControl(file, FileControl::kCancel);
    } else if (file.requested == 0 && (file.crc != kNoFileId || file.pid != kNoFileId || file.size != 0)) {
        SendFileControl(file, FileControl::kDone);
    }
    DownloadDone(file);
    RequestFirstDownload();
}

void ClientSocket::FinishDownloads() {
    // Taken off the list first, or the end of each would ask the peer for the next.
    for (const RefPtr<NetFile>& file : downloads.TakeAll()) FinishDownload(*file);
}

void ClientSocket::CancelDownload() {
    if (!downloads.IsEmpty()) FinishDownload(downloads.Front());
}

}  // namespace orvak
