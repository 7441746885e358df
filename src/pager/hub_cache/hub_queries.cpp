// Reading hub entries back: listings, searches, the installed entries, single entries and their pictures.

#include <algorithm>
#include <vector>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/canonical_forms.h"
#include "pager/hub_cache/hub_flags.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/object_text.h"
#include "pager/hub_cache/separated_pieces.h"
#include "pager/hub_cache/sort_order.h"
#include "pager/hub_cache/sql_editor.h"
#include "pager/hub_cache/sql_statement.h"
#include "utils/addresses/query_params.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::pager {
namespace {

/// The result columns of a hub listing after the hub's own: the live row's, then the search's.
constexpr int kWorldsColumn = static_cast<int>(kHubColumnCount);
constexpr int kPlayersColumn = kWorldsColumn + 1;
constexpr int kPathColumn = 1;
constexpr int kCpathColumn = 2;
constexpr int kZipLenColumn = 8;
constexpr int kFlagsColumn = 13;
constexpr int kLocalFlagsColumn = 14;
static_assert(kHubColumns[kPathColumn] == "path" && kHubColumns[kCpathColumn] == "cpath" &&
              kHubColumns[kZipLenColumn] == "zip_len" && kHubColumns[kFlagsColumn] == "flags" &&
              kHubColumns[kLocalFlagsColumn] == "local_flags");

constexpr std::string_view kLiveJoin = " LEFT JOIN live ON hub.id=live.hub";
constexpr std::string_view kRelevance = ", relevance(matchinfo(hub_text,'pcnalx'),1.5,0.5,1.0)";
constexpr std::string_view kSnippet = ", snippet(hub_text,'<','>',' ... ',";
constexpr int kSnippetOfNames = 0;
/// A multi-tag search asks each tag for this many times the rows wanted, so that the best of all can be chosen.
constexpr uint32_t kRowsPerTagFactor = 4;
constexpr std::string_view kTagSeparators = " ,";

/// Which columns a hub listing has beside the hub's own.
struct HubRowShape {
    bool live = false;
    bool search = false;
};

/// Where the entry's installed copy starts, from its installation record; empty when the record names no file.
std::string InstalledStartFile(std::string_view hubPath) {
    const std::string installation = GetConfig(hubPath, "", ConfigSetEnum::kMyHub);
    QueryParams record;
    record.ParseParamStr(installation);
    const std::optional<std::string_view> file = record.FindParam("file");
    if (!file) return {};
    return GetMyHubFile(*file, record.GetParam("type", "game"), hubPath);
}

void WriteHubRow(StringEditor& out, const SqlStatement& row, HubRowShape shape) {
    ObjectWriter object(out);
    object.RowFields(row, kHubColumns, kHubKeyRenames, {.zeroFloatAsInteger = true});
    int next = kWorldsColumn;
    if (shape.live) {
        object.Number("servers", row.ColumnULong(kWorldsColumn));
        object.Number("players", row.ColumnULong(kPlayersColumn));
        next = kPlayersColumn + 1;
    }
    if (shape.search) {
        const SqlColumnType scoreType = row.ColumnType(next);
        if (scoreType == SqlColumnType::kInteger || scoreType == SqlColumnType::kFloat) {
            object.Number("score", row.ColumnDouble(next));
        }
        if (row.ColumnType(next + 1) == SqlColumnType::kText) object.Text("match", row.ColumnText(next + 1));
    }
    const auto flags = HubFlags::FromBits(row.ColumnULong(kFlagsColumn));
    if (flags.Has(HubFlag::kHidden)) object.Bool("hidden", true);
    if (flags.Has({HubFlag::kDeleted, HubFlag::kDeletedAtHub})) object.Bool("deleted", true);
    if (LocalHubFlags::FromBits(row.ColumnULong(kLocalFlagsColumn)).Has(LocalHubFlag::kInstalled)) {
        const std::string startFile =
            row.IsNull(kPathColumn) ? std::string() : InstalledStartFile(row.ColumnText(kPathColumn));
        startFile.empty() ? object.Bool("installed", true) : object.Text("installed", startFile);
    }
    if (row.ColumnInt64(kZipLenColumn) != 0) object.Bool("download", true);
    object.End();
}

/// The words of a text, separated by runs of spaces and commas.
std::vector<std::string_view> TagWords(std::string_view text) {
    return PiecesBetweenAny(text, kTagSeparators);
}

/// The full-text condition of the first of search, name and tags that the options have.
void AddMatchClause(SQLEditor& sql, const HubRecord& options) {
    constexpr struct {
        std::string_view option;
        std::string_view clause;
    } kMatches[] = {
        {"search", " AND hub.id = hub_text.rowid AND hub_text MATCH "},
        {"name", " AND hub.id = hub_text.rowid AND hub_text.name MATCH "},
        {"tags", " AND hub.id = hub_text.rowid AND hub_text.tags MATCH "},
    };
    for (const auto& match : kMatches) {
        if (const auto query = options.Find(match.option)) {
            sql << match.clause << SQLManip::kQuote << *query << SQLManip::kQuote;
            return;
        }
    }
}

void AddAuthorClause(SQLEditor& sql, const HubRecord& options) {
    if (const auto author = options.Find("author")) {
        sql << " AND hub.cauthor = " << SQLManip::kQuote << CanonKeyText(*author) << SQLManip::kQuote;
    }
}

bool Searches(const HubRecord& options) {
    return options.Has("search") || options.Has("name");
}

bool MatchesText(const HubRecord& options) {
    return Searches(options) || options.Has("tags");
}

void AddListingKind(SQLEditor& sql, std::string_view kind) {
    constexpr struct {
        std::string_view kind;
        std::string_view clause;
    } kKinds[] = {
        {"resources", " AND (hub.hubtype = 'demo' OR hub.hubtype = 'lib')"},
        {"demos", " AND hub.hubtype = 'demo'"},
        {"libs", " AND hub.hubtype = 'lib'"},
        {"games", " AND (hub.hubtype = '' OR hub.hubtype = 'game' OR hub.hubtype = 'host')"},
    };
    for (const auto& entry : kKinds) {
        if (entry.kind == kind) sql << entry.clause;
    }
}

std::string ListingStatement(std::string_view kind, const HubRecord& options) {
    const bool idOnly = options.GetULong("id_only") != 0;
    const bool anyMatch = options.GetULong("any_match") != 0;
    SQLEditor sql;
    sql << "SELECT ";
    if (idOnly) {
        sql << "hub.id"
            << " FROM hub";
        if (!anyMatch) sql << kLiveJoin;
    } else {
        sql.AddNameList(kHubColumns, nullptr, "hub.");
        sql << ", live.worlds, live.players";
        if (Searches(options)) sql << kRelevance << kSnippet << kSnippetOfNames << ")";
        sql << " FROM hub" << kLiveJoin;
    }
    if (MatchesText(options)) sql << ", hub_text";
    sql << " WHERE NOT (hub.flags & " << kUnlistedHubFlags.Bits() << ")";
    AddListingKind(sql, kind);
    if (!anyMatch) {
        sql << " AND (hub.zip_len != 0 OR (hub.local_flags & " << ToUnderlying(LocalHubFlag::kInstalled) << ")";
        if (kind == "games" || kind.empty()) sql << " OR live.worlds > 0";
        sql << ")";
    }
    if (options.Has("exclude_id")) sql << " AND hub.id != " << options.GetULong("exclude_id");
    AddAuthorClause(sql, options);
    AddMatchClause(sql, options);
    const std::string_view order = options.Get("order");
    if (options.Has("order") && IsAcceptedSortOrder(order)) {
        sql << " ORDER BY " << order;
        if (const uint32_t limit = options.GetULong("limit")) {
            sql << " LIMIT " << options.GetULong("skip") << "," << limit;
        }
    }
    return sql.Text();
}

std::optional<std::string> RunListing(std::string_view kind, const HubRecord& options) {
    SqlStatement query(ListingStatement(kind, options));
    if (!query.IsPrepared()) return std::nullopt;
    const bool idOnly = options.GetULong("id_only") != 0;
    StringEditor out;
    ListWriter list(out);
    while (query.Step()) {
        if (idOnly) {
            list.Item() << query.ColumnULong(0);
        } else {
            WriteHubRow(list.Item(), query, {.live = true, .search = Searches(options)});
        }
    }
    list.End();
    return out.DetachStr();
}

/// The ids of an id list as `RunListing` writes it, 0 left out.
std::vector<uint32_t> ReadIdList(std::string_view list) {
    std::vector<uint32_t> ids;
    uint32_t number = 0;
    bool inNumber = false;
    for (const char c : std::string(list) + ",") {
        if (IsAsciiDigit(c)) {
            number = number * 10 + static_cast<uint32_t>(c - '0');
            inNumber = true;
        } else if (inNumber) {
            if (number != 0) ids.push_back(number);
            number = 0;
            inNumber = false;
        }
    }
    return ids;
}

/// Runs one id query per tag, and orders the entries by how many tags found them.
std::vector<uint32_t> EntriesOfEveryTag(std::string_view kind, const HubRecord& options) {
    HubRecord perTag = options;
    perTag.Set("order", "hub.fans DESC");
    perTag.Set("id_only", "1");
    perTag.Set("any_match", "1");
    const uint32_t limit = options.GetULong("limit");
    if (limit != 0) perTag.Set("limit", limit * kRowsPerTagFactor);

    struct Found {
        uint32_t id;
        int tags;
    };
    std::vector<Found> found;
    for (const std::string_view tag : TagWords(options.Get("tags"))) {
        perTag.Set("tags", tag);
        for (const uint32_t id : ReadIdList(RunListing(kind, perTag).value_or(""))) {
            const auto known = std::ranges::find(found, id, &Found::id);
            known == found.end() ? found.push_back({id, 1}) : void(++known->tags);
        }
    }
    std::ranges::stable_sort(found, std::ranges::greater(), &Found::tags);
    if (limit != 0 && found.size() > limit) found.resize(limit);
    std::vector<uint32_t> ids;
    for (const Found& entry : found) ids.push_back(entry.id);
    return ids;
}

bool IsMultiTagSearch(const HubRecord& options) {
    const auto tags = options.Find("tags");
    return tags && tags->find_first_of(kTagSeparators) != std::string_view::npos;
}

void WriteLookupHubRow(StringEditor& out, const SqlStatement& row) {
    WriteHubRow(out, row, {});
}

std::string EntriesByIdStatement(std::span<const uint32_t> ids) {
    SQLEditor sql;
    sql << "SELECT ";
    sql.AddNameList(kHubColumns);
    sql << " FROM hub WHERE id IN ";
    for (const uint32_t id : ids) sql << SQLManip::kListItem << id;
    sql << SQLManip::kListEnd;
    return sql.Text();
}

/// The hub objects of the entries in the order of `ids`, which the database does not keep.
std::optional<std::string> EntriesInOrder(std::span<const uint32_t> ids) {
    SqlStatement query(EntriesByIdStatement(ids));
    if (!query.IsPrepared()) return std::nullopt;
    std::vector<std::pair<uint32_t, std::string>> objects;
    while (query.Step()) {
        StringEditor object;
        WriteHubRow(object, query, {});
        objects.emplace_back(query.ColumnULong(0), object.DetachStr());
    }
    StringEditor out;
    ListWriter list(out);
    for (const uint32_t id : ids) {
        const auto object = std::ranges::find(objects, id, &std::pair<uint32_t, std::string>::first);
        if (object != objects.end()) list.Item() << object->second;
    }
    list.End();
    return out.DetachStr();
}

std::optional<uint32_t> FirstULong(const std::string& statement) {
    SqlStatement query(statement);
    if (!query.Step() || query.IsNull(0)) return std::nullopt;
    return query.ColumnULong(0);
}

/// The column for a hub's key or a column name; none for anything else.
std::optional<std::string> HubColumnSelect(uint32_t id, std::string_view key) {
    const std::string_view column = LookupColumnName(key, kHubKeyRenames);
    if (id == 0 || !HasColumn(kHubColumns, column)) return std::nullopt;
    SQLEditor sql;
    sql << "SELECT " << column << " FROM hub WHERE id = " << id;
    return sql.Text();
}

std::string CpathQuery(std::string_view path) {
    SQLEditor sql;
    sql << "SELECT id FROM hub WHERE cpath = " << SQLManip::kQuote << CanonHubPath(path) << SQLManip::kQuote;
    return sql.Text();
}

}  // namespace

std::optional<std::string> LocalDB::HubsListed(std::string_view kind, std::string_view options) {
    const HubRecord parsed = HubRecord::Parse(options);
    if (!IsMultiTagSearch(parsed)) return RunListing(kind, parsed);
    const std::vector<uint32_t> ids = EntriesOfEveryTag(kind, parsed);
    if (ids.empty()) return std::nullopt;
    return EntriesInOrder(ids);
}

std::optional<std::string> LocalDB::MyHubs(std::string_view kind, std::string_view options) {
    HubRecord parsed = HubRecord::Parse(options);
    if (const auto tags = parsed.Find("tags")) {
        std::string anyTag;
        for (const std::string_view tag : TagWords(*tags)) anyTag += (anyTag.empty() ? "" : " OR ") + std::string(tag);
        parsed.Set("tags", anyTag);
    }
    const bool live = !EqualsNoCase(kind, "demo") && !EqualsNoCase(kind, "lib") && !EqualsNoCase(kind, "resource");
    const bool search = Searches(parsed);

    SQLEditor sql;
    sql << "SELECT ";
    sql.AddNameList(kHubColumns, nullptr, live || MatchesText(parsed) ? "hub." : "");
    if (live) sql << ", live.worlds, live.players";
    if (search) sql << ", matchinfo(hub_text, 'pcnalx')" << kSnippet << kSnippetOfNames << ")";
    sql << " FROM hub";
    if (live) sql << kLiveJoin;
    if (MatchesText(parsed)) sql << ", hub_text";
    sql << " WHERE hub.path IS NOT NULL AND hub.path != '' AND (hub.local_flags & "
        << ToUnderlying(LocalHubFlag::kInstalled) << ")";
    if (kind == "demo") {
        sql << " AND hub.hubtype = 'demo'";
    } else if (kind == "lib") {
        sql << " AND hub.hubtype = 'lib'";
    } else if (kind == "resource") {
        sql << " AND (hub.hubtype = 'demo' OR hub.hubtype = 'lib')";
    } else {
        sql << " AND (hub.hubtype IS NULL OR hub.hubtype = '' OR hub.hubtype = 'game' OR hub.hubtype = 'host')";
    }
    AddMatchClause(sql, parsed);
    AddAuthorClause(sql, parsed);

    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return std::nullopt;
    StringEditor out;
    ListWriter list(out);
    while (query.Step()) WriteHubRow(list.Item(), query, {.live = live, .search = search});
    list.End();
    return out.DetachStr();
}

std::optional<std::string> LocalDB::HubsToJS(std::span<uint32_t> ids, int* missing, bool asList) {
    if (ids.empty()) return std::nullopt;
    return WriteLookupRows(
        EntriesByIdStatement(ids), ids, missing, asList,
        [](uint32_t id, const SqlStatement& row) { return row.ColumnULong(0) == id; }, WriteLookupHubRow);
}

std::optional<std::string> LocalDB::HubsToJS(std::span<std::string> paths, int* missing, bool asList) {
    if (paths.empty()) return std::nullopt;
    SQLEditor sql;
    sql << "SELECT ";
    sql.AddNameList(kHubColumns);
    sql << " FROM hub WHERE cpath IN ";
    for (const std::string& path : paths) {
        sql << SQLManip::kListItem << SQLManip::kQuote << CanonHubPath(path) << SQLManip::kQuote;
    }
    sql << SQLManip::kListEnd;
    const auto matches = [](const std::string& path, const SqlStatement& row) {
        return !row.IsNull(kCpathColumn) && CanonHubPath(path) == row.ColumnText(kCpathColumn);
    };
    return WriteLookupRows(sql.Text(), paths, missing, asList, matches, WriteLookupHubRow);
}

std::optional<std::string> LocalDB::HubToJS(uint32_t id) {
    return HubsToJS(std::span(&id, 1), nullptr, false);
}

std::optional<std::string> LocalDB::HubToJS(std::string_view path) {
    std::string one(path);
    return HubsToJS(std::span(&one, 1), nullptr, false);
}

std::optional<std::string> LocalDB::HubPics(uint32_t hubId) {
    SQLEditor sql;
    sql << "SELECT ";
    sql.AddNameList(kPicOutputColumns);
    sql << " FROM hub_pic WHERE hub = " << hubId << " ORDER BY "
        << "pic";
    SqlStatement query(sql.Text());
    if (!query.Step()) return std::nullopt;
    StringEditor out;
    ListWriter list(out);
    do {
        if (query.ColumnULong(0) == 0) continue;
        ObjectWriter picture(list.Item());
        picture.RowFields(query, kPicOutputColumns);
        picture.End();
    } while (query.Step());
    list.End();
    return out.DetachStr();
}

std::optional<std::string> LocalDB::HubPics(std::string_view path) {
    return HubPics(HubID(path));
}

bool LocalDB::HasHubs() {
    SqlStatement query("SELECT id FROM hub LIMIT 1");
    return query.Step();
}

bool LocalDB::HubFound(uint32_t id) {
    if (id == 0) return false;
    SQLEditor sql;
    sql << "SELECT id FROM hub WHERE id = " << id;
    SqlStatement query(sql.Text());
    return query.Step();
}

bool LocalDB::HubFound(std::string_view path) {
    if (path.empty()) return false;
    SqlStatement query(CpathQuery(path));
    return query.Step();
}

uint32_t LocalDB::HubID(std::string_view path) {
    if (path.empty()) return 0;
    return FirstULong(CpathQuery(path)).value_or(0);
}

std::optional<std::string> LocalDB::HubPath(uint32_t id) {
    if (id == 0) return std::nullopt;
    SQLEditor sql;
    sql << "SELECT path FROM hub WHERE id = " << id;
    SqlStatement query(sql.Text());
    if (!query.Step()) return std::nullopt;
    return std::string(query.ColumnText(0));
}

double LocalDB::HubColumnFloat(uint32_t id, std::string_view key) {
    const std::optional<std::string> statement = HubColumnSelect(id, key);
    if (!statement) return 0;
    SqlStatement query(*statement);
    return query.Step() ? query.ColumnDouble(0) : 0;
}

int32_t LocalDB::HubColumnLong(uint32_t id, std::string_view key) {
    return static_cast<int32_t>(HubColumnULong(id, key));
}

uint32_t LocalDB::HubColumnULong(uint32_t id, std::string_view key) {
    const std::optional<std::string> statement = HubColumnSelect(id, key);
    return statement ? FirstULong(*statement).value_or(0) : 0;
}

std::optional<std::string> LocalDB::HubColumnStr(uint32_t id, std::string_view key) {
    const std::optional<std::string> statement = HubColumnSelect(id, key);
    if (!statement) return std::nullopt;
    SqlStatement query(*statement);
    if (!query.Step() || query.IsNull(0)) return std::nullopt;
    return std::string(query.ColumnText(0));
}

}  // namespace orvak::pager
