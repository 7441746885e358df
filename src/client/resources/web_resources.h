#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/url_resource_info.h"
#include "utils/containers/ref_counted.h"
#include "utils/resources/cache.h"
#include "utils/scheduling/classy_callback.h"

namespace orvak {
class HttpClient;
}

namespace orvak::client {

class ZalkClientCore;

/// Files that a world names by web address: single files that the interface or the map asks for, and resource
/// archives to preload. They are fetched over HTTP (or, for a hub game installed here, read from its folder), kept in
/// the cache "http_cache.rsc" beside the world's own so that a later run finds them, and the archives are opened as
/// further caches that the resource table searches before the world's.
///
/// Everything runs on the client's thread. Requests for one address wait together for one fetch.
class WebResources {
public:
    static constexpr std::string_view kCacheName = "http_cache.rsc";

    explicit WebResources(ZalkClientCore& client);
    ~WebResources();
    WebResources(const WebResources&) = delete;
    WebResources& operator=(const WebResources&) = delete;

    /// Hands the callback the file of the address, with a `UrlResourceInfo` in its data, or runs it without one when
    /// it cannot be had. With `reload` a copy kept from before is dropped first.
    void Request(std::string_view url, ClassyCallback* callback, bool reload);
    /// Fetches a resource archive and opens it as a further cache, unless that is done or under way.
    void Preload(std::string_view url);
    /// Whether the archive of that address is open.
    bool IsPreloaded(std::string_view url) const;

    /// Drops every fetch under way; those that wait for them get nothing.
    void CancelRequests();
    void FreePreloadedCaches();
    /// At the client's close: the archives and the web cache.
    void Close();

    /// Opened on first use; null when it cannot be.
    Cache* WebCache();

private:
    class Fetch;
    class ZipStore;

    /// What a fetch leaves: an entry of the web cache under the address, or a file of an installed game.
    struct Fetched {
        bool inWebCache = false;
        std::string path;
        uint8_t type = 0;
    };
    using FetchDone = std::function<void(std::optional<Fetched>)>;

    bool ServeFromWebCache(const std::string& url, ClassyCallback* callback);
    void FetchDoneFor(const std::string& url);
    void FetchUrl(const std::string& url, uint8_t expectedType, FetchDone done);
    bool FetchInstalled(const std::string& url, uint8_t expectedType, const FetchDone& done);
    void FinishFetch(Fetch& fetch);
    bool StoreInWebCache(std::FILE* file, const std::string& url, std::string_view extension);
    /// The web cache is bounded as the world's own cache is, sparing the file of `newest` and the archives open.
    void KeepWebCacheBounded(std::string_view newest);
    void PreloadDone(const std::string& url, std::optional<Fetched> fetched);
    void EndPreloadWait(const std::string& url);
    void AddPreloadedCache(std::string url, std::unique_ptr<Cache> cache);

    ZalkClientCore& client;
    Cache webCache;
    bool webCacheTried = false;
    std::multimap<std::string, ClassyCallback*> pending;
    std::shared_ptr<HttpClient> http;
    std::vector<RefPtr<Fetch>> fetches;
    /// Newest first.
    std::vector<std::pair<std::string, std::unique_ptr<Cache>>> preloaded;
    std::set<std::string> preloadsAsked;
    /// A preload was answered from a game installed here, which holds all that the world's archives would.
    bool servedByInstallation = false;
    bool closing = false;
};

}  // namespace orvak::client
