// Filling hub entries, their pictures and their full-text rows from the hub's records.

#include <algorithm>
#include <array>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/canonical_forms.h"
#include "pager/hub_cache/hub_flags.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/record_lines.h"
#include "pager/hub_cache/sql_editor.h"
#include "pager/hub_cache/sql_statement.h"
#include "utils/strings/encoders/string_editor.h"
#include "utils/strings/number_text.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::pager {
namespace {

/// What a record may change of an entry that is already stored, unless it overwrites.
constexpr std::string_view kKeptWithoutOverwrite[] = {"id", "local_flags", "version", "latest_version"};
constexpr std::string_view kSearchColumns[] = {"name", "description", "tags"};

constexpr std::string_view kItemSeparators = "&;";

/// The picture's number, from its address: the first number in it that does not stand at its very start.
uint32_t PictureNumber(std::string_view url) {
    size_t at = 0;
    while (at < url.size() && IsAsciiDigit(url[at])) ++at;
    while (at < url.size() && !IsAsciiDigit(url[at])) ++at;
    uint32_t number = 0;
    for (; at < url.size() && IsAsciiDigit(url[at]); ++at) number = number * 10 + static_cast<uint32_t>(url[at] - '0');
    return number;
}

bool IsInstalledValue(std::string_view value) {
    return EqualsNoCase(value, "true") || ParseU32(value).ValueOr(0) != 0;
}

/// The local flags stored for the entry; 0 for one that is not stored yet.
uint32_t StoredLocalFlags(uint32_t id) {
    SQLEditor select;
    select << "SELECT local_flags FROM hub WHERE id = " << id;
    SqlStatement row(select.Text());
    return row.Step() ? row.ColumnULong(0) : 0;
}

void NoteFlags(HubRecord& record) {
    auto flags = HubFlags::FromBits(record.GetULong("flags"));
    if (record.Has("deleted")) {
        flags.Set(HubFlag::kDeleted);
        record.Set("flags", flags.Bits());
        record.Set("tags", "");
        record.Set("fans", "0");
    }
    if (record.Has("hidden")) record.Set("flags", (flags | HubFlag::kHidden).Bits());
    if (const auto installed = record.Find("installed")) {
        // The other local flags stay as they are: those of the record, else those stored.
        const uint32_t others =
            record.Has("local_flags") ? record.GetULong("local_flags") : StoredLocalFlags(record.GetULong("id"));
        auto localFlags = LocalHubFlags::FromBits(others);
        localFlags.Set(LocalHubFlag::kInstalled, IsInstalledValue(*installed));
        record.Set("local_flags", localFlags.Bits());
    }
}

/// Inserts the entry, or updates the one stored. False when there was nothing to store.
bool StoreHubRow(HubRecord& record, uint32_t id, bool overwrite) {
    SQLEditor insert;
    insert << "INSERT INTO hub ";
    if (insert.AddColumnsAndValues(record, kHubColumns) == 0) return false;
    if (ExecuteSql(insert.Text()) != kSqlConstraintFailed) return true;

    if (!overwrite) record.KeepOnly(kKeptWithoutOverwrite);
    SQLEditor update;
    update << "UPDATE hub SET ";
    if (update.AddSetList(record, kHubUpdateColumns) == 0) return false;
    update << " WHERE id = " << id;
    ExecuteSql(update.Text());
    return true;
}

/// Makes the entry's full-text row hold what its hub row holds now.
void IndexHubRow(uint32_t id) {
    SQLEditor select;
    select << "SELECT ";
    select.AddNameList(kSearchColumns);
    select << " FROM hub WHERE id = " << id;
    std::array<std::optional<std::string>, std::size(kSearchColumns)> values;
    {
        SqlStatement row(select.Text());
        if (!row.Step()) return;
        for (size_t column = 0; column < values.size(); ++column) {
            if (!row.IsNull(static_cast<int>(column)))
                values[column] = std::string(row.ColumnText(static_cast<int>(column)));
        }
    }
    if (std::ranges::none_of(values, [](const auto& value) { return value.has_value(); })) return;

    SQLEditor replace;
    replace << "REPLACE INTO hub_text " << SQLManip::kListItem << "rowid";
    for (size_t column = 0; column < values.size(); ++column) {
        if (values[column]) replace << SQLManip::kListItem << kSearchColumns[column];
    }
    replace << SQLManip::kListEnd << " VALUES " << SQLManip::kListItem << id;
    for (size_t column = 0; column < values.size(); ++column) {
        if (!values[column]) continue;
        // Names and descriptions are searched by their words; tags are kept as the hub gave them.
        const bool byWords = kSearchColumns[column] != "tags";
        replace << SQLManip::kListItem << (byWords ? SQLManip::kSearchQuote : SQLManip::kQuote) << *values[column]
                << SQLManip::kQuote;
    }
    replace << SQLManip::kListEnd;
    ExecuteSql(replace.Text());
}

/// Stores one record; false when it was left out early.
bool StoreHubRecord(LocalDB& db, std::optional<std::string_view> defaultPath, std::string_view line, bool overwrite,
                    bool full) {
    HubRecord record = HubRecord::Parse(line);
    const uint32_t id = record.GetULong("id");
    if (id == 0) return false;
    if (const auto path = record.Find("hubpath")) {
        record.Set("cpath", CanonHubPath(*path));
    } else if (defaultPath) {
        record.Set("hubpath", *defaultPath);
        record.Set("cpath", CanonHubPath(*defaultPath));
    }
    if (const auto author = record.Find("author")) record.Set("cauthor", CanonKeyText(*author));
    if (full) {
        db.ClearHubPics(id);
        if (!record.Has("flags")) record.Set("flags", "0");
    }
    if (const auto pictures = record.Find("pics")) {
        db.FillHubPicTable(id, *pictures);
        record.Delete("pics");
    }
    record.Rename(kHubKeyRenames);
    NoteFlags(record);

    if (!StoreHubRow(record, id, overwrite)) return false;
    if (std::ranges::any_of(kSearchColumns, [&record](std::string_view column) { return record.Has(column); })) {
        IndexHubRow(id);
    }
    return true;
}

}  // namespace

void LocalDB::FillHubTable(std::optional<std::string_view> defaultPath, std::string_view text, bool overwrite,
                           bool full) {
    RecordLines lines(text);
    lines.StoreEarlierLines([this](std::string_view line) { StoreHubRecord(*this, std::nullopt, line, false, false); });
    const std::optional<std::string_view> last = lines.LastLine();
    if (!last || StoreHubRecord(*this, defaultPath, *last, overwrite, full)) lines.ReportDone();
}

void LocalDB::FillHubPicTable(uint32_t hubId, std::string_view items) {
    if (hubId == 0) return;
    // The first item is taken even when the text is empty: it says that the entry has no pictures.
    do {
        const size_t end = std::min(items.find_first_of(kItemSeparators), items.size());
        const std::string_view item = items.substr(0, end);
        items.remove_prefix(std::min(items.find_first_not_of(kItemSeparators, end), items.size()));

        HubRecord picture = HubRecord::Parse(StringEditor().AddUrlDecoded(item).View());
        picture.Rename(kPicKeyRenames);
        picture.Set("hub", hubId);
        if (item.empty()) {
            picture.Set("pic", "0");
        } else if (const auto url = picture.Find("url")) {
            picture.Set("pic", PictureNumber(*url));
        } else {
            continue;
        }
        SQLEditor insert;
        insert << "INSERT INTO hub_pic ";
        if (insert.AddColumnsAndValues(picture, kPicColumns) != 0) ExecuteSql(insert.Text());
    } while (!items.empty());
}

void LocalDB::ClearHubPics(uint32_t hubId) {
    if (hubId == 0) return;
    SQLEditor sql;
    sql << "DELETE FROM hub_pic WHERE hub = " << hubId;
    ExecuteSql(sql.Text());
}

void LocalDB::ResetLocalFlag(uint32_t mask) {
    SQLEditor sql;
    sql << "UPDATE hub SET local_flags = local_flags & ~" << mask << " WHERE local_flags & " << mask;
    ExecuteSql(sql.Text());
}

}  // namespace orvak::pager
