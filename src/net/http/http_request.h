#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/http/http_terms.h"
#include "net/http/response_parser.h"
#include "platform/io/sockets.h"
#include "utils/addresses/url_parts.h"
#include "utils/containers/ref_counted.h"
#include "utils/files/string_to_file.h"
#include "utils/scheduling/classy_callback.h"
#include "utils/scheduling/time_value.h"

namespace orvak {

class HttpClient;

/// One fetch of an "http://" address. Derive from it, make it with `MakeRef`, and call `SetUrl` and `Start`. It is kept
/// alive until it has completed, so the caller need not hold on to it. It belongs to the event loop's thread.
class HttpRequest : public QXRefBase, public ClassyCallbackCleanup {
public:
    static constexpr int kMaxRedirects = 10;

    HttpRequest();
    ~HttpRequest() override;

    void SetUrl(std::string_view text, bool alsoAsFirst = false);
    /// Redirects change these two, but not the first address.
    const std::string& Url() const { return url; }
    const UrlParts& Address() const { return address; }
    const std::string& FirstUrl() const { return firstUrl; }

    /// Where the body goes. Unless one of these is called before `Start`, that is a temporary file.
    void SetOutputFile(UniqueFile file);
    void KeepBodyInMemory() { sink = Sink::kMemory; }
    /// A body that was kept in memory.
    const std::string& Body() const { return body; }
    /// The file with the body, positioned at its end. A temporary file that is detached is no longer removed.
    std::FILE* PeekAtFile() { return fileSink.PeekAtFile(); }
    UniqueFile DetachFile() { return fileSink.DetachFile(); }

    /// Shares a connection with other requests. Without this, `Start` makes one that serves this request alone.
    void SetClient(std::shared_ptr<HttpClient> newClient) { client = std::move(newClient); }
    HttpClient* Client() const { return client.get(); }
    /// `Completed` may be called before this returns.
    void Start();
    /// Completes a request that is under way with `HttpError::kCancelled`.
    void Cancel();

    const HttpResponse& Response() const { return parser.Response(); }
    HttpError Error() const { return Response().error; }
    const std::string& ErrorText() const { return Response().errorText; }
    /// For the body, from the address and the content type. It is the server's word: check it before use as a path.
    const std::string& FileName() const { return fileName; }

    HttpMethod method = HttpMethod::kGet;  ///< Or `kHead`.
    bool askClose = false;
    bool fullAddressForm = false;  ///< As a proxy wants it.
    TimeValue connectTimeout{60, 0};
    /// A body longer than this ends the request with `HttpError::kTooLarge`, as soon as its stated length is known or
    /// once that much has come, and what was stored of it is let go. None: no bound.
    std::optional<uint64_t> bodyLimit;

protected:
    /// Once for each `Start`, however it ended.
    virtual void Completed() {}
    /// For a body whose length was given.
    virtual void Progress(const std::string& /*fileName*/, uint64_t /*length*/, uint64_t /*received*/) {}
    /// Once the address of the server, or of one that it redirects to, is found, before a connection is opened to it:
    /// false fails the request as a server that cannot be reached does.
    virtual bool MayConnectTo(const platform::SocketAddress& /*found*/) { return true; }

private:
    friend class HttpClient;
    enum class Sink { kUnset, kFile, kMemory };

    bool IsFetchable() const;
    std::string Port() const;
    std::string RequestText() const;
    void Feed(std::string_view& input);
    void StoreBody(std::string_view bytes);
    bool PassesBodyLimit(uint64_t length) const;
    void FailAsTooLarge();
    void MakeTmpFileIfNeeded();
    void FailToStore();
    void DeriveFileName();
    bool FollowRedirect();
    void ResetResponse();
    void Conclude();

    std::string url;
    std::string firstUrl;
    UrlParts address;
    std::shared_ptr<HttpClient> client;
    bool sent = false;
    int redirects = 0;

    ResponseParser parser;
    std::string fileName;
    Sink sink = Sink::kUnset;
    bool tmpFileNeeded = false;  ///< The body goes to a temporary file, which has yet to be made.
    StringToFile fileSink;
    std::string body;
};

}  // namespace orvak
