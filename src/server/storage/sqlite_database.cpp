#include "server/storage/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>

#include "platform/io/input_during_waits.h"
#include "platform/io/stop_request.h"
#include "server/model/hosting/hosting_state.h"
#include "server/model/hosting/safety.h"
#include "server/model/tables/lists.h"
#include "server/model/values/strings.h"
#include "server/storage/sql_values.h"
#include "utils/files/files.h"
#include "utils/sql/db_bounds.h"
#include "utils/strings/text_functions.h"
#include "utils/strings/unicode/ascii.h"

namespace orvak::server {
namespace {

/// When the step that runs now began. World thread only, as all of this file.
std::chrono::steady_clock::time_point& StepStart() {
    static std::chrono::steady_clock::time_point start;
    return start;
}

/// How many of its own instructions SQLite runs between looks at the clock.
constexpr int kInstructionsPerLook = 10'000;

/// Stops a step that has run past its bound, or past the grace after a request to end the process: SQLite then
/// fails it as interrupted.
int InterruptLateStep(void*) {
    const auto last = platform::LookDuringWait(StepStart(), StepStart() + kDbStatementBound);
    return std::chrono::steady_clock::now() >= last ? 1 : 0;
}

std::map<std::string, std::weak_ptr<sqlite3>>& OpenConnections() {
    static std::map<std::string, std::weak_ptr<sqlite3>> connections;
    return connections;
}

/// A refusal of the file check, held while SQLite runs, to be raised once it has returned: an error must not unwind
/// through SQLite's own frames.
std::exception_ptr& HeldRefusal() {
    static std::exception_ptr refusal;
    return refusal;
}

void RaiseHeldRefusal() {
    if (std::exception_ptr refusal = std::exchange(HeldRefusal(), nullptr)) std::rethrow_exception(refusal);
}

/// The files that the statements prepared since this was last emptied attach by name.
std::vector<std::string>& PreparedAttachments() {
    static std::vector<std::string> files;
    return files;
}

/// The files that SQLite keeps beside a database, and opens without asking whenever it finds them there.
constexpr std::string_view kSideFileEndings[] = {"-journal", "-wal", "-shm"};

/// SQLite would wait for good to open a named pipe beside the database, so a database with anything but a plain file
/// beside it (a pipe, a device or a socket) does not open, as though its file did not.
bool HasOnlyDataBeside(std::string_view file) {
    return std::ranges::none_of(kSideFileEndings, [&](std::string_view ending) {
        const std::string side = StrCat(file, ending);
        return FileStat(side) && !IsDataFileOrFolder(side);
    });
}

/// The file check, with a refusal held for later.
bool MayOpenFile(std::string_view file) {
    try {
        const std::optional<std::string> checked = CheckFileAccess(file, FileUse::kReadAndWrite);
        return checked && HasOnlyDataBeside(*checked);
    } catch (...) {
        HeldRefusal() = std::current_exception();
        return false;
    }
}

/// SQLite names no file when the statement computes the name, and the empty name when it makes a temporary database.
bool MayAttach(const char* name) {
    if (!name) return false;
    const std::string_view file = name;
    if (file.empty() || file == ":memory:") return true;
    PreparedAttachments().emplace_back(file);
    // A URI names its file in a way of its own, which the file check does not read.
    return !StartsWithNoCase(file, "file:") && MayOpenFile(file);
}

/// SQL can open files itself, with ATTACH and VACUUM INTO (which attaches its target). A world that is not trusted
/// may open those that the file check lets it open, and may not move SQLite's temporary files.
int Authorize(void*, int action, const char* name, const char*, const char*, const char*) {
    if (hosting.safetyLevel == ServerSafetyLevel::kTrusted) return SQLITE_OK;
    if (action == SQLITE_ATTACH) return MayAttach(name) ? SQLITE_OK : SQLITE_DENY;
    const bool choosesFolder = action == SQLITE_PRAGMA && EndsWithNoCase(ViewOf(name), "_store_directory");
    return choosesFolder ? SQLITE_DENY : SQLITE_OK;
}

bool Detach(sqlite3* connection, const char* schema) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, "DETACH DATABASE ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, schema, -1, SQLITE_TRANSIENT);
    // A refused file is let go of even after a long statement.
    StepStart() = std::chrono::steady_clock::now();
    const bool isDetached = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return isDetached;
}

/// The files that the connection holds beside its main and temporary databases, checked again as SQLite names them,
/// in case it reads a name otherwise than the check. Those refused are detached. Whether none was refused.
bool DetachRefusedFiles(sqlite3* connection) {
    constexpr int kFirstAttached = 2;
    bool isSound = true;
    for (int index = kFirstAttached; const char* schema = sqlite3_db_name(connection, index);) {
        const std::string_view file = ViewOf(sqlite3_db_filename(connection, schema));
        if (file.empty() || MayOpenFile(file)) {
            ++index;
            continue;
        }
        isSound = false;
        if (!Detach(connection, schema)) ++index;
    }
    return isSound;
}

OwnedValue TextOrNull(const void* text) {
    return text ? OwnedValue(InternStringValue(static_cast<const char*>(text))) : OwnedValue();
}

OwnedValue ReadColumn(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return OwnedValue(MakeNumberValue(static_cast<float>(sqlite3_column_double(statement, column))));
        case SQLITE_TEXT: return TextOrNull(sqlite3_column_text(statement, column));
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
            return OwnedValue(ResourceFromBlob({bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))}));
        }
        default: return {};
    }
}

std::vector<OwnedValue> ReadRow(sqlite3_stmt* statement) {
    std::vector<OwnedValue> row;
    for (int column = 0; column < sqlite3_data_count(statement); ++column) row.push_back(ReadColumn(statement, column));
    return row;
}

}  // namespace

bool SqliteDatabase::Open(const std::string& checkedPath) {
    Close();
    std::erase_if(OpenConnections(), [](const auto& entry) { return entry.second.expired(); });
    connection = OpenConnections()[checkedPath].lock();
    if (!connection) {
        if (!HasOnlyDataBeside(checkedPath)) {
            error = {SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN)};
            return false;
        }
        CreatePathTo(checkedPath);
        sqlite3* handle = nullptr;
        const int result = sqlite3_open(checkedPath.c_str(), &handle);
        std::shared_ptr<sqlite3> opened(handle, sqlite3_close);
        if (result != SQLITE_OK) {
            error = {result, sqlite3_errmsg(handle)};
            return false;
        }
        sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(handle, Authorize, nullptr);
        sqlite3_progress_handler(handle, kInstructionsPerLook, InterruptLateStep, nullptr);
        OpenConnections()[checkedPath] = connection = std::move(opened);
    }
    error = {};
    fileName = checkedPath;
    return true;
}

void SqliteDatabase::Close() {
    while (!queries.empty()) queries.back()->Close();
    connection.reset();
    fileName.clear();
}

StringId SqliteDatabase::TextId() const {
    return InternString(fileName);
}

void SqliteQuery::Add(std::string_view sql) {
    if (isExecuted) Clear();
    text += sql;
}

void SqliteQuery::Clear() {
    Close();
    text.clear();
    error = {};
    isExecuted = isDone = false;
}

bool SqliteQuery::Note(int result, SqliteDatabase& target) {
    const bool isSuccess = result == SQLITE_OK || result == SQLITE_ROW || result == SQLITE_DONE;
    // Without a connection, or for a failure that is not SQLite's own, the connection has no message about it.
    sqlite3* connection = target.connection.get();
    const bool isConnectionsOwn = connection && sqlite3_errcode(connection) == result;
    const char* text = isConnectionsOwn ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
    error = target.error = isSuccess ? SqlError() : SqlError{result, text};
    isDone = !isSuccess || result == SQLITE_DONE;
    return isSuccess;
}

int SqliteQuery::Step(std::chrono::steady_clock::time_point start) {
    // A statement may run again long after it was prepared, when its names may reach other files.
    if (!std::ranges::all_of(attachments, MayOpenFile)) return SQLITE_AUTH;
    if (platform::CutIfPastStopDeadline(std::chrono::steady_clock::now())) return SQLITE_INTERRUPT;
    StepStart() = start;
    const int result = sqlite3_step(statement);
    const bool isRefused = !attachments.empty() && !DetachRefusedFiles(database->connection.get());
    return isRefused ? SQLITE_AUTH : result;
}

bool SqliteQuery::Execute(SqliteDatabase& target) {
    const bool isSuccess = Run(target);
    RaiseHeldRefusal();
    return isSuccess;
}

bool SqliteQuery::Run(SqliteDatabase& target) {
    Close();
    isExecuted = !text.empty();
    isDone = hasFetchedRow = false;
    if (text.empty()) return false;
    if (!target.connection) return Note(SQLITE_MISUSE, target);
    PreparedAttachments().clear();
    const int prepared = sqlite3_prepare_v2(target.connection.get(), text.c_str(), -1, &statement, nullptr);
    attachments = std::exchange(PreparedAttachments(), {});
    if (!Note(prepared, target)) return false;
    if (!statement) return true;  // only comments

    database = &target;
    target.queries.push_back(this);
    if (!sqlite3_stmt_readonly(statement)) return KeepWrittenRows();
    const int result = Step();
    if (result == SQLITE_ROW) sqlite3_reset(statement);
    // A first step that fails gives 0, with the error on the query and the database: to answer 1 would report a
    // query that did not run as one that did.
    return Note(result, target);
}

bool SqliteQuery::KeepWrittenRows() {
    writtenRows = WrittenRows{};
    const auto start = std::chrono::steady_clock::now();
    int result = Step(start);
    for (; result == SQLITE_ROW; result = Step(start)) writtenRows->rows.push_back(ReadRow(statement));
    const bool isSuccess = Note(result, *database);
    isDone = writtenRows->rows.empty() || !isSuccess;
    return isSuccess;
}

bool SqliteQuery::NextRow() {
    if (!statement || isDone) return false;
    if (writtenRows) return NextWrittenRow();
    const bool isRow = Note(Step(), *database) && !isDone;
    hasFetchedRow |= isRow;
    RaiseHeldRefusal();
    return isRow;
}

bool SqliteQuery::NextWrittenRow() {
    const bool isRow = writtenRows->next < writtenRows->rows.size();
    writtenRows->current = isRow ? writtenRows->next++ : kNoWrittenRow;
    isDone = !isRow;
    hasFetchedRow |= isRow;
    return isRow;
}

bool SqliteQuery::Rewind() {
    if (!statement) return false;
    hasFetchedRow = false;
    if (writtenRows) {
        writtenRows->next = 0;
        writtenRows->current = kNoWrittenRow;
        isDone = writtenRows->rows.empty() || error.code != 0;
        return error.code == 0;
    }
    return Note(sqlite3_reset(statement), *database);
}

void SqliteQuery::Close() {
    if (!statement) return;
    if (!hasFetchedRow && !isDone && error.code == 0 && sqlite3_stmt_readonly(statement)) {
        Note(Step(), *database);
        isDone = true;
        // Closing raises nothing; the failure stays on the query and its database.
        HeldRefusal() = nullptr;
    }
    sqlite3_finalize(std::exchange(statement, nullptr));
    writtenRows.reset();
    std::erase(std::exchange(database, nullptr)->queries, this);
    isDone = true;
}

int SqliteQuery::RowsAffected() const {
    return database ? sqlite3_changes(database->connection.get()) : 0;
}

int SqliteQuery::ColumnCount() const {
    return sqlite3_column_count(statement);
}

OwnedValue SqliteQuery::ColumnName(int column) const {
    return TextOrNull(column >= 0 && column < ColumnCount() ? sqlite3_column_name(statement, column) : nullptr);
}

OwnedValue SqliteQuery::ColumnValue(int column) const {
    if (writtenRows) {
        if (column < 0 || writtenRows->current == kNoWrittenRow) return {};
        const std::vector<OwnedValue>& row = writtenRows->rows[writtenRows->current];
        return static_cast<size_t>(column) < row.size() ? row[column] : OwnedValue();
    }
    if (column < 0 || column >= sqlite3_data_count(statement)) return {};
    return ReadColumn(statement, column);
}

OwnedValue SqliteQuery::RowData() const {
    OwnedValue row = statement ? NewList() : OwnedValue();
    for (int column = 0; column < ColumnCount() && !row->IsNull(); ++column) {
        SetListAssociation(*GetList(row.Get()), ColumnName(column).Get(), ColumnValue(column).Get());
    }
    return row;
}

StringId SqliteQuery::TextId() const {
    return InternString(text);
}

}  // namespace orvak::server
