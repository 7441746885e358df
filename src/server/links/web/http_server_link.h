#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <string>
#include <string_view>

#include "server/links/server_side_link.h"
#include "server/links/web/web_request.h"
#include "utils/scheduling/global_timer.h"

namespace orvak::server {

/// The header lines that the routes share, as browsers have always met them, without their line ends.
inline constexpr std::string_view kFreshOnly = "Cache-Control: max-age=0";
inline constexpr std::string_view kNeverKept = "Cache-Control: no-store, no-cache, max-age=0";
inline constexpr std::string_view kGzipEncoding = "Content-Encoding: gzip";
inline constexpr std::string_view kInlineFileName = "Content-Disposition: inline; filename=";

/// How the headers of a reply with a body are to read. Their order differs from route to route, as browsers have
/// always met it.
struct BodyReply {
    const char* contentType = nullptr;     ///< None when null.
    bool mayCompress = false;              ///< It goes out as gzip when the browser takes that.
    const std::string* packed = nullptr;   ///< The body compressed already, where that is kept.
    std::string fileName;                  ///< For "Content-Disposition"; none when empty.
    std::string cacheControl{kFreshOnly};  ///< The whole "Cache-Control" line, without its line end.
    bool encodingBeforeLength = false;
    bool stampsTime = false;  ///< "Last-Modified" is now.
};

/// The world's own small web server, on the port of the game protocol, for the browser client: its page and files,
/// the world's resources, pages and icons, and the WebSocket that the client plays over. Requests are answered one at
/// a time in the order in which they come; the connection stays open, and is closed after a minute without one.
///
/// Browsers must not crowd out players. A request is taken only once the reply before it has gone, which is once the
/// peer's own buffers have room for it, so that a browser that reads nothing is soon served nothing more; and none
/// while the replies that all browsers have left unread pass `kMostUnsentInAll`; meanwhile their connections are not
/// read. Browsers together have a few requests answered a turn, however many they are, each in its turn. Connections
/// are kept to `kMostLinksPerAddress` from one address and to a quarter of the descriptors that the process may open in
/// all: past either, the connection that has gone longest without a request is closed.
class HttpServerLink final : public ServerSideLink {
public:
    static constexpr std::time_t kIdleSeconds = 60;
    static constexpr size_t kMostUnsentInAll = size_t{64} << 20;
    static constexpr size_t kMostLinksPerAddress = 32;

    HttpServerLink() = default;
    ~HttpServerLink() override;

    /// A `LinkFactory`.
    static LinkPtr<ServerSideLink> Make(const std::string& address);

    /// What the world would send this client has nowhere to go.
    void Send(MessageView) override {}
    void OnTick() override;
    bool IsIdentified() const override { return true; }
    bool QueueFile(OutgoingFile) override { return false; }
    void ExpectTopicFile(uint32_t) override {}

    // For the routes of the request under way.

    const HttpRequest& Request() const { return request; }
    /// Whether a player's browser of this address has shown itself, so that later requests need no check.
    bool IsConfirmed() const { return isConfirmed; }
    void Confirm() { isConfirmed = true; }
    /// Answers with the server error and reads nothing more.
    void Refuse();

    void ReplyWithBody(const BodyReply& reply, std::string_view body);
    void ReplyNotFound();
    void ReplyServerError();
    /// A 307 to this path of the world's web server, with this body.
    void ReplyRedirect(std::string_view path, std::string_view body = {});
    /// Exactly these bytes.
    void ReplyRaw(std::string_view reply);

    /// "host:port" as the browser named the world, else the world's address and port.
    std::string HostAndPort() const;

    /// What replies wait for browsers in all, and how many of their connections are open.
    static size_t UnsentInAll();
    static size_t LinkCountInAll();

private:
    void Connected() override;
    void Disconnected() override;
    bool WaitsForLogin() const override { return false; }
    void WriteReady() override;

    void TakeRequests();
    bool MayTakeRequest() const;
    void WaitForRoom();
    bool TakeTurnShare();
    void ReturnTurnShare();
    void WaitForNextTurn();
    static void ServeNextTurn();
    void CountUnsent();
    void ReplyGone();
    void ReleaseUnsent();
    void Enrol();
    static void CloseToMakeRoom(HttpServerLink& oldest);
    void Leave();
    void NoteRequest();
    void TakeFirstBytes(const FirstBytes& first) override;
    bool ReadMessages() override;
    size_t UnfinishedInputMemory() const override { return reader.HeldMemory(); }
    /// That of the request under way: each may come from another page.
    std::optional<std::string> OpeningPage() const override { return PageOfRequest(request); }

    void TakeBytes(std::string_view bytes);
    void HandleRequest();
    void UpgradeToWebSocket();
    void ServeWebFolderFile(std::string_view name);
    void ServeQuery();
    void ServeStartPage();

    HttpRequestReader reader;
    HttpRequest request;
    /// Of the connection, or of its last whole request.
    std::time_t lastActivity = std::time(nullptr);
    bool isConfirmed = false;
    bool isRefused = false;
    size_t unsent = 0;  ///< Of the last reply, counted in all until it has gone.
    bool waitsForRoom = false;
    bool isEnrolled = false;
    std::string enrolledAddress;
    bool waitsForTurn = false;
    std::list<HttpServerLink*>::iterator inAll;  ///< Its places in the lists of browsers' links.
    std::list<HttpServerLink*>::iterator inAddress;
};

}  // namespace orvak::server
