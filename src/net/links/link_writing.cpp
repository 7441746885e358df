// How a link frames, gathers and writes its output.

#include <chrono>
#include <new>
#include <utility>
#include <vector>

#include "net/links/client_socket.h"
#include "utils/containers/scoped_value.h"
#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

constexpr size_t kHoldThreshold = 4096;
constexpr std::chrono::milliseconds kHoldDelay{100};
constexpr uint32_t kFirstBigMessageVersion = 341;
/// More than this is written at once rather than gathered further, so that a turn's output costs little memory.
constexpr size_t kMostGathered = 64 * 1024;

/// The links whose output waits for the end of the turn, in the order in which they began to gather. A link empties
/// its place when it writes or closes before then. Event loop thread only.
std::vector<ClientSocket*>& GatheringLinks() {
    static auto* const links = new std::vector<ClientSocket*>();
    return *links;
}

}  // namespace

bool ClientSocket::SendMsg(const NetMsg& message) {
    if (!IsConnected()) return false;
    if (message.type == FrameType::kNoMessage || message.HasError()) {
        CloseNow();
        return false;
    }
    if (IsLoopback()) return SendLoopback(message);

    const uint32_t length = message.Length() + (KeyFor(message) != 0);
    const bool peerTakesBig = peerVersion == 0 || peerVersion >= kFirstBigMessageVersion;
    if (length >= NetMsg::kSizeLimit || (length > kMaxPlainFrameLength && !peerTakesBig)) return false;
    AddOutput([&] { EncodeFrame(message, output); });
    return true;
}

bool ClientSocket::SendLoopback(const NetMsg& message) {
    if (!partner) {
        // What the partner sent before it left is still to be read; the link closes after that.
        if (loopbackInput.empty()) Abort();
        return false;
    }
    partner->loopbackInput.push_back(message);
    if (partner->loopbackInput.size() == 1) {
        RegisterFor(WantedEvents());
        partner->UpdateCallbacks();
    }
    return true;
}

uint32_t ClientSocket::KeyFor(const NetMsg& message) const {
    if (message.type == FrameType::kCompressedBlock) return 0;
    return message.key != 0 ? message.key : scrambleKey;
}

void ClientSocket::EncodeFrame(const NetMsg& message, ByteQueue& out) {
    std::optional<uint16_t> number;
    if (sequenceMode == SequenceMode::kOutgoing) {
        number = std::exchange(sequenceNumber, NextSequenceNumber(sequenceNumber, sequenceRuleVersion));
    }
    AppendFrame(out, message.type, message.Body(), KeyFor(message), number);
}

void ClientSocket::WriteData(ByteView bytes) {
    if (socket > kNoSocket && !bytes.empty()) AddOutput([&] { output.Append(bytes); });
}

template <typename Append>
void ClientSocket::AddOutput(Append append) {
    if (outputFinished) return;
    const bool isBackedUp = HasPendingOutput();
    try {
        append();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return CloseNow();
    }

    if (isBackedUp) {
        // The socket says when it has room again. If it never does, the peer must not cost all our memory.
        if (output.Size() > maxOutputSize) return Abort();
    } else if (!gathering && (holding || holdOutput) && output.Size() < kHoldThreshold) {
        holding = true;
        if (!holdTimer.IsRunning()) holdTimer.Start(kHoldDelay, TimerMode::kOneShot, [this] { FlushHeldOutput(); });
    } else {
        WriteSoon();
    }
    OutputAdded();
}

void ClientSocket::FlushHeldOutput() {
    if (holding || gathering) WriteNow();
}

/// A turn in which the world talks to many players sends each of them many messages: gathered, they take one call of
/// the system for each link, where one for each message took most of the turn. What the loops that make output when
/// there is room write goes at once, as they stop when there is none.
void ClientSocket::WriteSoon() {
    if (gathering && output.Size() < kMostGathered) return;
    if (!sockets.IsInTurn() || producing || output.Size() >= kMostGathered) return WriteNow();
    if (std::exchange(holding, false)) holdTimer.Abort();
    std::vector<ClientSocket*>& links = GatheringLinks();
    if (links.empty()) sockets.AtTurnEnd(WriteGatheredOutput);
    gathering = true;
    gatherSlot = links.size();
    links.push_back(this);
}

void ClientSocket::WriteGatheredOutput() {
    // A link's handling of its write may close others, which leave their places, or run the loop, whose own turn's
    // end writes all that are left.
    std::vector<ClientSocket*>& links = GatheringLinks();
    for (size_t place = 0; place < links.size(); ++place) {
        ClientSocket* const link = std::exchange(links[place], nullptr);
        if (!link) continue;
        const RefPtr keepAlive(link);
        link->gathering = false;
        link->WriteNow();
    }
    links.clear();
}

void ClientSocket::StopGathering() {
    if (std::exchange(gathering, false)) GatheringLinks()[gatherSlot] = nullptr;
}

/// Output sent before a close was gone as far as the sender could tell, as it would have been without the gathering.
/// The socket takes what it has room for, and nothing is called back.
void ClientSocket::WriteGatheredBeforeClose() {
    if (!gathering) return;
    StopGathering();
    // A broken connection is about to go anyway.
    if (socket > kNoSocket) static_cast<void>(OfferOutput());
}

bool ClientSocket::OfferOutput() {
    const std::optional<size_t> taken = sockets.WriteSocket(socket, output.Bytes());
    if (!taken) return false;
    if (*taken != 0) lastTaken = platform::MonotonicCoarseNow();
    ++stats.writes;
    stats.written.wireBytes += static_cast<uint32_t>(*taken);
    output.Drop(*taken);
    return true;
}

void ClientSocket::WriteNow() {
    if (std::exchange(holding, false)) holdTimer.Abort();
    StopGathering();
    if (socket == kNoSocket) return;
    if (!OfferOutput()) return Abort();
    if (!output.IsEmpty()) {
        drained = false;
        backedUp = true;
    } else if (std::exchange(backedUp, false)) {
        drained = drainedDefault;
    }
    UpdateCallbacks();
}

bool ClientSocket::HasRoom() const {
    return IsLoopback() ? partner && partner->loopbackInput.empty() : output.IsEmpty();
}

bool ClientSocket::CanProduceOutput() const {
    return IsConnected() && !outputFinished && (wantsOutput || !activeUploads.empty());
}

void ClientSocket::OnWrite(bool fromSocket) {
    if (producing && !fromSocket) return;
    const RefPtr keepAlive(this);
    if (fromSocket && output.IsEmpty() && !CanProduceOutput()) {
        sockets.LogPrintf("Write callback called for socket with no data to send\n");
    }

    const ScopedFlag guard(producing);
    if (!output.IsEmpty()) WriteNow();
    while (CanProduceOutput() && HasRoom() && wantsOutput) {
        const uint32_t writtenBefore = stats.written.wireBytes;
        WriteReady();
        if (stats.written.wireBytes == writtenBefore) break;
    }
    while (CanProduceOutput() && HasRoom() && !activeUploads.empty()) SendNextPacket(*activeUploads.front());
    UpdateCallbacks();
}

}  // namespace orvak
