#include "pager/hub_cache/shared_connection.h"

#include <sqlite3.h>

namespace orvak::pager {

static_assert(kSqlOk == SQLITE_OK && kSqlConstraintFailed == SQLITE_CONSTRAINT);

SharedConnection& TheSharedConnection() {
    static SharedConnection shared;
    return shared;
}

int ExecuteSql(const std::string& sql) {
    sqlite3* connection = TheSharedConnection().connection;
    if (!connection) return SQLITE_MISUSE;
    char* message = nullptr;
    const int result = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    return result;
}

}  // namespace orvak::pager
