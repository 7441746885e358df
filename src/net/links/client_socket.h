#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "net/links/block_input.h"
#include "net/links/byte_queue.h"
#include "net/links/connect_attempt.h"
#include "net/links/download_list.h"
#include "net/links/frame_format.h"
#include "net/links/link_stats.h"
#include "net/links/net_file.h"
#include "net/links/net_msg.h"
#include "net/links/socket_lib.h"
#include "platform/clocks.h"
#include "utils/containers/ref_counted.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/global_timer.h"

namespace orvak {

class ServerSocket;

/// A link's place in the table of a `ServerSocket`.
using LinkIndex = uint16_t;
inline constexpr LinkIndex kNoLinkIndex = 0xFFFF;

enum class LinkState : uint8_t { kOpen = 0, kClosing = 1, kClosed = 2 };

/// The most files that a peer may offer and leave waiting, for the owner's answer, for their turn or for their data.
/// Each one that it offers beyond them is refused, and it hears so.
inline constexpr size_t kMostWaitingOffers = 1024;

/// The base of every connection, or link: it frames and buffers messages, and carries files beside them. Two links of
/// one process can be joined without a socket. What it is sent while the event loop handles a turn is gathered, and
/// written when the turn's events have all been handled, with one call of the system however many messages it holds.
///
/// A link made with `new` is ended by `Destroy` (see `LinkPtr`), which may be called at any time, from its own handlers
/// too: it is deleted when the last reference goes. `RefPtr<ClientSocket>` holds one; a link starts with none. A link
/// may also be a member or a local, if it is never destroyed from within one of its calls or while a task refers to it.
/// Only `IncRef` and `DecRef` may be called off the event loop's thread; see link_tasks.h.
class ClientSocket : public ClassyCallbackCleanup {
public:
    using FileList = std::list<RefPtr<NetFile>>;

    ClientSocket();
    /// Lets go of the connection without calling `Disconnected`.
    virtual ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // Life cycle.

    /// Ends in `Connected` or `Disconnected`, possibly before it returns. The name for status texts is "host:port"
    /// unless one is given; an empty one keeps the attempt out of them.
    LookupId Connect(std::string_view host, std::string_view port, std::optional<std::string_view> linkName = {});
    /// The null time is no limit.
    void SetConnectTimeout(TimeValue timeout) { connecting.SetTimeout(timeout); }
    /// A link to this machine leaves from the loopback address of a world's connections, with the world's standing,
    /// unless it is one of the few that act for the user, or that their peer judges by what they prove.
    void SetSource(platform::Source from) { connecting.SetSource(from); }
    /// Takes over a connected socket.
    void Attach(SocketId newSocket, std::string_view newAddress);
    /// Each of the two links must be joined to the other.
    void ConnectLoopback(ClientSocket* other);
    /// Gives the socket up, still open and with its unread input, for another link to `Attach`.
    SocketId DetachSocket();

    /// Sends what is waiting, ends the output, and is closed when the peer has ended its own.
    void Close();
    /// Drops what is waiting for room. Output gathered in the present turn is first offered to the system, as it would
    /// have been at once without the gathering; so it is when the socket is reset, or detached.
    void CloseNow();
    /// Resets the connection too.
    void Abort();
    /// Reads no more. The link closes once there is nothing left to write.
    void EndInput();
    /// While paused the socket is not read: what the peer sends waits in the system's buffers, and then in its own.
    void PauseInput(bool paused);
    bool IsInputPaused() const { return inputPaused; }
    void ShutdownOutput();
    void Destroy();

    void IncRef() { references.fetch_add(1, std::memory_order_relaxed); }
    void DecRef();
    int32_t RefCount() const { return references; }
    /// From the start of `Destroy`: the close that it makes already reports true.
    bool IsDestroyed() const { return deleteWhenFree; }

    LinkState State() const { return state; }
    bool IsOpen() const { return state == LinkState::kOpen; }
    bool IsConnected() const { return IsOpen() && socket != kNoSocket; }
    bool IsConnecting() const { return connecting.IsUnderway(); }
    bool IsLoopback() const { return IsLoopbackSocket(socket); }
    SocketId Socket() const { return socket; }
    ClientSocket* LoopbackPartner() const { return partner; }

    // Traffic.

    /// For every whole message, which the handler may change or move from.
    virtual void HandleMsg(NetMsg& message) = 0;
    /// False when the link is not open or the message cannot go to this peer.
    virtual bool SendMsg(const NetMsg& message);
    /// Bytes as they are, without a frame.
    void WriteData(ByteView bytes);
    /// Writes now what is held, or gathered for the end of the turn.
    void FlushHeldOutput();
    /// Whether output waits because the system would not take it: what is held or gathered has not been offered yet.
    bool HasPendingOutput() const { return !output.IsEmpty() && !holding && !gathering; }
    size_t OutputSize() const { return output.Size(); }
    /// The memory that holds what the peer has left unread of the output.
    size_t UnreadMemory() const { return HasPendingOutput() ? output.Capacity() : 0; }
    /// When the peer last took some of the output, or when the link was made if it never has.
    platform::MonotonicTime LastTaken() const { return lastTaken; }
    bool HasRoom() const;
    /// Whether a frame has begun to arrive.
    bool IsReaderBusy() const { return reader.stage != ReadStage::kFrameStart; }
    /// The memory that holds what the peer has sent of frames that have yet to be handled.
    size_t UnhandledInputMemory() const { return (IsReaderBusy() ? input.HeapMemory() : 0) + blockInput.Size(); }
    bool HasSeenBytes() const { return bytesSeen; }
    bool HasSeenMessage() const { return messageSeen; }
    bool IsInputFinished() const { return inputFinished; }
    /// Whether the output has been ended and the peer has acknowledged all of it: closing now loses it nothing.
    bool HasDeliveredAll() const;

    /// Brings the socket's registration in line with what the link needs now. Call it after setting `wantsOutput`.
    void UpdateCallbacks();
    void FreezeCallbacks() { ++freezeCount; }
    void ThawCallbacks();

    /// Of the peer for an accepted link, of this end for an outgoing one. Empty once the link is closed.
    const std::string& GetAddress() const { return address; }
    /// Of the peer.
    const std::string& GetFirstAddress() const { return firstAddress; }
    const std::string& GetName() const { return name; }
    uint16_t GetRemotePort() const;
    /// The numeric address and port that a connected socket reached; none without one.
    std::optional<SocketAddress> GetPeerAddress() const;
    void SetMyAddressFromSocket();

    // Sending files. The owner passes the messages of a transfer's type to `HandleFileMsg`.

    /// For a CRC that the cache lacks, the record tells the peer that there is no data.
    static RefPtr<NetFile> NewCacheUpload(Cache& cache, NetMsgType type, uint32_t crc, uint32_t pid, bool encipher,
                                          uint32_t context = 0);
    /// Offers a file: its data waits until the peer asks.
    void QueueFile(RefPtr<NetFile> file);
    /// Sends a file as fast as the link takes it.
    void QueueActiveUpload(RefPtr<NetFile> file);
    void HandleFileMsg(const NetMsg& message, uint32_t context = 0);
    /// A match that was waiting becomes the first active upload.
    NetFile* FindUpload(NetMsgType type, uint32_t crc, uint32_t pid);
    void SendNextPacket(NetFile& file);
    void FinishUpload(NetFile& file);
    void CancelUpload();
    bool HasUploads() const { return !activeUploads.empty() || !waitingUploads.empty(); }
    const FileList& ActiveUploads() const { return activeUploads; }
    const FileList& WaitingUploads() const { return waitingUploads; }

    // Receiving files, one after another. The owner passes the messages of a transfer's type to `ReceiveFilePacket`.

    RefPtr<NetFile> ExpectFile(Cache* cache, NetMsgType type, uint32_t crc, uint32_t pid, uint32_t context = 0);
    void QueueDownload(RefPtr<NetFile> file, bool start);
    void ReceiveFilePacket(const NetMsg& message);
    /// The answer to `FileOffered`. To accept, first give the record a cache or an open file.
    void PrepareDownload(NetFile& file, DownloadChoice choice);
    void FinishDownload(NetFile& file);
    void CancelDownload();
    void SendFileControl(NetFile& file, FileControl code);
    NetFile* FindDownload(NetMsgType type, uint32_t crc, uint32_t pid) const;
    const FileList& Downloads() const { return downloads.Files(); }
    /// The files that the peer offered which are not yet done, `kMostWaitingOffers` at most.
    size_t WaitingOffers() const { return waitingOffers; }

    void CancelAllFiles();

    /// On the prototype of a `ServerSocket`: a link made with `new` for a connection that it has accepted.
    virtual ClientSocket* CreateLink(LinkIndex, ServerSocket&) { return nullptr; }

    // What the two ends settle between them, and what the owner chooses. A change counts from the next frame.

    LinkIndex tableIndex = kNoLinkIndex;
    /// The table that holds it, which it tells when it closes.
    ServerSocket* owner = nullptr;
    uint32_t peerVersion = 0;  ///< 0 while it is not known.
    uint32_t scrambleKey = 0;  ///< 0 for none.
    SequenceMode sequenceMode = SequenceMode::kNone;
    uint16_t sequenceNumber;  ///< Of the next frame; random at first.
    uint32_t sequenceRuleVersion = 0;
    bool wantsOutput = false;     ///< While set, `WriteReady` is called whenever there is room.
    bool holdOutput = false;      ///< Gathers small writes for up to a tenth of a second, past the end of the turn.
    bool drained = false;         ///< Cleared when a write leaves bytes behind.
    bool drainedDefault = false;  ///< What `drained` returns to when they have gone.
    size_t maxOutputSize = 8 * size_t{NetMsg::kSizeLimit};  ///< A peer that leaves more than this unread is dropped.
    LinkStats stats;

protected:
    /// Once `Connect` has found the address, before a socket is opened for it: false closes the link instead, as an
    /// address that is not found does.
    virtual bool MayConnectTo(const SocketAddress& /*found*/) { return true; }
    virtual void Connected() {}
    virtual void Disconnected() {}
    /// Must write something or clear `wantsOutput`.
    virtual void WriteReady() {}
    virtual void DecodeFailed() {}
    /// `Destroy` was called while there were references.
    virtual void DestroyDeferred() {}
    /// After the reads of a socket's event, whatever they brought.
    virtual void InputRead() {}
    /// After anything was added to the output, whoever wrote it; the link may have written some of it already.
    virtual void OutputAdded() {}

    /// Called when a connection begins like another protocol, with the bytes that have been consumed. To take it over,
    /// `DetachSocket` and answer true. `lineEnd` is empty unless the peer began with one. `StartFlash` gets a whole
    /// policy request, or nothing for a binary connection.
    virtual bool StartTelnet(std::string_view /*lineEnd*/, ByteView /*firstBytes*/) { return false; }
    virtual bool StartFlash(ByteView /*policyRequest*/) { return false; }
    virtual bool StartHttp(ByteView /*firstBytes*/) { return false; }
    /// A connection began like no protocol that the link knows, and is closed next.
    virtual void RefusedUnknownStart(ByteView /*firstBytes*/) {}

    /// `complete` tells how a transfer ended.
    virtual void UploadDone(NetFile&) {}
    virtual void DownloadDone(NetFile&) {}
    virtual void UploadProgress(std::string_view /*name*/, uint32_t /*total*/, uint32_t /*sent*/) {}
    virtual void DownloadProgress(std::string_view /*name*/, uint32_t /*total*/, uint32_t /*received*/) {}
    virtual void FilesChanged() {}
    virtual void FileRequested(NetMsgType, uint32_t /*crc*/, uint32_t /*pid*/, uint32_t /*context*/) {}
    /// Answer with `PrepareDownload`, now or, holding a reference, later.
    virtual void FileOffered(NetFile&) {}
    /// The peer offered a file while `kMostWaitingOffers` waited, which was refused: told for the first of each run of
    /// such offers, which lasts until an offer is taken again.
    virtual void OffersRefused(const NetFile& first);

    /// Called again and again when there is input, while it answers true. Links without frames override it.
    virtual bool ReadMessages();
    /// The number of bytes that were there, possibly 0. The end of the input gives 0 too, and calls `EndInput`.
    size_t ReadData(std::span<uint8_t> buffer);
    /// Numbers, scrambles and frames a message as `SendMsg` does, for a link that wraps its frames in something else.
    void EncodeFrame(const NetMsg& message, ByteQueue& out);

    bool bytesSeen = false;
    bool messageSeen = false;

private:
    void ReleaseSockets();
    void ReleaseConnection();
    void ConnectDone(SocketId connected);
    void OnSocketEvent(SocketId eventSocket, SocketEvents events);
    SocketEvents WantedEvents() const;
    void RegisterFor(SocketEvents mode);
    void LeavePartner();

    bool ReadLoopback();
    bool Fill(std::span<uint8_t> part);
    bool ReadFrameStart();
    bool ReadHeader();
    bool OfferToOtherProtocols();
    bool BeginLine(ReadStage stage, std::string_view start);
    bool ReadLine();
    bool BeginBody(NetMsgType type, uint32_t length);
    bool ReadBody();
    bool TakeMessage(const FrameReadState& frame);
    bool TakeCompressedBlock(const FrameReadState& frame);
    bool TakeBigHeader();
    void CountCompression(const FrameReadState& frame, uint32_t packedLength, size_t inflatedLength);
    bool AbortReading();

    bool SendLoopback(const NetMsg& message);
    uint32_t KeyFor(const NetMsg& message) const;
    template <typename Append>
    void AddOutput(Append append);
    void WriteSoon();
    void WriteNow();
    void StopGathering();
    void WriteGatheredBeforeClose();
    static void WriteGatheredOutput();
    /// Drops what the system takes of the output. False when the connection is broken.
    [[nodiscard]] bool OfferOutput();
    void OnWrite(bool fromSocket);
    bool CanProduceOutput() const;

    void StartWaitingUpload();
    void SendPacket(NetFile& file);
    void FinishUploads(const FileList& uploads);
    bool AppendFileData(NetFile& file, NetMsg& packet);
    void ReceiveFileHeader(NetFile& file, NetMsgReader& packet, bool expected);
    /// Hands the owner a file that the peer offers, or refuses it while too many wait. The caller holds the one
    /// reference to it that the owner does not take.
    void TakeOffer(NetFile& file);
    void ReceiveFileData(NetFile& file, NetMsgReader& packet);
    void BeginDownload(NetFile& file);
    void RequestFirstDownload();
    [[nodiscard]] bool PrepareTarget(NetFile& file);
    bool IsDownloading(const NetFile& file) const;
    void FinishDownloads();

    SocketLib& sockets = SocketLib::Instance();
    std::atomic<int32_t> references = 0;
    std::atomic<bool> deleteWhenFree = false;
    LinkState state = LinkState::kOpen;
    SocketId socket = kNoSocket;
    bool socketHandedOver = false;
    bool inputFinished = false;
    bool inputPaused = false;
    bool outputFinished = false;
    int freezeCount = 0;
    std::string address;
    std::string firstAddress;
    std::string name;

    ConnectAttempt connecting;
    uint32_t attempt = 0;  ///< Grows with each connection, so that a caller can tell when its own has been replaced.

    FrameReadState reader;
    NetMsg input;
    BlockInput blockInput;  ///< What a compressed block holds; it is read before the socket.
    int lineCount = 0;

    ByteQueue output;
    bool holding = false;
    bool gathering = false;
    size_t gatherSlot = 0;  ///< Where it is among the links that gather, while it does.
    platform::MonotonicTime lastTaken = platform::MonotonicCoarseNow();
    bool backedUp = false;
    bool producing = false;  ///< Inside the loops that make output, which must not start again.
    GlobalTimer holdTimer;

    ClientSocket* partner = nullptr;
    bool partnerEnded = false;
    std::list<NetMsg> loopbackInput;

    FileList activeUploads;
    FileList waitingUploads;
    DownloadList downloads;
    size_t waitingOffers = 0;
    bool refusingOffers = false;
    bool sendingPacket = false;
};

struct LinkDestroyer {
    void operator()(ClientSocket* link) const { link->Destroy(); }
};

/// Owns a link, and ends it with `Destroy`.
template <typename Link>
using LinkPtr = std::unique_ptr<Link, LinkDestroyer>;

template <typename Link, typename... Arguments>
LinkPtr<Link> MakeLink(Arguments&&... arguments) {
    return LinkPtr<Link>(new Link(std::forward<Arguments>(arguments)...));
}

}  // namespace orvak
