#include "pager/hub_cache/shared_connection.h"

#include <sqlite3.h>

#include <utility>

namespace orvak::pager {

static_assert(kSqlOk == SQLITE_OK && kSqlConstraintFailed == SQLITE_CONSTRAINT);

SharedConnection& TheSharedConnection() {
    static SharedConnection shared;
    return shared;
}

namespace {

/// Not the statement's own failure, as a constraint's is, but that of what lies beneath it.
bool IsFailureOfTheFile(int result) {
    switch (result & 0xFF) {
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CORRUPT:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB: return true;
        default: return false;
    }
}

int Execute(sqlite3* connection, const char* sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(connection, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    return result;
}

void RollBackIfOpen(sqlite3* connection) {
    if (sqlite3_get_autocommit(connection) == 0) Execute(connection, "ROLLBACK TRANSACTION");
}

}  // namespace

int ExecuteSql(const std::string& sql) {
    const SharedConnection& shared = TheSharedConnection();
    if (!shared.connection) return SQLITE_MISUSE;
    if (shared.transactionFailed) return SQLITE_ABORT;
    const int result = Execute(shared.connection, sql.c_str());
    NoteSqlResult(result);
    return result;
}

void NoteSqlResult(int result) {
    SharedConnection& shared = TheSharedConnection();
    if (!shared.connection || !shared.inTransaction || shared.transactionFailed || !IsFailureOfTheFile(result)) return;
    shared.transactionFailed = true;
    RollBackIfOpen(shared.connection);
}

bool FinishTransaction() {
    SharedConnection& shared = TheSharedConnection();
    const bool hasFailed = std::exchange(shared.transactionFailed, false);
    shared.inTransaction = false;
    if (!shared.connection) return false;
    if (!hasFailed && Execute(shared.connection, "COMMIT TRANSACTION") == SQLITE_OK) return true;
    RollBackIfOpen(shared.connection);
    return false;
}

}  // namespace orvak::pager
