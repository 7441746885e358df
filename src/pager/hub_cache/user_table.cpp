// Keys: their records, their relation to the logged-in key, and the queries over them.

#include <algorithm>
#include <chrono>

#include "pager/hub_cache/cache_columns.h"
#include "pager/hub_cache/canonical_forms.h"
#include "pager/hub_cache/hub_flags.h"
#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/object_text.h"
#include "pager/hub_cache/record_lines.h"
#include "pager/hub_cache/sql_editor.h"
#include "pager/hub_cache/sql_statement.h"
#include "platform/clocks.h"

namespace orvak::pager {
namespace {

/// A relation word of a key's record, and what it makes of the record's friend_flags: the bits that it clears and
/// those that it sets. The first word present decides.
struct RelationWord {
    std::string_view word;
    FriendFlags clears;
    FriendFlags sets;
};

constexpr FriendFlags kAllRelations = {FriendFlag::kBanned, FriendFlag::kFriend, FriendFlag::kBannedUs,
                                       FriendFlag::kWatched};

constexpr RelationWord kRelationWords[] = {
    {"friend", kAllRelations, FriendFlag::kFriend},
    {"watcher", {FriendFlag::kBanned, FriendFlag::kFriend, FriendFlag::kBannedUs}, FriendFlag::kWatched},
    {"banned", {FriendFlag::kFriend, FriendFlag::kBannedUs, FriendFlag::kWatched}, FriendFlag::kBanned},
    {"banned_you", {FriendFlag::kBanned, FriendFlag::kFriend, FriendFlag::kWatched}, FriendFlag::kBannedUs},
    {"stranger", kAllRelations, {}},
};

constexpr int kCkeyColumn = 0;
constexpr int kFriendFlagsColumn = 2;
static_assert(kUserColumns[kCkeyColumn] == "ckey" && kUserColumns[kFriendFlagsColumn] == "friend_flags");

/// The relation bits that the fields of a key object spell out.
constexpr struct {
    std::string_view field;
    FriendFlag flag;
} kRelationFields[] = {
    {"friend", FriendFlag::kFriend},
    {"watcher", FriendFlag::kWatched},
    {"banned", FriendFlag::kBanned},
    {"banned_you", FriendFlag::kBannedUs},
};

uint32_t SecondsSince1970() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(platform::WallNow()).count());
}

void NoteRelation(HubRecord& record) {
    const auto word = std::ranges::find_if(
        kRelationWords, [&record](const RelationWord& relation) { return record.Has(relation.word); });
    if (word == std::end(kRelationWords)) return;
    FriendFlags flags = FriendFlags::FromBits(record.GetULong("friend_flags")).Without(word->clears) | word->sets;
    // A friend may be watched too.
    if (word->word == "friend" && record.Has("watcher")) flags.Set(FriendFlag::kWatched);
    record.Set("friend_flags", flags.Bits());
}

/// Stores one key's record; false when it was left out early.
bool StoreUser(std::string_view line, bool stamp) {
    HubRecord record = HubRecord::Parse(line);
    if (const auto key = record.Find("key")) {
        const std::string name(*key);
        record.Set("name", name);
        record.Set("ckey", CanonKeyText(name));
        record.Delete("key");
    }
    if (const auto name = record.Find("name")) record.Set("ckey", CanonKeyText(*name));
    if (stamp && record.GetULong("rtime") == 0) record.Set("rtime", SecondsSince1970());
    record.Rename(kUserKeyRenames);
    NoteRelation(record);

    SQLEditor insert;
    insert << "INSERT INTO user ";
    if (insert.AddColumnsAndValues(record, kUserColumns) == 0) return false;
    if (ExecuteSql(insert.Text()) != kSqlConstraintFailed) return true;
    // The first display name stored for a key stays.
    SQLEditor update;
    update << "UPDATE user SET ";
    if (update.AddSetList(record, kUserUpdateColumns) == 0) return false;
    update << " WHERE ckey = " << SQLManip::kQuote << record.Get("ckey") << SQLManip::kQuote;
    ExecuteSql(update.Text());
    return true;
}

void WriteUserRow(StringEditor& out, const SqlStatement& row) {
    ObjectWriter user(out);
    user.RowFields(row, kUserColumns, kUserKeyRenames);
    if (!row.IsNull(kFriendFlagsColumn)) {
        const auto flags = FriendFlags::FromBits(row.ColumnULong(kFriendFlagsColumn));
        for (const auto& relation : kRelationFields) user.Bool(relation.field, flags.Has(relation.flag));
    }
    user.End();
}

std::string QuotedCkeyList(std::span<std::string> keys) {
    SQLEditor sql;
    for (const std::string& key : keys)
        sql << SQLManip::kListItem << SQLManip::kQuote << CanonKeyText(key) << SQLManip::kQuote;
    sql << SQLManip::kListEnd;
    return sql.Text();
}

/// Reading must not see the cache half filled: what the open transaction has written is committed first, and the
/// transaction begun again after, for its owner to end.
class CommittedView {
public:
    explicit CommittedView(LocalDB& db) : db(db), resume(db.InTransaction()) {
        if (resume) db.EndTransaction();
    }
    ~CommittedView() {
        if (resume) db.BeginTransaction();
    }
    CommittedView(const CommittedView&) = delete;
    CommittedView& operator=(const CommittedView&) = delete;

private:
    LocalDB& db;
    bool resume;
};

}  // namespace

void LocalDB::FillUserTable(std::string_view text, bool stamp) {
    RecordLines lines(text);
    lines.StoreEarlierLines([stamp](std::string_view line) { StoreUser(line, stamp); });
    const std::optional<std::string_view> last = lines.LastLine();
    if (!last || StoreUser(*last, stamp)) lines.ReportDone();
}

std::optional<std::string> LocalDB::UsersToJS(std::span<std::string> keys, int* missing, bool asList) {
    if (keys.empty()) return std::nullopt;
    SQLEditor sql;
    sql << "SELECT ";
    sql.AddNameList(kUserColumns);
    sql << " FROM user WHERE ckey IN " << QuotedCkeyList(keys);
    if (missing) *missing = 0;

    const CommittedView view(*this);
    const auto matches = [](const std::string& given, const SqlStatement& row) {
        return SameCkey(given, row.ColumnText(kCkeyColumn));
    };
    return WriteLookupRows(sql.Text(), keys, missing, asList, matches, WriteUserRow);
}

std::optional<std::string> LocalDB::UserToJS(std::string_view key) {
    std::string one(key);
    return UsersToJS(std::span(&one, 1), nullptr, false);
}

bool LocalDB::UserFound(std::string_view key) {
    const std::string ckey = CanonKeyText(key);
    if (ckey.empty()) return false;
    SQLEditor sql;
    sql << "SELECT 1 FROM user WHERE ckey = " << SQLManip::kQuote << ckey << SQLManip::kQuote;
    SqlStatement query(sql.Text());
    return query.Step();
}

std::optional<std::string> LocalDB::UserMatches(std::string_view prefix) {
    const std::string ckey = CanonKeyText(prefix);
    if (ckey.empty()) return std::nullopt;
    SQLEditor sql;
    sql << "SELECT ckey FROM user WHERE ckey LIKE " << SQLManip::kQuote << ckey + "%" << SQLManip::kQuote;
    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return std::nullopt;
    std::string matches;
    while (query.Step()) {
        if (!matches.empty()) matches += ',';
        matches += query.ColumnText(0);
    }
    return matches;
}

int LocalDB::ExpiredOrMissingUsers(std::span<std::string> keys, int32_t since) {
    if (keys.empty()) return 0;
    SQLEditor sql;
    sql << "SELECT ckey FROM user WHERE rtime > " << since;
    SqlStatement query(sql.Text());
    if (!query.IsPrepared()) return 0;
    size_t fresh = 0;
    while (fresh < keys.size() && query.Step()) {
        const std::string_view ckey = query.ColumnText(0);
        for (size_t index = keys.size(); index-- > fresh;) {
            if (!SameCkey(keys[index], ckey)) continue;
            std::swap(keys[index], keys[fresh++]);
            break;
        }
    }
    return static_cast<int>(keys.size() - fresh);
}

}  // namespace orvak::pager
