#include "server/links/web/http_server_link.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <list>
#include <ranges>
#include <unordered_map>

#include "net/http/mime_types.h"
#include "net/protocol/handshake.h"
#include "platform/io/descriptor.h"
#include "server/links/web/resource_routes.h"
#include "server/links/web/start_page.h"
#include "server/links/web/web_client_params.h"
#include "server/links/web/web_files.h"
#include "server/model/hosting/hosting_state.h"
#include "server/players/clients/client_table.h"
#include "utils/bytes/digests.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/format.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

constexpr size_t kReadSize = 4096;
constexpr int kRequestsPerTurn = 8;
/// However many browsers there are, they have no more answered in all between two turns of theirs, so that the world
/// and its players keep the rest of the loop's time.
constexpr int kRequestsPerTurnInAll = 64;
/// What the system may hold of a reply beyond what the peer has room for: a reply counts as gone, and the next request
/// is taken, only once the peer has taken most of it, so that one who reads nothing is served no more than its own
/// buffers hold.
constexpr size_t kMostUnsentBySystem = 16 * 1024;
constexpr std::chrono::milliseconds kTurnDelay{1};

constexpr std::string_view kPolicy =
    "<cross-domain-policy>\n<allow-access-from domain=\"*\" to-ports=\"*\"/>\n</cross-domain-policy>";
constexpr std::string_view kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::string_view kNotFound = "Not Found";
constexpr std::string_view kServerError = "Internal Server Error";

std::string StatusLine(int status, std::string_view reason) {
    return StrFormat("HTTP/1.1 %d %.*s\r\n", status, static_cast<int>(reason.size()), reason.data());
}

std::string Header(std::string_view name, std::string_view value) {
    return StrCat(name, ": ", value, "\r\n");
}

std::string ErrorReply(int status, std::string_view text) {
    return StrCat(StatusLine(status, text), Header("Content-Length", std::to_string(text.size() + 2)), "\r\n", text,
                  "\r\n");
}

std::string NowInHttpForm() {
    return StringEditor().AddTimeStr(std::time(nullptr), "DDD, DD MMM YYYY hh:mm:ss GMT").DetachStr();
}

/// An absolute target keeps what follows its scheme's colon, and "/?" begins a query alone.
std::string NormalisedPath(std::string path) {
    const size_t colon = path.find(':');
    if (colon != std::string::npos && std::all_of(path.begin(), path.begin() + colon, IsAsciiAlpha)) {
        path.erase(0, colon + 1);
    }
    if (path.starts_with("/?")) path.erase(0, 1);
    return path;
}

std::string_view BeforeQuery(std::string_view path) {
    return path.substr(0, std::min(path.find('?'), path.size()));
}

std::string WebFolder() {
    std::string folder = GetWebFile("");
    if (!folder.empty()) EnsureTrailingSep(folder);
    return folder;
}

std::string JsonPair(std::string_view name, std::string_view value) {
    StringEditor pair;
    pair << '"';
    pair.AddJavaScriptEncoded(name);
    pair << "\":\"";
    pair.AddJavaScriptEncoded(value);
    pair << '"';
    return pair.DetachStr();
}

/// Never destroyed, as the browsers' links are not.
StartPageCache& StartPages() {
    static StartPageCache& pages = *new StartPageCache;
    return pages;
}

/// Never destroyed, as the browsers' links are not.
WebFileCache& WebFiles() {
    static WebFileCache& files = *new WebFileCache;
    return files;
}

/// The connections of browsers, each list by the time of their last request, the longest without one first.
struct BrowserLinks {
    std::list<HttpServerLink*> all;
    std::unordered_map<std::string, std::list<HttpServerLink*>> byAddress;
    std::deque<RefPtr<HttpServerLink>> waitingForRoom;
    size_t unsent = 0;
    /// Those with requests left for a later turn, in their order.
    std::deque<RefPtr<HttpServerLink>> waitingForTurn;
    int takenThisTurn = 0;
    GlobalTimer turnTimer;
};

/// Never destroyed, since links may outlive the program's statics.
BrowserLinks& Browsers() {
    static BrowserLinks& browsers = *new BrowserLinks;
    return browsers;
}

size_t MostLinksInAll() {
    constexpr size_t kLeastLinks = 16;
    return std::max(kLeastLinks, platform::DescriptorLimit() / 4);
}

}  // namespace

LinkPtr<ServerSideLink> HttpServerLink::Make(const std::string&) {
    return MakeLink<HttpServerLink>();
}

HttpServerLink::~HttpServerLink() {
    Leave();
}

size_t HttpServerLink::UnsentInAll() {
    return Browsers().unsent;
}

size_t HttpServerLink::LinkCountInAll() {
    return Browsers().all.size();
}

void HttpServerLink::Connected() {
    const RefPtr<HttpServerLink> self(this);
    if (ServerClient* client = Client()) {
        client->kindBits.Set(ConnectionKind::kHttp);
        client->clientVersion = kProtocolVersion;
        client->clientBuild = kProtocolBuild;
    }
    ServerSideLink::Connected();
    if (CheckLogin()) return;
    SocketLib::Instance().SetSocketUnsentLimit(Socket(), kMostUnsentBySystem);
    Enrol();
}

void HttpServerLink::Disconnected() {
    const RefPtr<HttpServerLink> self(this);
    Leave();
    ServerSideLink::Disconnected();
}

/// Joins the lists, making room first: the link of that address, or of any, that has gone longest without a request.
void HttpServerLink::Enrol() {
    BrowserLinks& browsers = Browsers();
    enrolledAddress = GetAddress();
    std::list<HttpServerLink*>& neighbours = browsers.byAddress[enrolledAddress];
    if (neighbours.size() >= kMostLinksPerAddress) CloseToMakeRoom(*neighbours.front());
    if (browsers.all.size() >= MostLinksInAll()) CloseToMakeRoom(*browsers.all.front());
    // Closing may have emptied the address's list and dropped it.
    std::list<HttpServerLink*>& mine = browsers.byAddress[enrolledAddress];
    inAddress = mine.insert(mine.end(), this);
    inAll = browsers.all.insert(browsers.all.end(), this);
    isEnrolled = true;
}

void HttpServerLink::CloseToMakeRoom(HttpServerLink& oldest) {
    const RefPtr<HttpServerLink> keep(&oldest);
    oldest.Leave();
    oldest.CloseNow();
}

void HttpServerLink::Leave() {
    ReleaseUnsent();
    BrowserLinks& browsers = Browsers();
    const auto isThis = [this](const RefPtr<HttpServerLink>& link) { return link.Get() == this; };
    if (std::exchange(waitsForRoom, false)) std::erase_if(browsers.waitingForRoom, isThis);
    if (std::exchange(waitsForTurn, false)) std::erase_if(browsers.waitingForTurn, isThis);
    if (!std::exchange(isEnrolled, false)) return;
    browsers.all.erase(inAll);
    auto neighbours = browsers.byAddress.find(enrolledAddress);
    if (neighbours == browsers.byAddress.end()) return;
    neighbours->second.erase(inAddress);
    if (neighbours->second.empty()) browsers.byAddress.erase(neighbours);
}

void HttpServerLink::NoteRequest() {
    lastActivity = std::time(nullptr);
    if (!isEnrolled) return;
    BrowserLinks& browsers = Browsers();
    browsers.all.splice(browsers.all.end(), browsers.all, inAll);
    std::list<HttpServerLink*>& neighbours = browsers.byAddress[enrolledAddress];
    neighbours.splice(neighbours.end(), neighbours, inAddress);
}

void HttpServerLink::TakeFirstBytes(const FirstBytes& first) {
    TakeBytes(AsText(first.bytes));
}

bool HttpServerLink::ReadMessages() {
    const RefPtr<HttpServerLink> self(this);
    if (State() == LinkState::kClosed) return false;
    std::array<uint8_t, kReadSize> bytes;
    const size_t count = ReadData(bytes);
    if (count == 0) return false;
    // A link that takes no more requests still reads, to see the peer hang up: unread input would keep it from closing.
    if (!IsOpen() || !Client()) return DiscardAfterDrop(count);
    if (!isRefused) TakeBytes(AsText(ByteView(bytes.data(), count)));
    return true;
}

void HttpServerLink::TakeBytes(std::string_view bytes) {
    if (!reader.Append(bytes)) return Abort();
    TakeRequests();
}

void HttpServerLink::TakeRequests() {
    for (int taken = 0; IsOpen() && !isRefused && Client(); ++taken) {
        if (!MayTakeRequest()) return WaitForRoom();
        if (taken == kRequestsPerTurn || !TakeTurnShare()) return WaitForNextTurn();
        std::optional<HttpRequest> next = reader.TakeRequest();
        if (!next) return ReturnTurnShare();
        request = std::move(*next);
        HandleRequest();
    }
}

/// A request is one of the messages that the input of all links may begin in a turn of the loop, too.
bool HttpServerLink::TakeTurnShare() {
    BrowserLinks& browsers = Browsers();
    if (browsers.takenThisTurn == kRequestsPerTurnInAll || !SocketLib::Instance().TakeMessageBudget(Socket())) {
        return false;
    }
    ++browsers.takenThisTurn;
    return true;
}

void HttpServerLink::ReturnTurnShare() {
    --Browsers().takenThisTurn;
}

/// A browser that sends many requests at once has them answered a few at a time, and all browsers together no more
/// than their share of a turn, so that players' turns come between.
void HttpServerLink::WaitForNextTurn() {
    PauseInput(true);
    if (std::exchange(waitsForTurn, true)) return;
    BrowserLinks& browsers = Browsers();
    browsers.waitingForTurn.emplace_back(this);
    if (!browsers.turnTimer.IsRunning()) browsers.turnTimer.Start(kTurnDelay, TimerMode::kPeriodic, ServeNextTurn);
}

/// Those that wait go in their order, each with its few requests, until the share of the turn is spent; a link that
/// still has requests then waits again behind the others.
void HttpServerLink::ServeNextTurn() {
    BrowserLinks& browsers = Browsers();
    browsers.takenThisTurn = 0;
    for (size_t waiting = browsers.waitingForTurn.size(); waiting > 0 && browsers.takenThisTurn < kRequestsPerTurnInAll;
         --waiting) {
        const RefPtr<HttpServerLink> next = std::move(browsers.waitingForTurn.front());
        browsers.waitingForTurn.pop_front();
        next->waitsForTurn = false;
        // One whose reply is still going is taken up again once it has gone.
        if (next->waitsForRoom || next->unsent != 0) continue;
        next->PauseInput(false);
        next->TakeRequests();
    }
    if (browsers.waitingForTurn.empty()) browsers.turnTimer.Abort();
}

bool HttpServerLink::MayTakeRequest() const {
    return unsent == 0 && Browsers().unsent < kMostUnsentInAll;
}

/// Reads nothing until the last reply has gone, or until the replies of all have room again.
void HttpServerLink::WaitForRoom() {
    PauseInput(true);
    if (unsent != 0 || waitsForRoom) return;
    waitsForRoom = true;
    Browsers().waitingForRoom.emplace_back(this);
}

void HttpServerLink::CountUnsent() {
    const size_t now = OutputSize();
    if (now == unsent) return;
    if (now == 0) return ReplyGone();
    BrowserLinks& browsers = Browsers();
    browsers.unsent = browsers.unsent - unsent + now;
    unsent = now;
    // To hear when it has gone.
    wantsOutput = true;
    UpdateCallbacks();
}

void HttpServerLink::ReleaseUnsent() {
    Browsers().unsent -= std::exchange(unsent, 0);
}

void HttpServerLink::WriteReady() {
    ReplyGone();
}

void HttpServerLink::ReplyGone() {
    const RefPtr<HttpServerLink> self(this);
    wantsOutput = false;
    ReleaseUnsent();
    // Those that waited for room in all go first, in their order, then this one.
    BrowserLinks& browsers = Browsers();
    while (!browsers.waitingForRoom.empty() && browsers.unsent < kMostUnsentInAll) {
        RefPtr<HttpServerLink> next = std::move(browsers.waitingForRoom.front());
        browsers.waitingForRoom.pop_front();
        next->waitsForRoom = false;
        next->PauseInput(false);
        next->TakeRequests();
    }
    if (waitsForRoom) return;
    PauseInput(false);
    TakeRequests();
}

void HttpServerLink::OnTick() {
    const RefPtr<HttpServerLink> self(this);
    if (!IsOpen()) return;
    // A reply that goes, however slowly, is activity.
    const size_t unsentBefore = unsent;
    CountUnsent();
    if (unsent < unsentBefore) lastActivity = std::time(nullptr);
    if (waitsForRoom && Browsers().unsent < kMostUnsentInAll) {
        std::erase_if(Browsers().waitingForRoom,
                      [this](const RefPtr<HttpServerLink>& link) { return link.Get() == this; });
        waitsForRoom = false;
        PauseInput(false);
        TakeRequests();
    }
    if (std::time(nullptr) - lastActivity < kIdleSeconds) return;
    // A reply that has not moved for so long will not be read.
    if (unsent != 0) return Abort();
    CloseWithinLinger();
}

void HttpServerLink::HandleRequest() {
    NoteRequest();
    JudgeStanding();
    const std::string path = NormalisedPath(request.path);
    if (request.isBad || path.empty()) return ReplyServerError();
    if (request.webSocketKey) return UpgradeToWebSocket();
    if (EqualsNoCase(path, "/crossdomain.xml")) {
        return ReplyRaw(StrCat(StatusLine(200, "OK"), Header("Content-Type", "text/xml"),
                               Header("Content-Length", std::to_string(kPolicy.size())), "\r\n", kPolicy));
    }
    if (StartsWithNoCase(path, "/res/")) return ServeWebFolderFile(BeforeQuery(path).substr(5));
    const std::string_view route = BeforeQuery(path);
    if (EqualsNoCase(route, "/query") || EqualsNoCase(route, "/query/")) return ServeQuery();
    if (EqualsNoCase(route, "/play") || EqualsNoCase(route, "/play/")) return ServeStartPage();
    ServeResourceRoute(*this, path);
}

void HttpServerLink::UpgradeToWebSocket() {
    Sha1Context context;
    Sha1Init(context);
    Sha1Update(context, AsBytes(*request.webSocketKey));
    Sha1Update(context, AsBytes(kWebSocketGuid));
    const Sha1Digest digest = Sha1Final(context);
    const std::string answer =
        StrCat("HTTP/1.1 101 Switching Protocols\r\n", "Upgrade: websocket\r\n", "Connection: Upgrade\r\n",
               Header("Sec-WebSocket-Accept", StringEditor().AddBase64(digest).View()), "\r\n");
    const std::string origin = request.host.value_or("");
    const std::optional<std::string> page = PageOfRequest(request);
    // The connection is a player's now, whose output is bounded in its own way.
    SocketLib::Instance().SetSocketUnsentLimit(Socket(), std::nullopt);
    if (BecomeBrowser({.isWebSocket = true, .greeting = answer, .origin = origin, .page = page})) return Leave();
    ReplyServerError();
}

void HttpServerLink::ServeWebFolderFile(std::string_view name) {
    const std::string path = GetWebFile(name);
    const std::string folder = WebFolder();
    const std::string shownName = path.starts_with(folder) ? path.substr(folder.size()) : path;
    WebFile* file = WebFiles().Find(path, shownName);
    if (!file) return ReplyNotFound();
    ReplyWithBody({.contentType = file->ContentType(),
                   .mayCompress = file->IsText(),
                   .packed = file->IsText() && request.acceptsGzip ? file->Packed() : nullptr,
                   .fileName = shownName,
                   .encodingBeforeLength = true},
                  file->Data());
}

void HttpServerLink::ServeQuery() {
    std::string url = StrCat("http://", request.host ? *request.host : WorldAddress());
    while (url.ends_with('/')) url.pop_back();
    url += "/play";
    LoadWebClientScripts();
    std::string body =
        "{" + JsonPair("url", url) + "," + JsonPair("version", StrFormat("%u.%u", kProtocolVersion, kProtocolBuild));
    for (const QueryParam& parameter : WebClientParameters()) {
        if (parameter.name.starts_with('_') || parameter.name == "url") continue;
        body += "," + JsonPair(parameter.name, parameter.value);
    }
    body += "}";
    ReplyWithBody(
        {.contentType = GetMimeType({}, RscType::kOther, ".json"), .mayCompress = true, .encodingBeforeLength = true},
        std::move(body));
}

void HttpServerLink::ServeStartPage() {
    const StartPage& page = StartPages().For(WebFolder());
    ReplyWithBody({.contentType = "text/html",
                   .mayCompress = true,
                   .packed = page.packed ? &*page.packed : nullptr,
                   .cacheControl = std::string(kNeverKept)},
                  page.text);
}

void HttpServerLink::ReplyWithBody(const BodyReply& reply, std::string_view body) {
    std::optional<std::string> made;
    const std::string* packed = nullptr;
    if (reply.mayCompress && request.acceptsGzip) {
        packed = reply.packed;
        if (!packed && (made = GzipCompress(body))) packed = &*made;
    }
    if (packed) body = *packed;
    const BodyPart part = ResolveHttpRange(std::exchange(request.ranges, {}), static_cast<uint32_t>(body.size()));

    const std::string encoding = packed ? StrCat(kGzipEncoding, "\r\n") : "";
    const std::string disposition =
        reply.fileName.empty() ? "" : StrCat(kInlineFileName, GetUrlEncodedStr(reply.fileName), "\r\n");
    const std::string length = Header("Content-Length", std::to_string(part.length));
    std::string head = StatusLine(part.length < body.size() ? 206 : 200, "OK");
    head += Header("Access-Control-Allow-Origin", "*");
    if (reply.contentType) head += Header("Content-Type", reply.contentType);
    head += reply.encodingBeforeLength ? encoding + disposition + length : disposition + length + encoding;
    if (part.isPartial) {
        head += Header("Content-Range", StrFormat("%u-%u/%zu", part.start, part.start + part.length - 1, body.size()));
    }
    head += StrCat(reply.cacheControl, "\r\n");
    if (reply.stampsTime) head += Header("Last-Modified", NowInHttpForm());
    head += "\r\n";
    head.append(std::string_view(body).substr(part.start, part.length));
    ReplyRaw(head);
}

void HttpServerLink::ReplyNotFound() {
    lastActivity = std::time(nullptr);
    ReplyRaw(ErrorReply(404, kNotFound));
}

void HttpServerLink::ReplyServerError() {
    lastActivity = std::time(nullptr);
    ReplyRaw(ErrorReply(500, kServerError));
}

void HttpServerLink::Refuse() {
    isRefused = true;
    ReplyServerError();
}

void HttpServerLink::ReplyRedirect(std::string_view path, std::string_view body) {
    ReplyRaw(StrCat(StatusLine(307, "Temporary Redirect"), Header("Access-Control-Allow-Origin", "*"), kFreshOnly,
                    "\r\n", Header("Location", StrCat("http://", HostAndPort(), path)),
                    Header("Content-Length", std::to_string(body.size())), "\r\n", body));
}

void HttpServerLink::ReplyRaw(std::string_view reply) {
    Write(reply);
    FlushHeldOutput();
    CountUnsent();
}

std::string HttpServerLink::HostAndPort() const {
    if (request.host) return *request.host;
    return StrFormat("%s:%u", WorldAddress().c_str(), hosting.port);
}

}  // namespace orvak::server
