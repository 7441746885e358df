/*
 * Manages the process's one SQLite connection to the cache. A holder count decides when it closes,
 * and a generation number, raised at each successful opening, tells which objects hold the present
 * one. The schema version kept in the pager settings is compared before the file is opened,
 * because the old files are only deleted while no connection exists.
 */
#include "pager/hub_cache/local_db.h"

#include <sqlite3.h>

#include "pager/hub_cache/cache_schema.h"
#include "pager/hub_cache/record_lines.h"
#include "pager/hub_cache/sql_functions.h"
#include "utils/files/files.h"
#include "utils/files/locations.h"
#include "utils/settings/settings.h"
#include "utils/strings/number_text.h"

namespace orvak::pager {
namespace {

constexpr std::string_view kDatabaseFile = "localhub.db";
/// The database first, then the files of its log.
constexpr std::string_view kDatabaseFiles[] = {"localhub.db", "localhub.db-shm", "localhub.db-wal"};

constexpr std::string_view kVersionSetting = "hubsearch_version";
constexpr std::string_view kDownloadTimeSetting = "hubsearch_rtime";

constexpr const char* kBegin = "BEGIN TRANSACTION";

SharedConnection& Shared() {
    return TheSharedConnection();
}

// A missing or unreadable setting counts as version 0.
bool HasCurrentSchemaVersion() {
    const std::string version = GetConfig(kVersionSetting, "0", ConfigSetEnum::kPager);
    return ParseInt32(version).ValueOr(0) == kHubCacheSchemaVersion;
}

/// A new file starts a new cache: the time of the last download no longer applies.
void NoteNewFile() {
    DelUserConfig(kDownloadTimeSetting, ConfigSetEnum::kPager);
    SetUserConfig(kVersionSetting, std::to_string(kHubCacheSchemaVersion), ConfigSetEnum::kPager);
    WriteConfig();
}

// SQLite rolls back a transaction that is still open when its connection closes, so this must run
// before `CloseShared`.
void CommitOpenTransaction() {
    if (Shared().inTransaction) FinishTransaction();
}

void CloseShared() {
    sqlite3_close(Shared().connection);
    Shared().connection = nullptr;
    Shared().holders = 0;
}

}  // namespace

LocalDB::LocalDB() {
    SharedConnection& shared = Shared();
    // A holder count without a connection is left by an opening that failed; this object then
    // tries again and counts as the first.
    if (shared.holders++ > 0 && shared.connection) {
        heldGeneration = shared.generation;
        return;
    }
    shared.holders = 1;
    if (!HasCurrentSchemaVersion()) Purge();
    OpenFile();
}

LocalDB::~LocalDB() {
    SharedConnection& shared = Shared();
    // With A and B on generation 1, `A.Close()` sets the holders to 0; a new C opens generation 2
    // with 1 holder, and B's destructor stops here instead of closing C's connection.
    if (heldGeneration == 0 || heldGeneration != shared.generation || !shared.connection) return;
    if (--shared.holders >= 1) return;
    CommitOpenTransaction();
    CloseShared();
}

void LocalDB::OpenFile() {
    const std::string path = GetUserConfigFile(kDatabaseFile);
    if (path.empty()) return;
    // Must come before `sqlite3_open`, which creates a missing file. The version is written only
    // for a new file, so when the old one could not be deleted, a later first object tries again.
    if (!IsFile(path)) NoteNewFile();
    CreatePathTo(path);
    MakeFileWriteable(path);
    sqlite3* connection = nullptr;
    if (sqlite3_open(path.c_str(), &connection) != SQLITE_OK) {
        sqlite3_close(connection);
        return;
    }
    SharedConnection& shared = Shared();
    shared.connection = connection;
    heldGeneration = ++shared.generation;
    Init();
}

void LocalDB::Open() {
    SharedConnection& shared = Shared();
    if (shared.connection) {
        // Already open: this object becomes one more holder of it.
        if (heldGeneration != shared.generation) ++shared.holders;
        heldGeneration = shared.generation;
        return;
    }
    shared.holders = 1;
    OpenFile();
    if (shared.connection && shared.inTransaction) ExecuteSql(kBegin);
}

void LocalDB::Close() {
    CommitOpenTransaction();
    CloseShared();
    heldGeneration = 0;
}

// SQL functions belong to one connection, so each new connection needs them registered again.
void LocalDB::Init() {
    if (Shared().connection) RegisterHubCacheFunctions(Shared().connection);
}

void LocalDB::Create() {
    for (const std::string_view statement : kHubCacheSchema) {
        if (ExecuteSql(std::string(statement)) != kSqlOk) return;
    }
}

void LocalDB::Purge() {
    if (Shared().connection) return;
    for (const std::string_view name : kDatabaseFiles) DeletePath(GetUserConfigFile(name));
}

bool LocalDB::BeginTransaction() {
    const bool began = ExecuteSql(kBegin) == kSqlOk;
    // SQLite refuses a BEGIN inside an open transaction: the inner call returns false, and the
    // flag stays true for the outer one.
    Shared().inTransaction = true;
    return began;
}

bool LocalDB::EndTransaction() {
    return FinishTransaction();
}

bool LocalDB::InTransaction() const {
    return Shared().inTransaction;
}

void LocalDB::SetIdleCallback(HubCacheIdleCallback callback) {
    Shared().idleCallback = std::move(callback);
}

const HubCacheIdleCallback& LocalDB::GetIdleCallback() {
    return Shared().idleCallback;
}

void LocalDB::SetIdleCallbackMsg(std::optional<std::string_view> message) {
    // Keeps a copy, so the caller's text may go; `GetIdleCallbackMsg` returns a view of that copy,
    // valid only until the message is set again.
    Shared().idleMessage = message ? std::optional<std::string>(*message) : std::nullopt;
}

std::optional<std::string_view> LocalDB::GetIdleCallbackMsg() {
    return Shared().idleMessage;
}

int LocalDB::CountLines(std::string_view text) {
    return RecordLines::Count(text);
}

}  // namespace orvak::pager
