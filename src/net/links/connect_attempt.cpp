// The way of an outgoing link to its socket.

#include "net/links/connect_attempt.h"

#include <utility>

#include "utils/diagnostics/crash_trace.h"

namespace orvak {

LookupId ConnectAttempt::Start(std::string_view host, std::string_view port, std::string_view linkName, FoundHook found,
                               DoneHook done) {
    Cancel();
    // The texts may belong to something that a hook replaces.
    const std::string hostText(host);
    const std::string portText(port);
    name = linkName;
    onFound = std::move(found);
    onDone = std::move(done);
    const uint32_t thisAttempt = generation;
    const auto onAddress = [this, thisAttempt](std::optional<SocketAddress> address) {
        if (generation == thisAttempt) LookupDone(address);
    };
    const LookupId started = sockets.GetSocketAddress(hostText, portText, onAddress, this);
    if (started != kNoLookup) lookup = started;
    return started;
}

void ConnectAttempt::LookupDone(std::optional<SocketAddress> address) {
    TraceCheckpoint();
    lookup = kNoLookup;
    const Found verdict = address ? onFound(*address) : Found::kRefuse;
    if (verdict == Found::kDrop) return;
    if (verdict == Found::kRefuse) {
        const DoneHook done = onDone;
        return done(kNoSocket);
    }
    if (!TimeLib::IsNullTime(timeout)) timer.Start(timeout, TimerMode::kOneShot, [this] { TimedOut(); });
    const auto onConnected = [this, done = onDone](SocketId connected) {
        socket = kNoSocket;
        timer.Abort();
        done(connected);
    };
    // A connection that fails at once has been told of already, and its owner may be gone.
    const SocketId pending = sockets.OpenClientSocket(*address, name, onConnected, this, source);
    if (pending != kNoSocket) socket = pending;
}

void ConnectAttempt::TimedOut() {
    const DoneHook done = onDone;
    Cancel();
    done(kNoSocket);
}

void ConnectAttempt::Cancel() {
    ++generation;
    timer.Abort();
    sockets.CloseSocket(std::exchange(socket, kNoSocket));
    sockets.CancelNSLookup(std::exchange(lookup, kNoLookup));
}

void ConnectAttempt::Abort() {
    sockets.KillSocket(std::exchange(socket, kNoSocket));
    Cancel();
}

}  // namespace orvak
