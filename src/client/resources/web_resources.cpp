#include "client/resources/web_resources.h"

#include <algorithm>
#include <utility>

#include "api/zalk_client.h"
#include "client/zalk_client_core.h"
#include "net/http/http_client.h"
#include "net/http/http_request.h"
#include "platform/files/file_system.h"
#include "utils/addresses/url_parts.h"
#include "utils/archives/zip_file.h"
#include "utils/bytes/checksums.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/files/paths.h"
#include "utils/resources/rsc_type.h"
#include "utils/settings/settings.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::client {
namespace {

/// The web cache: a damaged file starts empty, and one that another client holds is worked on as a private copy.
constexpr CacheFlags kWebCacheFlags = {CacheFlag::kWipeWhenCorrupt, CacheFlag::kCopyWhenLocked,
                                       CacheFlag::kStartEmptyWhenLocked, CacheFlag::kEncipher};
/// An archive kept within the web cache's file, which stays the web cache's.
constexpr CacheFlags kArchiveInWebCacheFlags = {CacheFlag::kCallersStream, CacheFlag::kEncipher};
/// An archive of a game installed here.
constexpr CacheFlags kInstalledArchiveFlags = {CacheFlag::kCopyWhenLocked, CacheFlag::kEncipher};
/// The cache that an unpacked folder is gathered into.
constexpr CacheFlags kGatheringFlags = {CacheFlag::kNoFile, CacheFlag::kEncipher};

constexpr uint8_t kAnyType = 0;
constexpr auto kArchiveType = static_cast<uint8_t>(RscType::kCache);
constexpr std::string_view kArchiveExtension = ".rsc";
constexpr std::string_view kDynamicArchiveEnding = ".dyn.rsc";
constexpr std::string_view kUnpackFolder = "http_cache/";
constexpr int kHttpOk = 200;

/// Hands a callback its file, or nothing.
void Answer(ClassyCallback* callback, const UrlResourceInfo* info) {
    // The result is one slot, which holds the record.
    callback->SetVoidCallbackData(const_cast<UrlResourceInfo*>(info));
    callback->Callback();
}

/// The first ".rsc" file of a folder.
std::optional<std::string> FindArchiveIn(const std::string& folder) {
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        if (!entry.isFolder && EndsWithNoCase(entry.name, kArchiveExtension))
            return WithTrailingSep(folder) + entry.name;
    }
    return std::nullopt;
}

}  // namespace

/// A fetch over HTTP, which finishes in `WebResources::FinishFetch`.
class WebResources::Fetch final : public HttpRequest {
public:
    Fetch(WebResources& owner, std::string url, uint8_t expectedType, FetchDone done)
        : owner(owner), requested(std::move(url)), expectedType(expectedType), done(std::move(done)) {}

    WebResources& owner;
    const std::string requested;
    const uint8_t expectedType;
    FetchDone done;

private:
    void Completed() override { owner.FinishFetch(*this); }
    void Progress(const std::string&, uint64_t length, uint64_t received) override {
        owner.client.owner.DownloadProgress_CIO(static_cast<uint32_t>(received), static_cast<uint32_t>(length), 0);
    }
};

/// Unpacks a zip archive that came where a resource archive was wanted, and stores what it holds as one.
class WebResources::ZipStore final : public ZipFile {
public:
    ZipStore(WebResources& owner, std::string url, uint8_t expectedType)
        : owner(owner), url(std::move(url)), expectedType(expectedType) {}

    std::optional<bool> stored;
    std::string folder;

private:
    void OnFinished(bool success, const std::string& message) override {
        if (!success) InternalBugPrinter("Zip error: %s\n", message.c_str());
        stored = success && expectedType == kArchiveType && StoreExtracted();
    }
    void OnFileExists(const std::string& targetPath) override {
        InternalBugPrinter("Unexpected file conflict in HttpZipFile (%s).\n", targetPath.c_str());
        Extract(true, false);
    }

    bool StoreExtracted() {
        if (const std::optional<std::string> archive = FindArchiveIn(folder)) {
            UniqueFile file = platform::OpenFile(*archive, "rb");
            return file && owner.StoreInWebCache(file.get(), url, kArchiveExtension);
        }
        Cache gathered;
        gathered.Open({}, kGatheringFlags);
        if (!gathered.ImportFolder(folder) || !gathered.Stream()) return false;
        std::rewind(gathered.Stream());
        return owner.StoreInWebCache(gathered.Stream(), url, kArchiveExtension);
    }

    WebResources& owner;
    const std::string url;
    const uint8_t expectedType;
};

WebResources::WebResources(ZalkClientCore& client) : client(client) {}

WebResources::~WebResources() {
    // The front end may be gone already: what waits is dropped unanswered, and the fetches end in silence.
    closing = true;
    for (auto& [url, callback] : pending) delete callback;
    pending.clear();
    CancelRequests();
    Close();
}

Cache* WebResources::WebCache() {
    if (webCache.IsOpen()) return &webCache;
    if (std::exchange(webCacheTried, true)) return nullptr;
    const std::string path = GetRscFile(kCacheName);
    const size_t slash = path.find_last_of('/');
    if (path.empty() || (slash != std::string::npos && !platform::MakeFolders(path.substr(0, slash)))) return nullptr;
    webCache.Open(path, kWebCacheFlags);
    if (!webCache.IsOpen()) return nullptr;
    webCache.Purge(false);
    KeepWebCacheBounded({});
    return &webCache;
}

void WebResources::KeepWebCacheBounded(std::string_view newest) {
    // An archive opened from the web cache reads its region of the file in place, so nothing moves while one is open.
    const bool readInPlace = std::ranges::any_of(
        preloaded, [this](const auto& archive) { return webCache.FindByName(archive.first) != nullptr; });
    webCache.ShrinkTo(
        ResourceTable::kCacheFileBound, ResourceTable::kCacheKeptBytes,
        [&](const CacheEntry& entry) { return entry.name == newest || IsPreloaded(entry.name); },
        readInPlace ? Cache::Moves::kNone : Cache::Moves::kAllowed);
}

// Single files.

void WebResources::Request(std::string_view address, ClassyCallback* callback, bool reload) {
    const std::string url(address);
    Cache* cache = WebCache();
    if (reload && cache) {
        if (CacheEntry* entry = cache->FindByName(url)) cache->RemoveEntry(*entry);
    }
    if (ServeFromWebCache(url, callback)) return;
    const bool fetching = pending.contains(url);
    pending.emplace(url, callback);
    if (fetching) return;
    FetchUrl(url, kAnyType, [this, url](std::optional<Fetched>) { FetchDoneFor(url); });
}

bool WebResources::ServeFromWebCache(const std::string& url, ClassyCallback* callback) {
    Cache* cache = WebCache();
    const CacheEntry* entry = cache ? cache->FindByName(url) : nullptr;
    if (!entry || !cache->Stream()) return false;
    UrlResourceInfo info{.file = cache->Stream(),
                         .dataOffset = entry->DataPosition(),
                         .size = entry->size,
                         .name = entry->name,
                         .type = static_cast<uint8_t>(entry->type),
                         .crc = entry->crc};
    std::fseek(info.file, info.dataOffset, SEEK_SET);
    Answer(callback, &info);
    return true;
}

void WebResources::FetchDoneFor(const std::string& url) {
    // A callback may ask again, for this address or another, so the map is looked at afresh each time.
    for (auto waiting = pending.find(url); waiting != pending.end(); waiting = pending.find(url)) {
        ClassyCallback* callback = waiting->second;
        pending.erase(waiting);
        if (!ServeFromWebCache(url, callback)) Answer(callback, nullptr);
    }
}

// Fetching.

void WebResources::FetchUrl(const std::string& url, uint8_t expectedType, FetchDone done) {
    if (Cache* cache = WebCache(); cache && cache->FindByName(url)) return done(Fetched{.inWebCache = true});
    if (!StartsWithNoCase(url, "orvak://")) {
        if (!http) http = std::shared_ptr<HttpClient>(MakeLink<HttpClient>());
        auto fetch = MakeRef<Fetch>(*this, url, expectedType, std::move(done));
        fetch->SetUrl(url);
        fetch->SetClient(http);
        fetches.push_back(fetch);
        fetch->Start();
        return;
    }
    if (!FetchInstalled(url, expectedType, done)) done(std::nullopt);
}

bool WebResources::FetchInstalled(const std::string& url, uint8_t expectedType, const FetchDone& done) {
    UrlParts address;
    if (!address.Parse(url) || address.kind != UrlKind::kWorldLink || address.port || !address.host) return false;
    address.SplitQuery();
    const auto asksInstall = [](const UrlParts::Piece& piece) { return piece && EqualsNoCase(*piece, "install"); };
    if (!asksInstall(address.query) && !asksInstall(address.fragment)) return false;
    QueryParams record;
    if (record.ParseParamStr(GetConfig(*address.host, {}, ConfigSetEnum::kMyHub)) == 0) return false;
    std::string folder;
    BuildHubFilePath(record.GetParam("type"), *address.host, "", folder);
    if (expectedType != kArchiveType) return false;
    std::optional<std::string> archive = FindArchiveIn(folder);
    if (!archive) return false;
    // A game's changing archive stands in for its whole one, which is the one to read when it is there.
    if (EndsWithNoCase(*archive, kDynamicArchiveEnding)) {
        archive = archive->substr(0, archive->size() - kDynamicArchiveEnding.size()) + std::string(kArchiveExtension);
    }
    if (!FileStat(*archive)) return false;
    servedByInstallation = true;
    done(Fetched{.path = *archive, .type = kArchiveType});
    return true;
}

void WebResources::FinishFetch(Fetch& fetch) {
    const RefPtr<Fetch> held(&fetch);
    std::erase(fetches, held);
    if (closing) return;
    client.owner.DownloadDone_CIO(0, fetch.Error() == HttpError::kNone);
    FetchDone done = std::move(fetch.done);
    const std::string& url = fetch.requested;
    const HttpResponse& response = fetch.Response();
    // A server that answered with another status is named as such, though the transfer counts it as an error too.
    if (response.statusCode != 0 && response.statusCode != kHttpOk) {
        InternalBugPrinter("Unexpected http status %ld (%s) from %s\n", static_cast<long>(response.statusCode),
                           response.reason.value_or("").c_str(), fetch.Url().c_str());
        if (fetch.Url() != url) InternalBugPrinter("(Redirected from %s)\n", url.c_str());
        return done(std::nullopt);
    }
    if (fetch.Error() != HttpError::kNone && fetch.Error() != HttpError::kCancelled) {
        InternalBugPrinter("Http error: %s\n", fetch.ErrorText().c_str());
        return done(std::nullopt);
    }
    std::FILE* body = fetch.PeekAtFile();
    if (!body || fetch.Error() == HttpError::kCancelled) return done(std::nullopt);
    std::rewind(body);
    const std::string extension(GetFileExt(fetch.FileName()));
    const auto type = static_cast<uint8_t>(GetRscTypeByExt(fetch.FileName()));
    if (fetch.expectedType != kAnyType && type != fetch.expectedType) {
        if (type == static_cast<uint8_t>(RscType::kZip)) {
            ZipStore zip(*this, url, fetch.expectedType);
            zip.folder = WithTrailingSep(GetRscFile(kUnpackFolder));
            if (zip.OpenFp(body)) zip.Unzip(zip.folder);
            DeletePath(zip.folder);
            const bool stored = zip.stored.value_or(false);
            return done(stored && webCache.FindByName(url) ? std::optional(Fetched{.inWebCache = true}) : std::nullopt);
        }
        InternalBugPrinter("Unexpected file type from %s\n", url.c_str());
    }
    if (!StoreInWebCache(body, url, extension)) {
        InternalBugPrinter("Failed to add to http cache: %s\n", url.c_str());
        return done(std::nullopt);
    }
    if (!webCache.FindByName(url)) {
        InternalBugPrinter("Failed to load from http cache: %s\n", url.c_str());
        return done(std::nullopt);
    }
    done(Fetched{.inWebCache = true});
}

bool WebResources::StoreInWebCache(std::FILE* file, const std::string& url, std::string_view extension) {
    Cache* cache = WebCache();
    if (!cache) return false;
    const RscType type = GetRscTypeByExt(extension);
    if (CacheEntry* old = cache->FindByName(url)) {
        cache->RemoveEntry(*old);
    } else {
        // The same file under another address is kept once, under the newest.
        std::rewind(file);
        const uint32_t crc = Crc32File(kCrc32Start, file);
        CacheEntry* same = cache->FindByCrc(crc);
        if (same && same->name != url) cache->RemoveEntry(*same);
    }
    std::rewind(file);
    if (!cache->AddFile(file, url, type)) return false;
    KeepWebCacheBounded(url);
    return true;
}

void WebResources::CancelRequests() {
    // Cancelling completes each fetch, which takes it off the list.
    while (!fetches.empty()) {
        const RefPtr<Fetch> fetch = fetches.back();
        fetch->Cancel();
        std::erase(fetches, fetch);
    }
}

// Archives.

bool WebResources::IsPreloaded(std::string_view url) const {
    return std::ranges::any_of(preloaded, [&](const auto& archive) { return archive.first == url; });
}

void WebResources::Preload(std::string_view address) {
    const std::string url(address);
    if (!servedByInstallation && !client.owner.IgnorePreloadRscUrl(url) && !IsPreloaded(url) &&
        !preloadsAsked.contains(url)) {
        preloadsAsked.insert(url);
        FetchUrl(url, kArchiveType, [this, url](std::optional<Fetched> fetched) { PreloadDone(url, fetched); });
        return;
    }
    EndPreloadWait(url);
}

void WebResources::EndPreloadWait(const std::string& url) {
    if (client.worldSession.preloadAddress != url) return;
    // The login that waited for the archive goes on, with what it brought: the files it still lacks are asked for,
    // and the skin that was held back is loaded.
    client.worldSession.preloadAddress.clear();
    client.world.pendingRequest = true;
    client.dispatcher.ReplayHeldMsg();
}

void WebResources::PreloadDone(const std::string& url, std::optional<Fetched> fetched) {
    auto archive = std::make_unique<Cache>();
    bool opened = false;
    if (fetched && fetched->inWebCache) {
        const CacheEntry* entry = webCache.FindByName(url);
        if (entry && entry->type == RscType::kCache && webCache.Stream()) {
            archive->OpenRegion(webCache.Stream(), entry->size, entry->DataPosition(), kArchiveInWebCacheFlags);
            opened = true;
        }
    } else if (fetched && fetched->type == kArchiveType) {
        archive->Open(fetched->path, kInstalledArchiveFlags);
        opened = true;
    }
    if (opened && (archive->MetCorruptData() || !archive->IsOpen())) {
        if (CacheEntry* entry = webCache.FindByName(url)) webCache.RemoveEntry(*entry);
        opened = false;
    }
    if (opened) {
        AddPreloadedCache(url, std::move(archive));
        // The front end hears of the archive as a file of its own.
        Request(url,
                new ClassyCallback(
                    [this, url](ClassyCallback& answer) {
                        client.owner.PreloadedRsc_CIO(
                            url, static_cast<const UrlResourceInfo*>(answer.GetVoidCallbackData()));
                    },
                    &client),
                false);
    }
    EndPreloadWait(url);
    preloadsAsked.erase(url);
}

void WebResources::AddPreloadedCache(std::string url, std::unique_ptr<Cache> cache) {
    client.resources.AddPreloadedCache(cache.get());
    preloaded.insert(preloaded.begin(), {std::move(url), std::move(cache)});
    // What the world had yet to send may be in it.
    client.resources.ResolveMissing(false);
}

void WebResources::FreePreloadedCaches() {
    client.resources.ForgetPreloadedCaches();
    preloaded.clear();
    servedByInstallation = false;
}

void WebResources::Close() {
    FreePreloadedCaches();
    if (webCache.IsOpen()) webCache.Close();
    webCacheTried = false;
}

}  // namespace orvak::client
