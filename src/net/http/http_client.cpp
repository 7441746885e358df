#include "net/http/http_client.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "utils/diagnostics/debug_io.h"

namespace orvak {
namespace {

constexpr size_t kReadSize = 16 * 1024;

}  // namespace

HttpClient::Server HttpClient::ServerOf(const HttpRequest& request) {
    return {request.Address().host.value_or(""), request.Port()};
}

void HttpClient::Enqueue(HttpRequest& request) {
    queue.emplace_back(&request);
    SendNext();
}

RefPtr<HttpRequest> HttpClient::TakeFirst() {
    RefPtr<HttpRequest> request = std::move(queue.front());
    queue.pop_front();
    return request;
}

void HttpClient::Finish(HttpRequest& request) {
    request.Conclude();
    request.Completed();
    RequestFinished(request);
}

/// Without failing the requests that wait for the same server.
void HttpClient::DropConnection() {
    server.reset();
    CloseNow();
}

void HttpClient::SendNext() {
    const RefPtr<ClientSocket> keepAlive(this);
    while (!queue.empty() && !queue.front()->IsFetchable()) Finish(*TakeFirst());
    if (queue.empty()) return DropConnection();

    HttpRequest& request = *queue.front();
    if (request.sent) return;
    const Server wanted = ServerOf(request);
    if (server && server != wanted && !sendToCurrentServer) DropConnection();
    if (!server) {
        server = wanted;
        Connect(wanted.host, wanted.port, /*linkName=*/"");
    } else if (IsConnected()) {
        request.sent = true;
        WriteData(AsBytes(request.RequestText()));
    }
}

bool HttpClient::MayConnectTo(const SocketAddress& found) {
    return queue.empty() || queue.front()->MayConnectTo(found);
}

void HttpClient::Disconnected() {
    const std::optional<Server> lost = std::exchange(server, std::nullopt);
    if (!lost) return;
    std::vector<RefPtr<HttpRequest>> ended;
    while (!queue.empty() && (queue.front()->sent || ServerOf(*queue.front()) == lost)) ended.push_back(TakeFirst());
    for (const RefPtr<HttpRequest>& request : ended) Finish(*request);
    SendNext();
}

void HttpClient::CancelRequest(HttpRequest* request) {
    const RefPtr<ClientSocket> keepAlive(this);
    const auto found = request ? std::ranges::find(queue, request, &RefPtr<HttpRequest>::Get) : queue.begin();
    if (found == queue.end()) return;
    const RefPtr<HttpRequest> cancelled = *found;
    if (found == queue.begin()) DropConnection();
    queue.erase(found);

    cancelled->parser.Fail(HttpError::kCancelled, {});
    cancelled->Conclude();
    RequestFinished(*cancelled);
    cancelled->Completed();
    SendNext();
}

bool HttpClient::ReadMessages() {
    NetMsg message(FrameType::kRawBytes);
    const size_t count = ReadData(message.Extend(kReadSize));
    if (count == 0) return false;
    message.Resize(count);
    HandleMsg(message);
    return true;
}

void HttpClient::HandleMsg(NetMsg& message) {
    const RefPtr<ClientSocket> keepAlive(this);
    if (queue.empty() || !queue.front()->sent) return;
    const RefPtr<HttpRequest> request = queue.front();
    // Only one request is out at a time, so whatever follows its response answers nothing.
    std::string_view input = AsText(message.Body());
    request->Feed(input);
    if (!request->sent || !request->parser.IsOver()) return;

    const HttpResponse& response = request->Response();
    const bool isReusable = response.error == HttpError::kNone && response.majorVersion > 0 &&
                            !response.closesConnection && !request->askClose;
    if (!isReusable) DropConnection();
    if (response.error != HttpError::kRedirecting || !request->FollowRedirect()) Finish(*TakeFirst());
    SendNext();
}

bool HttpClient::SendMsg(const NetMsg& message) {
    if (message.type == FrameType::kRawBytes) {
        const bool canSend = IsConnected();
        WriteData(message.Body());
        return canSend;
    }
    if (message.type == FrameType::kGoodbye) {
        CloseNow();
    } else {
        InternalBugPrinter("HttpClient sending message %hu/%u\n", message.type.number, message.Length());
    }
    return false;
}

}  // namespace orvak
