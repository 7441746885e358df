// Live games and the servers that run them.

#include <algorithm>
#include <vector>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/canonical_forms.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/object_text.h"
#include "pager/hub_cache/record_lines.h"
#include "pager/hub_cache/separated_pieces.h"
#include "pager/hub_cache/sql_editor.h"
#include "pager/hub_cache/sql_statement.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::pager {
namespace {

/// Servers older than this go whenever a report comes in.
constexpr uint32_t kServerLifetime = 900;
/// A server that the pager only supposes to be there ("<temp>") counts for this long.
constexpr uint32_t kTemporaryServerLifetime = 300;
/// `HasServerInfo` wants servers seen this recently.
constexpr uint32_t kServerInfoLifetime = 300;
constexpr std::string_view kTemporaryStatus = "<temp>";

/// The time `age` seconds before `now`; none when that would be before 1970.
std::optional<uint32_t> TimeBefore(uint32_t now, uint32_t age) {
    if (now < age) return std::nullopt;
    return now - age;
}

/// Removes the servers that are too old to be running still; a success when there are none to judge.
int AgeServers(uint32_t now) {
    const std::optional<uint32_t> oldest = TimeBefore(now, kServerLifetime);
    if (!oldest) return kSqlOk;
    SQLEditor sql;
    sql << "DELETE FROM server WHERE rtime < " << *oldest;
    return ExecuteSql(sql.Text());
}

void AddWorldNameClause(SQLEditor& sql, std::string_view column, std::string_view name) {
    sql << " AND " << column << " = " << SQLManip::kQuote << name << SQLManip::kQuote;
}

std::string ReplaceServer(const HubRecord& server) {
    SQLEditor sql;
    sql << "REPLACE INTO server ";
    if (sql.AddColumnsAndValues(server, kServerColumns) == 0) return {};
    return sql.Text();
}

/// Stores one server of a report; false when its statement failed.
bool StoreServer(const HubRecord& server, bool full) {
    if (full) {
        const std::string replace = ReplaceServer(server);
        return replace.empty() || ExecuteSql(replace) == kSqlOk;
    }
    const uint32_t worldId = server.GetULong("world_id");
    const uint32_t worldUrlId = server.GetULong("world_url_id");
    if (worldId == 0 || worldUrlId == 0) return true;
    SQLEditor update;
    update << "UPDATE server SET ";
    if (update.AddSetList(server, kServerUpdateColumns) == 0) return true;
    update << " WHERE world_id = " << worldId << " AND world_url_id = " << worldUrlId;
    const int result = ExecuteSql(update.Text());
    if (result != kSqlConstraintFailed) return result == kSqlOk;
    return ExecuteSql(ReplaceServer(server)) == kSqlOk;
}

/// What a live report says of one entry's servers.
struct LiveReport {
    uint32_t hub = 0;
    std::optional<std::string> name;
    uint32_t receivedAt = 0;
    std::string_view worlds;
    bool full = false;
};

/// Clears what the report replaces; false when that failed, and the servers are not to be stored.
bool ClearReportedServers(LocalDB& db, const LiveReport& report) {
    if (report.full && report.hub != 0) {
        SQLEditor sql;
        sql << "DELETE FROM server WHERE hub = " << report.hub;
        const int result = ExecuteSql(sql.Text());
        if (report.worlds.empty()) db.AddServerRecord(0, 0, report.hub, report.name, std::nullopt, report.receivedAt);
        return result == kSqlOk;
    }
    if (report.full) return AgeServers(report.receivedAt) == kSqlOk;

    AgeServers(report.receivedAt);
    if (report.worlds.empty()) db.AddServerRecord(0, 0, report.hub, report.name, std::nullopt, report.receivedAt);
    SQLEditor sql;
    sql << "UPDATE server SET keys = '' WHERE hub = " << report.hub;
    if (report.hub == 0 && report.name) AddWorldNameClause(sql, "world_name", *report.name);
    return ExecuteSql(sql.Text()) == kSqlOk;
}

struct ServerTotals {
    uint32_t worlds = 0;
    uint32_t players = 0;
};

ServerTotals StoreReportedServers(const LiveReport& report) {
    ServerTotals totals;
    for (const std::string_view item : PiecesBetweenAny(report.worlds, "&")) {
        HubRecord server = HubRecord::Parse(item);
        server.Set("rtime", report.receivedAt);
        server.Set("hub", report.hub);
        if (report.name) server.Set("world_name", *report.name);
        server.Rename(kServerKeyRenames);
        ++totals.worlds;
        totals.players += server.GetULong("players");
        if (!StoreServer(server, report.full)) break;
    }
    return totals;
}

/// Stores one live-information record; false when it was left out early.
bool StoreLiveInfo(LocalDB& db, std::string_view line, bool full) {
    HubRecord record = HubRecord::Parse(line);
    LiveReport report{.hub = record.GetULong("id"), .full = full};
    if (report.hub != 0) record.Set("world_name", "");
    if (const auto name = record.Find("world_name")) report.name = std::string(*name);
    if (report.hub == 0 && !report.name && !record.Has("no_hub")) return false;
    report.receivedAt = record.GetULong("rtime");
    report.worlds = record.Get("worlds");

    ServerTotals totals;
    if (ClearReportedServers(db, report)) totals = StoreReportedServers(report);
    if (!full) return true;
    HubRecord live;
    live.Set("id", report.hub);
    // A world without a hub entry is known by its name alone.
    if (report.hub == 0 && report.name) live.Set("world_name", *report.name);
    live.Set("worlds", totals.worlds);
    live.Set("players", totals.players);
    db.FillLiveTable(live.UrlParamStr());
    return true;
}

/// Stores one live record; false when it was left out early.
bool StoreLiveRecord(std::string_view line) {
    HubRecord record = HubRecord::Parse(line);
    const uint32_t hub = record.GetULong("id");
    if (hub != 0) record.Set("world_name", "");
    record.Set("hub", hub);
    SQLEditor insert;
    insert << "INSERT INTO live ";
    if (insert.AddColumnsAndValues(record, kLiveColumns) == 0) return false;
    if (ExecuteSql(insert.Text()) != kSqlConstraintFailed) return true;
    SQLEditor update;
    update << "UPDATE live SET ";
    if (update.AddSetList(record, kLiveUpdateColumns) == 0) return false;
    update << " WHERE hub = " << hub;
    if (hub == 0) AddWorldNameClause(update, "world_name", record.Get("world_name"));
    ExecuteSql(update.Text());
    return true;
}

void WriteServerRow(StringEditor& out, const SqlStatement& row) {
    ObjectWriter server(out);
    server.RowFields(row, kServerColumns, kServerKeyRenames, {.fullIntegers = true});
    server.End();
}

void WriteLiveRow(StringEditor& out, const SqlStatement& row) {
    ObjectWriter live(out);
    live.Number("id", row.ColumnULong(0));
    const std::string_view worldName = row.ColumnText(1);
    if (!worldName.empty()) {
        live.Text("world_name", worldName);
        live.Text("hubpath", RawWorldHubPath(worldName));
        live.Bool("raw", true);
    }
    live.Number("servers", row.ColumnULong(2));
    live.Number("players", row.ColumnULong(3));
    live.End();
}

}  // namespace

void LocalDB::FillHubLiveInfo(std::string_view text, bool full) {
    RecordLines lines(text);
    lines.StoreEarlierLines([this, full](std::string_view line) { StoreLiveInfo(*this, line, full); });
    const std::optional<std::string_view> last = lines.LastLine();
    if (!last || StoreLiveInfo(*this, *last, full)) lines.ReportDone();
}

void LocalDB::FillLiveTable(std::string_view text) {
    RecordLines lines(text);
    lines.StoreEarlierLines([](std::string_view line) { StoreLiveRecord(line); });
    const std::optional<std::string_view> last = lines.LastLine();
    if (!last || StoreLiveRecord(*last)) lines.ReportDone();
}

void LocalDB::ClearLiveTable() {
    ExecuteSql("DELETE FROM live");
}

void LocalDB::AddServerRecord(uint32_t worldUrlId, uint32_t worldId, uint32_t hub,
                              std::optional<std::string_view> worldName, std::optional<std::string_view> status,
                              uint32_t receivedAt) {
    if (worldUrlId == 0 && hub == 0) return;
    if (worldUrlId != 0 && ServerByUrlToHub(worldUrlId, worldId, receivedAt) >= 0) return;
    HubRecord server;
    server.Set("world_url_id", worldUrlId);
    server.Set("world_id", worldId);
    server.Set("hub", hub);
    // Only a world without a hub entry is known by its name.
    server.Set("world_name", hub == 0 && worldName ? *worldName : "");
    server.Set("status", status.value_or(""));
    if (receivedAt != 0) server.Set("rtime", receivedAt);
    ExecuteSql(ReplaceServer(server));
}

int32_t LocalDB::ServerByUrlToHub(uint32_t worldUrlId, uint32_t worldId, uint32_t now) {
    if (worldUrlId == 0) return 0;
    SQLEditor sql;
    sql << "SELECT hub FROM server WHERE server.world_url_id = " << worldUrlId;
    if (now != 0) {
        sql << " AND rtime > " << TimeBefore(now, kServerLifetime).value_or(0) << " AND (status != " << SQLManip::kQuote
            << kTemporaryStatus << SQLManip::kQuote << " OR rtime > "
            << TimeBefore(now, kTemporaryServerLifetime).value_or(0) << ")";
    }
    if (worldId != 0) {
        sql << " AND world_id = " << worldId;
    } else {
        sql << " ORDER BY rtime DESC";
    }
    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return 0;
    int32_t hub = -1;
    while (hub <= 0 && query.Step()) hub = static_cast<int32_t>(query.ColumnULong(0));
    return hub;
}

std::optional<std::string> LocalDB::LiveHubs(std::string_view options) {
    const HubRecord parsed = HubRecord::Parse(options);
    SQLEditor sql;
    sql << "SELECT hub, world_name, worlds, players FROM live";
    const std::vector<std::string_view> words = PiecesBetween(parsed.Get("search"), IsAsciiSpace);
    for (size_t index = 0; index < words.size(); ++index) {
        const std::string word(words[index]);
        sql << (index == 0 ? " WHERE hub = 0 AND (" : " AND ");
        // The word begins the name, stands before a space in it, or ends it.
        sql << "(world_name LIKE " << SQLManip::kQuote << word + "%" << SQLManip::kQuote << " OR "
            << "world_name LIKE " << SQLManip::kQuote << "%" + word + " %" << SQLManip::kQuote << " OR "
            << "world_name LIKE " << SQLManip::kQuote << "%" + word << SQLManip::kQuote << ")";
    }
    if (!words.empty()) sql << ")";
    if (const uint32_t limit = parsed.GetULong("limit")) sql << " ORDER BY players DESC, worlds DESC LIMIT " << limit;

    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return std::nullopt;
    StringEditor out;
    ListWriter list(out);
    while (query.Step()) WriteLiveRow(list.Item(), query);
    list.End();
    return out.DetachStr();
}

uint32_t LocalDB::LiveGamesCount() {
    SQLEditor sql;
    sql << "SELECT COUNT(hub.id) FROM hub, live WHERE hub.id = live.hub AND hub.list IN " << SQLManip::kListItem
        << SQLManip::kQuote << "listed" << SQLManip::kQuote << SQLManip::kListItem << SQLManip::kQuote << "fangame"
        << SQLManip::kQuote << SQLManip::kListEnd;
    SqlStatement query(sql.Text());
    return query.Step() ? query.ColumnULong(0) : 0;
}

uint32_t LocalDB::HubLiveColumnULong(uint32_t hub, std::string_view column) {
    if (hub == 0 || !HasColumn(kLiveColumns, column)) return 0;
    SQLEditor sql;
    sql << "SELECT " << column << " FROM live WHERE hub = " << hub;
    SqlStatement query(sql.Text());
    return query.Step() ? query.ColumnULong(0) : 0;
}

bool LocalDB::HasServerInfo(uint32_t hub, std::optional<std::string_view>, uint32_t now, bool withKeys) {
    if (hub == 0) return true;
    SQLEditor sql;
    sql << "SELECT 1 FROM server WHERE hub = " << hub;
    if (withKeys) sql << " AND keys IS NOT NULL";
    if (now != 0) sql << " AND rtime > " << TimeBefore(now, kServerInfoLifetime).value_or(0);
    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return false;
    return query.Step();
}

bool LocalDB::HasServerInfo(std::string_view path, uint32_t now, bool withKeys) {
    return HasServerInfo(HubID(path), std::nullopt, now, withKeys);
}

std::optional<std::string> LocalDB::ServersToJS(uint32_t hub, std::optional<std::string_view> worldName) {
    if (hub != 0) worldName = "";
    if (!worldName) return std::nullopt;
    SQLEditor sql;
    sql << "SELECT ";
    sql.AddNameList(kServerColumns, nullptr, "server.");
    sql << " FROM server WHERE server.hub = " << hub << " AND server.world_id != 0";
    if (hub == 0) AddWorldNameClause(sql, "server.world_name", *worldName);
    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return std::nullopt;

    StringEditor out;
    ObjectWriter object(out);
    object.Text("hubpath", hub != 0 ? HubColumnStr(hub, "path").value_or("") : RawWorldHubPath(*worldName));
    object.Number("servers", HubLiveColumnULong(hub, "worlds"));
    object.Number("players", HubLiveColumnULong(hub, "players"));
    ListWriter worlds(object.Field("worlds"));
    while (query.Step()) WriteServerRow(worlds.Item(), query);
    worlds.End();
    object.End();
    return out.DetachStr();
}

std::optional<std::string> LocalDB::ServersToJS(std::string_view path) {
    return ServersToJS(HubID(path), std::nullopt);
}

}  // namespace orvak::pager
