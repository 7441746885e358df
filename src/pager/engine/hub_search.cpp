// Searches and detail requests of the hub's listing, whose replies are loaded into the local hub database.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "api/zalk_pager.h"
#include "pager/engine/pager_engine.h"
#include "pager/hub_cache/local_db.h"
#include "utils/addresses/query_params.h"
#include "utils/settings/settings.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak {

int CompareHubSearchInfo(const HubSearchInfo* a, const HubSearchInfo* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    if (a->ids.size() != b->ids.size()) return static_cast<int>(b->ids.size()) - static_cast<int>(a->ids.size());
    const int bytes = std::memcmp(a->ids.data(), b->ids.data(), a->ids.size() * sizeof(uint32_t));
    if (bytes != 0) return bytes < 0 ? -1 : 1;
    if (!a->query || !b->query) return a->query == b->query ? 0 : (a->query ? 1 : -1);
    const int order = a->query->compare(*b->query);
    return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

}  // namespace orvak

namespace orvak::pager {
namespace {

enum class ReplyKind { kUnknown, kGames, kLive, kUsers };

constexpr std::string_view kRtimeKey = "rtime";
constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kLiveUpdateKey = "live_update";
constexpr std::string_view kDeletedKey = "deleted";
constexpr std::string_view kHubLiveTime = "hublive_rtime";
constexpr std::string_view kHubSearchTime = "hubsearch_rtime";
constexpr std::string_view kSkew = "skew";
constexpr int kRowsPerProgressCall = 100;
/// The status of a detail request that the hub answered with a failure.
constexpr int8_t kDetailFailed = -2;

std::string_view KindWord(ReplyKind kind) {
    switch (kind) {
        case ReplyKind::kLive: return "live games";
        case ReplyKind::kUsers: return "user info";
        default: return "games";
    }
}

std::string LoadingLabel(std::string_view what) {
    return "Loading " + std::string(what) + " from ORVAK hub...";
}

/// Gives the callback back its own data, which pointed at the record while the request was under way.
void RestoreCallback(HubSearchInfo& record) {
    if (record.callback) record.callback->data = record.savedCallbackData;
}

/// Runs the callback with the status, then destroys a record of the facade's own. The callback may still read the
/// record; a caller's record may be gone once it has run, so nothing of it is read afterwards.
void Complete(HubSearchInfo* record, int8_t status) {
    ClassyCallback* callback = std::exchange(record->callback, nullptr);
    const bool destroy = record->deleteWhenDone;
    if (callback) callback->Callback(status);
    if (destroy) delete record;
}

struct SearchLoad {
    HubSearchInfo& record;
    LocalDB db;
    bool began = false;
    std::optional<int64_t> serverTime;
    ReplyKind kind = ReplyKind::kUnknown;
    std::string type;  ///< As the reply gave it.
    std::optional<std::string> liveUpdate;
    int lineCount = 0;
    int rows = 0;
    std::string label = LoadingLabel("data");

    void Line(std::string_view line);
    void Row(std::string_view key, std::string_view value);
};

void SearchLoad::Line(std::string_view line) {
    const size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) return;
    const std::string_view key = line.substr(0, gap);
    const size_t valueStart = line.find_first_not_of(" \t", gap);
    const std::string_view value = valueStart == std::string_view::npos ? std::string_view() : line.substr(valueStart);
    if (!db.InTransaction()) began = db.BeginTransaction() || began;
    if (!serverTime && key == kRtimeKey) {
        serverTime = ParseInt64(value).value;
        --lineCount;
        return;
    }
    if (kind == ReplyKind::kUnknown) {
        if (key == kLiveUpdateKey) {
            std::string text = StringEditor().AddUrlDecoded(value).DetachStr();
            std::ranges::replace(text, '\r', '\n');
            liveUpdate = std::move(text);
            return;
        }
        if (key == kTypeKey) {
            type = value;
            kind = EqualsNoCase(value, "live")    ? ReplyKind::kLive
                   : EqualsNoCase(value, "users") ? ReplyKind::kUsers
                                                  : ReplyKind::kGames;
            if (kind == ReplyKind::kLive) db.ClearLiveTable();
            label = LoadingLabel(KindWord(kind));
            --lineCount;
            return;
        }
        --lineCount;
        return;
    }
    Row(key, value);
}

void SearchLoad::Row(std::string_view key, std::string_view value) {
    switch (kind) {
        case ReplyKind::kGames:
            if (!record.deleteWhenDone && key != kDeletedKey) record.resultNames.emplace_back(key);
            db.FillHubTable(key, value, true, record.param != 0);
            break;
        case ReplyKind::kLive: db.FillLiveTable(value); break;
        case ReplyKind::kUsers: db.FillUserTable(value, true); break;
        case ReplyKind::kUnknown: return;
    }
    ++rows;
    const HubCacheIdleCallback& idle = LocalDB::GetIdleCallback();
    if (idle && rows % kRowsPerProgressCall == 0) {
        idle(label, static_cast<double>(rows) / std::max(lineCount, 1));
    }
}

void StoreTimes(const SearchLoad& load) {
    if (!load.serverTime) return;
    const std::string time = std::to_string(*load.serverTime);
    if (load.kind == ReplyKind::kLive) SetUserConfig(kHubLiveTime, time, ConfigSetEnum::kPager);
    if (load.kind == ReplyKind::kGames && !load.record.query) {
        SetUserConfig(kHubSearchTime, time, ConfigSetEnum::kPager);
    }
    if (!load.record.preloaded) {
        SetUserConfig(kSkew, std::to_string(std::time(nullptr) - *load.serverTime), ConfigSetEnum::kPager);
    }
    WriteConfig();
}

std::optional<std::string_view> QueryOf(const HubSearchInfo& record) {
    return record.query ? std::optional<std::string_view>(*record.query) : std::nullopt;
}

void LoadHubSearchReply(int8_t status, std::string_view reply, HubSearchInfo* record) {
    RestoreCallback(*record);
    SearchLoad load{*record, {}};
    load.began = load.db.BeginTransaction();
    load.lineCount = LocalDB::CountLines(reply);
    size_t start = 0;
    while (start < reply.size()) {
        const size_t end = std::min(reply.find_first_of("\n\r", start), reply.size());
        if (end > start) load.Line(reply.substr(start, end - start));
        start = end + 1;
    }
    if (load.began) load.db.EndTransaction();
    const HubCacheIdleCallback& idle = LocalDB::GetIdleCallback();
    if (idle && load.lineCount != 0) idle(load.label, 1.0);
    StoreTimes(load);
    if (record->pager && status > 0 && load.kind != ReplyKind::kUnknown) {
        record->pager->HubInfoUpdated_PIO(QueryOf(*record), load.type);
    }
    ZalkPagerEngine* engine = record->engine;
    const std::optional<std::string> liveUpdate = std::move(load.liveUpdate);
    Complete(record, status);
    if (engine && liveUpdate) engine->ParseLiveUpdate(*liveUpdate);
}

/// What a detail reply is filed under: "first/second", the entry's path in two parts with the second its kind. It is
/// the text that the callback's data points at, or the record's query when the callback carries none.
std::string_view EntryText(const HubSearchInfo& record) {
    if (record.callback && record.callback->data) return static_cast<const char*>(record.callback->data);
    return record.query ? std::string_view(*record.query) : std::string_view();
}

void LoadHubDetailReply(int8_t status, std::string_view reply, HubSearchInfo* record) {
    RestoreCallback(*record);
    LocalDB db;
    const bool began = db.BeginTransaction();
    std::string kind;
    if (status > 0) {
        QueryParams params;
        params.ParseParamStr(reply);
        const std::string_view text = EntryText(*record);
        const size_t slash = text.find('/');
        const std::string_view first = text.substr(0, slash);
        const std::string_view second = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
        const std::string path = std::string(first) + "." + std::string(second);
        kind = second;
        params.DelParam("type");
        if (params.FindParam("fail")) status = kDetailFailed;
        if (EqualsNoCase(kind, "live")) {
            db.FillHubLiveInfo(params.GetUrlParamStr(), true);
        } else if (EqualsNoCase(kind, "players")) {
            db.FillHubLiveInfo(params.GetUrlParamStr(), false);
        } else {
            params.DelParam("rtime");
            db.FillHubTable(path, params.GetUrlParamStr(), true, false);
        }
    }
    if (began) db.EndTransaction();
    if (record->pager && status > 0 && !kind.empty()) record->pager->HubInfoUpdated_PIO(QueryOf(*record), kind);
    Complete(record, status);
}

void LinkRecord(HubSearchInfo& record, ZalkPagerEngine& engine) {
    if (record.callback) {
        record.savedCallbackData = record.callback->data;
        record.callback->data = &record;
    }
    record.engine = &engine;
}

}  // namespace

void ZalkPagerEngine::RequestHubSearchInfo(HubSearchInfo* record) {
    LinkRecord(*record, *this);
    if (record->replyText) {
        record->preloaded = true;
        const std::string reply = *record->replyText;
        return LoadHubSearchReply(hub_status::kOk, reply, record);
    }
    const std::string query = record->query.value_or("");
    HubSearch(
        record->param, query, record->ids,
        [record](int8_t status, std::string_view reply) { LoadHubSearchReply(status, reply, record); }, record);
}

void ZalkPagerEngine::RequestHubDetailInfo(HubSearchInfo* record) {
    LinkRecord(*record, *this);
    if (record->ids.empty()) return;
    const bool duplicate = std::ranges::any_of(
        pendingDetails, [record](const HubSearchInfo* other) { return CompareHubSearchInfo(record, other) == 0; });
    if (duplicate) return LoadHubDetailReply(hub_status::kRefused, "", record);
    pendingDetails.push_back(record);
    HubDetail(
        record->ids.front(), record->param, record->query.value_or(""),
        [this, record](int8_t status, std::string_view reply) {
            std::erase(pendingDetails, record);
            LoadHubDetailReply(status, reply, record);
        },
        record, false);
}

void ZalkPagerEngine::RequestLiveUpdate(std::string_view text) {
    HubSearch(
        0, text, {},
        [this](int8_t status, std::string_view reply) {
            if (status > 0) ParseLiveUpdate(reply);
        },
        nullptr);
}

}  // namespace orvak::pager

namespace orvak {

namespace {

HubSearchInfo* NewFacadeRecord(ZalkPager& facade, uint32_t param, std::optional<std::string_view> query,
                               std::span<const uint32_t> ids, ClassyCallback* callback) {
    auto* record = new HubSearchInfo;
    record->callback = callback;
    record->deleteWhenDone = true;
    record->param = param;
    if (query) record->query = std::string(*query);
    record->ids.assign(ids.begin(), ids.end());
    record->pager = &facade;
    return record;
}

}  // namespace

void ZalkPager::RequestHubSearchInfo(uint32_t param, std::optional<std::string_view> query,
                                     std::span<const uint32_t> ids, ClassyCallback* callback) {
    engine->RequestHubSearchInfo(NewFacadeRecord(*this, param, query, ids, callback));
}

void ZalkPager::RequestHubSearchInfo(HubSearchInfo* record) {
    engine->RequestHubSearchInfo(record);
}

void ZalkPager::RequestHubSearchInfoLiveUpdate(std::string_view text) {
    engine->RequestLiveUpdate(text);
}

void ZalkPager::RequestHubDetailInfo(uint32_t hubId, uint32_t param, std::string_view text, ClassyCallback* callback) {
    const uint32_t ids[] = {hubId};
    engine->RequestHubDetailInfo(NewFacadeRecord(*this, param, text, ids, callback));
}

void ZalkPager::RequestHubDetailInfo(std::string_view hubPath, uint32_t param, std::string_view text,
                                     ClassyCallback* callback) {
    const uint32_t id = pager::LocalDB().HubID(hubPath);
    if (id == 0) {
        if (callback) callback->Callback(0);
        return;
    }
    RequestHubDetailInfo(id, param, text, callback);
}

void ZalkPager::RequestHubDetailInfo(HubSearchInfo* record) {
    engine->RequestHubDetailInfo(record);
}

}  // namespace orvak
