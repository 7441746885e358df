// `world.Export`: a topic for another world, with a file and the keys of some players, or a fetch of an "http"
// address whose answer becomes a list.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/http/http_request.h"
#include "server/builtins/files/file_builtins.h"
#include "server/links/outgoing_links.h"
#include "server/links/worlds/world_link.h"
#include "server/model/hosting/safety.h"
#include "server/model/hosting/server_log.h"
#include "server/model/hosting/world_links.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/model/world/world.h"
#include "server/players/commands/topics.h"
#include "server/procs/reply_waits.h"
#include "server/storage/savefiles/savefile_lifetime.h"
#include "utils/bytes/checksums.h"
#include "utils/files/paths.h"
#include "utils/files/streams.h"
#include "utils/resources/rsc_table.h"
#include "utils/scheduling/global_timer.h"
#include "utils/strings/format.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

/// The bit of `Export`'s third argument that keeps the link open for later topics.
constexpr uint16_t kKeepLinkOpen = 1;

// The file of a topic.

RefPtr<NetFile> NewTopicFile(uint32_t crc) {
    return MakeRef<NetFile>(MessageType::kTopicFile, crc, kNoFileId);
}

RefPtr<NetFile> TopicFileFromDisk(const std::string& path) {
    UniqueFile stream = OpenFile(path, "rb");
    if (!stream) return {};
    RefPtr<NetFile> file = NewTopicFile(Crc32File(kCrc32Start, stream.get()));
    file->size = FileSize(stream.get());
    file->typeFlags = GetRscTypeByExt(path);
    file->SetPath(GetFileName(path));
    file->AdoptFile(std::move(stream));
    return file;
}

RefPtr<NetFile> TopicFileFromResource(ResourceId resource) {
    const InCache<CacheEntry> entry = world.resources->GetEntryAndCache(resource);
    if (!entry) return {};
    RefPtr<NetFile> file = NewTopicFile(entry.item->crc);
    file->cache = entry.cache;
    file->hasCacheEntry = true;
    file->size = entry.item->size;
    file->typeFlags = entry.item->type;
    file->SetPath(entry.item->name);
    return file;
}

/// Null for a value that is no file, and for a file that cannot be read.
RefPtr<NetFile> TopicFileOf(Value value) {
    const RootedValue file(FileValueOf(value));
    if (file->Is(ValueTag::kSavefile)) {
        FlushSavefile(file->datum);
        const std::string path = GetSavefilePath(file->datum);
        return path.empty() ? RefPtr<NetFile>() : TopicFileFromDisk(path);
    }
    if (file->Is(ValueTag::kResource)) return TopicFileFromResource(file->datum);
    if (!file->IsString() && !file->Is(ValueTag::kFile)) return {};
    const std::string_view name = StringText(file->datum);
    const std::optional<std::string> path = name.empty() ? std::nullopt : CheckFileAccess(name, FileUse::kRead);
    return path ? TopicFileFromDisk(*path) : RefPtr<NetFile>();
}

/// Those of a mob, a client or a list of them, in order.
std::vector<ClientTicket> ClientsOf(Value value) {
    std::vector<ClientTicket> clients;
    const auto add = [&](Value item) {
        const Mob* mob = item.Is(ValueTag::kMob) ? GetMob(item.datum) : nullptr;
        const ServerClient* client = mob                          ? GetServerClient(mob->client)
                                     : item.Is(ValueTag::kClient) ? GetClientOfValue(item)
                                                                  : nullptr;
        if (client) clients.emplace_back(*client);
    };
    if (value.Is(ValueTag::kList)) {
        for (const Value item : ItemsOf(value)) add(item);
    } else {
        add(value);
    }
    return clients;
}

/// What follows the host and port: "?topic", or a path with its query.
std::string TopicOf(const UrlParts& address) {
    return address.ComposeRest();
}

// A fetch of an "http" address.

/// A web server that takes the request and then sends nothing more for this long would hold the proc for good: the
/// fetch is given up, and the proc hears null. Looked at once a second. Its status and headers must have come within
/// as long of the request, so that a server that sends them a piece at a time holds the proc no longer; and the whole
/// answer within twice as long, so that one which sends a byte of the body now and then holds it no longer either.
constexpr TimeValue kFetchCheckPeriod{1, 0};
constexpr uint32_t kMostSilentFetchChecks = 30;
constexpr uint32_t kMostChecksBeforeTheBody = 30;
constexpr uint32_t kMostChecksBeforeTheEnd = 60;
/// The longest body that a fetch takes. It is stored in the world's resources on the world's thread, in one go, so it
/// is kept to what that stores well within a tick of a fast world (some 12 ms, where a tick at 40 a second has 25); a
/// longer one would also fill the disk at the server's pace.
constexpr uint64_t kMostFetchedBytes = uint64_t{4} << 20;

/// Why a fetch was given up before its answer was whole.
enum class FetchStall : uint8_t {
    kNone,
    kSilent,       ///< Nothing more came for `kMostSilentFetchChecks`.
    kSlowHeaders,  ///< The status and headers took longer than `kMostChecksBeforeTheBody`.
    kSlowAnswer,   ///< The whole answer took longer than `kMostChecksBeforeTheEnd`.
};

/// Ends the wait of its proc once, with a list of the answer or with null.
class WorldExportHttpRequest final : public HttpRequest {
public:
    explicit WorldExportHttpRequest(uint32_t waitKey) : waitKey(waitKey) {}
    ~WorldExportHttpRequest() override {
        if (!done) Deliver({});
        LeaveLinkPlace(this);
    }

    /// Unless the answer has come already.
    void WatchProgress() {
        if (!done) progressWatch.Start(kFetchCheckPeriod, TimerMode::kPeriodic, [this] { CheckProgress(); });
    }

private:
    /// How far the answer has come.
    struct Progress {
        int32_t statusCode = 0;
        size_t headers = 0;
        uint64_t body = 0;
        bool operator==(const Progress&) const = default;
    };

    void CheckProgress() {
        const RefPtr keepAlive(this);
        if (done) return progressWatch.Abort();
        const Progress now{Response().statusCode, Response().headers.size(), Response().bodyReceived};
        if (now.body == 0 && ++checksBeforeTheBody >= kMostChecksBeforeTheBody) return GiveUp(FetchStall::kSlowHeaders);
        if (++checks >= kMostChecksBeforeTheEnd) return GiveUp(FetchStall::kSlowAnswer);
        if (now != progress) {
            progress = now;
            silentChecks = 0;
            return;
        }
        if (++silentChecks >= kMostSilentFetchChecks) GiveUp(FetchStall::kSilent);
    }

    void GiveUp(FetchStall why) {
        progressWatch.Abort();
        stall = why;
        Cancel();
    }

    void LogStall() const {
        const uint32_t seconds = static_cast<uint32_t>(kFetchCheckPeriod.seconds);
        if (stall == FetchStall::kSilent) {
            ServerLogPrintf("The web server of %s has sent nothing more for %u seconds: the export gets null\n",
                            Url().c_str(), kMostSilentFetchChecks * seconds);
        } else if (stall == FetchStall::kSlowAnswer) {
            ServerLogPrintf(
                "The web server of %s has not sent the whole of its answer within %u seconds: the export "
                "gets null\n",
                Url().c_str(), kMostChecksBeforeTheEnd * seconds);
        } else {
            ServerLogPrintf(
                "The web server of %s has not sent the headers of its answer within %u seconds: the "
                "export gets null\n",
                Url().c_str(), kMostChecksBeforeTheBody * seconds);
        }
    }

    bool MayConnectTo(const platform::SocketAddress& found) override {
        refusedPlace = !TakeLinkPlace(this, found);
        return !refusedPlace;
    }

    void Completed() override {
        progressWatch.Abort();
        // The log has said why already.
        if (refusedPlace) return Deliver({});
        if (stall != FetchStall::kNone) {
            LogStall();
            return Deliver({});
        }
        if (Error() == HttpError::kTooLarge) {
            ServerLogPrintf("The web server of %s sent more than %llu MB: the export gets null\n", Url().c_str(),
                            static_cast<unsigned long long>(kMostFetchedBytes >> 20));
            return Deliver({});
        }
        const bool answered =
            (Error() == HttpError::kNone || Error() == HttpError::kCancelled) && Response().statusCode != 0;
        // What an outside server does wrong is the world's ordinary failure, not a fault of this system.
        if (!answered) ServerLogPrintf("Http error: %s\n", ErrorText().c_str());
        Deliver(answered ? ResultList() : OwnedValue());
    }

    void Deliver(OwnedValue result) {
        done = true;
        LeaveLinkPlace(this);
        ResolveReplyWait({WaitKind::kReply, waitKey}, result.Get());
    }

    OwnedValue ResultList() {
        OwnedValue list = NewList();
        ListRecord& record = *GetList(list.Get());
        const auto set = [&](std::string_view key, Value value) {
            const OwnedValue keyText(InternStringValue(key));
            SetListAssociation(record, keyText.Get(), value);
        };
        const HttpResponse& response = Response();
        const OwnedValue status(InternStringValue(
            StrFormat("%ld %s", static_cast<long>(response.statusCode), response.reason.value_or("").c_str())));
        set("STATUS", status.Get());
        for (const HttpHeader& header : response.headers) {
            const OwnedValue value(InternStringValue(header.value));
            set(header.name, value.Get());
        }
        set("CONTENT", StoredBody().Get());
        return list;
    }

    OwnedValue StoredBody() {
        std::FILE* body = PeekAtFile();
        if (!body || FileSize(body) == 0) return {};
        const RscId resource = world.resources->AddFile(FileName(), body);
        if (resource == kNoRscId) {
            ServerLogPrintf("ORVAK Error: failed to add http file %s to %s\n", FileName().c_str(),
                            world.resources->WritableCache().DisplayName());
            return {};
        }
        return OwnedValue(MakeRefValue(resource, ValueTag::kResource));
    }

    uint32_t waitKey;
    bool done = false;
    GlobalTimer progressWatch;
    Progress progress;
    uint32_t silentChecks = 0;
    uint32_t checksBeforeTheBody = 0;
    uint32_t checks = 0;
    FetchStall stall = FetchStall::kNone;
    /// Its server had as many links from this world as one may have.
    bool refusedPlace = false;
};

bool FetchHttp(std::string_view text, uint32_t waitKey) {
    UrlParts address;
    if (!address.ParseHttp(text) || !address.scheme || !EqualsNoCase(*address.scheme, "http")) return false;
    const RefPtr request = MakeRef<WorldExportHttpRequest>(waitKey);
    request->SetUrl(text);
    request->bodyLimit = kMostFetchedBytes;
    request->Start();
    request->WatchProgress();
    return true;
}

bool SendToWorld(const UrlParts& address, WorldRequest request, std::optional<bool> keepOpen) {
    // A request waits behind the one under way on its link. While another world waits for this world's answer, the
    // request under way may itself wait for that answer, through the other world, and so for this request: neither
    // would ever end. So while an answer is owed, a request takes a link that has nothing under way, or a new one.
    const LinkChoice choice = OwesWorldAnswers() ? LinkChoice::kIdle : LinkChoice::kAny;
    ServerToServerSocket* link = FindWorldLink(address, choice);
    if (!link) link = &OpenWorldLink();
    const RefPtr keepAlive(link);
    link->StartWorldRequest(address, std::move(request), keepOpen);
    return true;
}

}  // namespace

bool ExportToWorld(StringId addressId, Value file, uint32_t waitKey, uint16_t keepOpen, Value clients) {
    // The file passes the safety check whatever the address, as every file that a world names does; a fetch then
    // leaves it out.
    RefPtr<NetFile> topicFile = TopicFileOf(file);
    const std::string_view text = StringText(addressId);
    UrlParts address;
    const bool parsed = address.Parse(text);
    if (!parsed || address.kind != UrlKind::kWorldLink) {
        if (FetchHttp(text, waitKey)) return true;
        ServerLogPrintf("Invalid network address in transmission (%s)\n", std::string(text).c_str());
        return false;
    }
    WorldRequest request{waitKey, TopicOf(address), ClientsOf(clients), std::move(topicFile)};
    return SendToWorld(address, std::move(request), (keepOpen & kKeepLinkOpen) != 0);
}

bool SendTopicToWorld(std::string_view text) {
    UrlParts address;
    if (!address.Parse(text) || address.kind != UrlKind::kWorldLink) return false;
    return SendToWorld(address, WorldRequest{.topic = TopicOf(address)}, std::nullopt);
}

}  // namespace orvak::server
