#include "net/http/http_server.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utils/containers/scoped_value.h"
#include "utils/strings/number_text.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {
namespace {

constexpr size_t kReadSize = 4096;
constexpr size_t kMaxRequestSize = 64 * 1024;

// A peer that asks faster than it reads is made to wait, rather than have its replies pile up here.
constexpr size_t kMaxWaitingRequests = 64;
constexpr size_t kOutputBacklog = 1024 * 1024;

SocketLib& Sockets() {
    return SocketLib::Instance();
}

}  // namespace

OrvakHttpServer::~OrvakHttpServer() {
    Close();
    while (!links.empty()) (*links.begin())->Detach();
}

uint16_t OrvakHttpServer::Open(uint16_t wantedPort, std::string_view address) {
    Close();
    socket = Sockets().OpenServerSocket(wantedPort, address);
    if (socket == kNoSocket) return 0;
    const auto onEvent = [this](SocketId, SocketEvents events) {
        events.Has(SocketEvent::kClose) ? Close() : AcceptLinks();
    };
    Sockets().RegisterSocketCallback(socket, SocketEvent::kAccept, {}, onEvent, this);
    return port = wantedPort;
}

void OrvakHttpServer::Close() {
    port = 0;
    Sockets().CloseSocket(std::exchange(socket, kNoSocket));
}

void OrvakHttpServer::AcceptLinks() {
    const SocketId accepted = Sockets().AcceptClientSocket(socket);
    if (accepted != kNoSocket) links.insert(new OrvakHttpServerLink(*this, accepted));
}

OrvakHttpServerLink::OrvakHttpServerLink(OrvakHttpServer& server, SocketId socket) : server(&server), socket(socket) {
    RegisterCallbacks();
}

void OrvakHttpServerLink::OnSocketEvent(SocketEvents events) {
    const RefPtr keepAlive(this);
    if (events.Has(SocketEvent::kClose)) return ShutdownNow();
    if (events.Has(SocketEvent::kWrite)) {
        SendBuf();
    } else {
        while (ReadMsg()) NextRequest();
    }
    NextRequest();
}

bool OrvakHttpServerLink::ReadMsg() {
    if (IsClosed() || inputEnded || queue.size() >= kMaxWaitingRequests) return false;
    std::array<uint8_t, kReadSize> buffer;
    const int32_t count = Sockets().ReadSocket(socket, buffer);
    inputEnded = count == 0;
    if (count <= 0) return false;
    if (!outputEnded) ParseInput(AsText(buffer).substr(0, count));
    return true;
}

void OrvakHttpServerLink::ParseInput(std::string_view input) {
    while (!input.empty() && !inputEnded) {
        if (const char paired = std::exchange(pairedLineEnd, '\0'); paired && input.front() == paired) {
            input.remove_prefix(1);
        }
        const size_t skipped = std::min<uint64_t>(bodyToSkip, input.size());
        input.remove_prefix(skipped);
        bodyToSkip -= skipped;

        const std::string_view piece = ConsumeUntil(input, "\r\n");
        line += piece;
        requestSize += piece.size();
        inputEnded = requestSize >= kMaxRequestSize;
        if (input.empty() || inputEnded) return;

        pairedLineEnd = input.front() == '\r' ? '\n' : '\r';
        input.remove_prefix(1);
        ParseLine(std::exchange(line, {}));
    }
}

void OrvakHttpServerLink::ParseLine(std::string_view text) {
    if (text.empty()) {
        if (!arriving) return;
        // A request's body is passed over by its length, never read as lines: a body that held request lines would
        // otherwise be answered as requests of their own, which a page's form could then send in the player's name.
        bodyToSkip = std::max<int64_t>(ParseInt64(arriving->HeaderValue("Content-Length")).value, 0);
        requestSize = 0;
        queue.push_back(std::move(arriving));
    } else if (arriving) {
        arriving->headers.emplace_back(text);
    } else {
        arriving = MakeRef<OrvakHttpRequest>(this);
        arriving->ParseRequestLine(text);
    }
}

void OrvakHttpServerLink::NextRequest() {
    if (inNextRequest) return;
    const RefPtr keepAlive(this);
    const ScopedFlag guard(inNextRequest);
    while (!queue.empty()) {
        const RefPtr<OrvakHttpRequest> request = queue.front();
        if (request->IsComplete()) {
            queue.pop_front();
            firstIsWithServer = false;
            continue;
        }
        if (firstIsWithServer || output.Size() > kOutputBacklog) break;

        firstIsWithServer = true;
        closeAfterReplies |= EqualsNoCase(request->HeaderValue("Connection"), "Close");
        request->bad || !server ? request->Reply(HttpStatus::kInternalServerError) : server->HandleRequest(*request);
    }
    closing |= queue.empty() && (closeAfterReplies || inputEnded);
    RegisterCallbacks();
}

void OrvakHttpServerLink::WriteBuffer(ByteView bytes) {
    if (IsClosed() || outputEnded) return;
    const RefPtr keepAlive(this);
    output.Append(bytes);
    SendBuf();
    RegisterCallbacks();
}

void OrvakHttpServerLink::SendBuf() {
    if (output.IsEmpty()) return;
    const std::optional<size_t> taken = Sockets().WriteSocket(socket, output.Bytes());
    taken ? output.Drop(*taken) : ShutdownNow();
}

void OrvakHttpServerLink::RegisterCallbacks() {
    if (IsClosed()) return;
    if (closing && output.IsEmpty() && !std::exchange(outputEnded, true)) Sockets().SocketSendEOF(socket);
    if (inputEnded && outputEnded) return ShutdownNow();

    SocketEvents mode;
    mode.Set(SocketEvent::kRead, !inputEnded && queue.size() < kMaxWaitingRequests);
    mode.Set(SocketEvent::kWrite, !output.IsEmpty());
    if (mode == Sockets().SocketCallbackMode(socket)) return;
    const auto onEvent = [this](SocketId, SocketEvents events) { OnSocketEvent(events); };
    Sockets().RegisterSocketCallback(socket, mode, {}, onEvent, this);
}

void OrvakHttpServerLink::Shutdown() {
    closing = true;
    RegisterCallbacks();
}

void OrvakHttpServerLink::Detach() {
    if (server) std::exchange(server, nullptr)->links.erase(this);
    Shutdown();
}

void OrvakHttpServerLink::ShutdownNow() {
    if (IsClosed()) return;
    const auto ownReference = RefPtr<OrvakHttpServerLink>::Adopt(this);
    Sockets().CloseSocket(std::exchange(socket, kNoSocket));
    if (server) std::exchange(server, nullptr)->links.erase(this);
    output.Clear();
    arriving = nullptr;
    queue.clear();
}

}  // namespace orvak
