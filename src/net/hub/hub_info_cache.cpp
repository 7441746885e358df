// The hub's records of games and worlds, cached in the settings set `hub` by hub path, and the hub's news.

#include <string>

#include "net/hub/hub_dispatch.h"
#include "net/hub/hub_settings.h"
#include "net/hub/messages/to_hub.h"
#include "utils/addresses/query_params.h"
#include "utils/diagnostics/debug_io.h"
#include "utils/settings/config.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"

namespace orvak {
namespace {

// Answers lookups of hub records from the user's settings while they are fresh, and keeps those
// records in step with the hub. GetHubInfo reads the cache and queues a request on a miss, while
// CacheHubInfo stores a single record. When a session opens, RefreshHubInfoCache compares data
// times, stamps or drops old records and sends the hub the known ids; HubInfoRefreshed merges the
// reply and stores the new data time. CheckNewsTime uses a stored time in the same way to decide
// when to request news.
constexpr ConfigSetEnum kHubSet = ConfigSetEnum::kHub;
constexpr ConfigSetEnum kOrvakSet = ConfigSetEnum::kOrvak;
// Stands in for a missing expiry field; as the largest 32-bit value it passes the comparisons with
// the clock.
constexpr uint32_t kNeverExpires = 0xFFFFFFFF;
// An access time is rewritten only once it is over an hour old, so frequent lookups do not each
// write the settings.
constexpr int64_t kAtimeRefreshSeconds = 3600;
// 30 days.
constexpr int64_t kUnusedRecordSeconds = 2592000;
/// The record of the system itself, which every cache holds.
constexpr std::string_view kSystemHubPath = "Wendax.ORVAK";

namespace param {
constexpr std::string_view kHubPath = "hubpath";
constexpr std::string_view kId = "id";
constexpr std::string_view kExpires = "expires";
constexpr std::string_view kAtime = "atime";
constexpr std::string_view kDeleted = "deleted";
constexpr std::string_view kLogin = "login";
}  // namespace param

// Text that yields no parameters counts as no record, so callers need a single test for both.
std::optional<QueryParams> ParseRecord(std::string_view text) {
    QueryParams params;
    if (params.ParseParamStr(text) == 0) return std::nullopt;
    return params;
}

uint32_t Decimal(std::string_view text) {
    return ParseU32(text).value;
}

}  // namespace

// Tries the cached record, then a login in the hosts set, then the hub. On a local hit the
// callback runs before this method returns; otherwise it goes with the queued request. `force`
// skips both local sources.
void HubRequestCalls::GetHubInfo(std::string_view hubPath, std::optional<std::string_view> extra, bool force,
                                 HubReplyCallback callback) {
    const int64_t now = CallsOwner().CallClock();
    if (!force) {
        if (const std::optional<std::string> cached = FindConfig(hubPath, kHubSet)) {
            std::optional<QueryParams> record = ParseRecord(*cached);
            if (record && record->GetULongParam(param::kExpires, kNeverExpires) > now) {
                if (now - record->GetULongParam(param::kAtime, 0) > kAtimeRefreshSeconds) {
                    record->SetParam(param::kAtime, static_cast<uint32_t>(now));
                    SetUserConfig(hubPath, record->GetUrlParamStr(), kHubSet);
                    WriteConfig();
                }
                // The caller gets the text as it was found, without the access time just renewed.
                return callback(hub_status::kCached, *cached);
            }
            // Reached when the record is unreadable or its expiry is not later than now; it is
            // removed so that it is not tried again.
            DelUserConfig(hubPath, kHubSet);
            WriteConfig();
        }
        if (const std::optional<std::string> login = FindConfig(hubPath, ConfigSetEnum::kHosts)) {
            // Builds a record from the login alone. Path "Games" with login "x" gives
            // "login=x;hubpath=Games"; encoding keeps separators inside the values from splitting
            // the record.
            return callback(hub_status::kCached, std::string(param::kLogin) + "=" + GetUrlEncodedStr(*login) + ";" +
                                                     std::string(param::kHubPath) + "=" + GetUrlEncodedStr(hubPath));
        }
    }
    // The flag tells an absent extra from an empty one, which value_or alone would merge.
    Queue(MakeHubRequest(to_hub::HubInfo{hubPath, extra.value_or(""), extra.has_value()}, std::move(callback)));
}

void WendaxClient::CacheHubInfo(std::string_view text) {
    const std::optional<QueryParams> record = ParseRecord(text);
    const std::optional<std::string_view> hubPath = record ? record->FindParam(param::kHubPath) : std::nullopt;
    if (!hubPath) {
        InternalBugPrinter("Invalid hub info: %s\n", std::string(text).c_str());
        return;
    }
    // An expired record is not stored, as GetHubInfo would delete it at the next lookup.
    if (record->GetULongParam(param::kExpires, kNeverExpires) <= Now()) return;
    SetUserConfig(*hubPath, text, kHubSet);
    WriteConfig();
}

void WendaxClient::RefreshHubInfoCache() {
    if (session.hubDataTime == 0) return;
    // Read as unsigned, a time stored by older versions with the sign of its top bit comes out the same.
    const uint32_t last = Decimal(GetConfig(hub_link_setting::kHubDataTime, "0", kOrvakSet));
    // The cache is already as new as the hub's data, so the update is announced without a request.
    if (last >= session.hubDataTime) return HubInfoCacheUpdated();

    const int64_t now = Now();
    bool changed = false;
    to_hub::HubInfoRefresh refresh{last, {}};
    Config& config = Config::Instance();
    for (const ConfigRecordPtr& stored : config.Records(kHubSet, ConfigLevel::kUser)) {
        QueryParams record;
        record.ParseParamStr(stored->value);
        if (!record.FindParam(param::kAtime)) {
            // A record without an access time starts its 30 days now instead of being dropped as
            // unused since time 0.
            record.SetParam(param::kAtime, static_cast<uint32_t>(now));
            SetUserConfig(stored->key, record.GetUrlParamStr(), kHubSet);
            changed = true;
        } else if (now - record.GetULongParam(param::kAtime, 0) > kUnusedRecordSeconds &&
                   !FindConfig(stored->key, ConfigSetEnum::kMyHub)) {
            // Only records unused for over 30 days and absent from the kMyHub set are dropped.
            config.MarkDeleted(stored);
            changed = true;
        }
        // A missing id reads as 0, and such a record cannot be asked for by id.
        if (const uint32_t id = record.GetULongParam(param::kId, 0); id != 0) refresh.ids.push_back(id);
    }
    Enqueue(MakeHubRequest(std::move(refresh), IgnoreReply()));
    // With `force` the request goes to the hub even if the hosts set has a login for this path,
    // from which GetHubInfo would otherwise build its answer.
    if (!FindConfig(kSystemHubPath, kHubSet)) GetHubInfo(kSystemHubPath, std::nullopt, /*force=*/true, IgnoreReply());
    if (changed) WriteConfig();
}

void WendaxClient::HubInfoRefreshed(int8_t status, std::string_view text) {
    // On failure the stored data time stays as it was, so the next refresh asks for the same
    // changes again.
    if (status <= 0) return;
    SetUserConfig(hub_link_setting::kHubDataTime, std::to_string(session.hubDataTime), kOrvakSet);
    Config& config = Config::Instance();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline. For "a\nb" the ends are 1 and 3, and start then
        // becomes 4 and ends the loop.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        QueryParams record;
        record.ParseParamStr(line);
        if (const std::optional<std::string_view> hubPath = record.FindParam(param::kHubPath)) {
            const std::string key(*hubPath);
            if (const std::optional<std::string> old = FindConfig(key, kHubSet)) {
                QueryParams oldRecord;
                oldRecord.ParseParamStr(*old);
                const std::optional<std::string_view> atime = oldRecord.FindParam(param::kAtime);
                // The local access time is carried over, or set to now if there was none, because
                // replacing the text would otherwise lose it.
                record.SetParam(param::kAtime, atime ? std::string(*atime) : std::to_string(Now()));
                SetUserConfig(key, record.GetUrlParamStr(), kHubSet);
            } else {
                // A new record is stored as sent; if it has no access time, a later
                // RefreshHubInfoCache adds one.
                SetUserConfig(key, line, kHubSet);
            }
        } else if (const uint32_t id = record.GetULongParam(param::kId, 0);
                   id != 0 && record.GetULongParam(param::kDeleted, 0) != 0) {
            // A deletion names only the id, while records are keyed by hub path, so all user
            // records are searched for it.
            for (const ConfigRecordPtr& stored : config.Records(kHubSet, ConfigLevel::kUser)) {
                QueryParams cached;
                cached.ParseParamStr(stored->value);
                if (cached.GetULongParam(param::kId, 0) == id) config.MarkDeleted(stored);
            }
        } else {
            InternalBugPrinter("Invalid URL info: %s\n", std::string(line).c_str());
        }
    }
    WriteConfig();
    HubInfoCacheUpdated();
}

// A time that differs from the stored one requests the news and is stored; the same time requests
// it only while newsShown is false. With 100 stored, a report of 200 requests news and stores 200;
// the next 200 requests it once more and sets newsShown, and further ones do nothing.
void WendaxClient::MessageHandlers::CheckNewsTime(const from_hub::NewsTimes& times) {
    session.newsTime = times.newsTime;
    const uint32_t stored = Decimal(GetConfig(hub_link_setting::kNewsTime, "0", kOrvakSet));
    if (stored != session.newsTime) {
        session.newsShown = false;
        link.RequestNews();
        SetUserConfig(hub_link_setting::kNewsTime, std::to_string(session.newsTime), kOrvakSet);
        WriteConfig();
    } else if (!session.newsShown) {
        session.newsShown = true;
        link.RequestNews();
    }
}

}  // namespace orvak
